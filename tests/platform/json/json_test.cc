/*
 * Checks the JSON reader and writer at their edges: numbers that must survive a round trip, kinds
 * and ranges, malformed text, and limits on depth and element count. Reading yields Boost.JSON
 * values and signals refusal with json::ParseError. The writer takes the same values, so most
 * number checks feed its output straight back to the reader.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/json/json.h"
#include "platform/json/limits.h"

namespace {

// Builds balanced lists: depth 2 gives "[[]]".
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, everyFiniteDoubleReadsBackToItself) {
  // The fixed seed makes each run test the same numbers, so a failure can be repeated.
  std::mt19937_64 bits(20240501);
  int wrong = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t pattern = bits();
    double d;
    // Random bit patterns reach all exponents and both signs, which random values from a range
    // would not.
    std::memcpy(&d, &pattern, sizeof d);
    // Infinities and NaN are written as null and cannot come back as numbers.
    if (!std::isfinite(d)) continue;
    const boost::json::value read = json::parse(json::write(boost::json::value(d)));
    ASSERT_TRUE(read.is_double());
    const double back = read.get_double();
    // Compares bytes, since == would take -0.0 and 0.0 for equal. Only the first three mismatches
    // are printed, while all are counted.
    if (std::memcmp(&back, &d, sizeof d) != 0 && ++wrong <= 3)
      ADD_FAILURE() << json::write(boost::json::value(d)) << " read back as " << json::write(read);
  }
  EXPECT_EQ(wrong, 0);
  for (double d : {0.1, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -0.0})
    EXPECT_EQ(json::parse(json::write(boost::json::value(d))).get_double(), d);
}

TEST(JsonReader, numbersKeepTheirKindAndRange) {
  EXPECT_TRUE(json::parse("12").is_int64());
  // The smallest signed 64-bit value still fits. The unsigned kind is used only for numbers above
  // the signed range.
  EXPECT_TRUE(json::parse("-9223372036854775808").is_int64());
  EXPECT_TRUE(json::parse("18446744073709551615").is_uint64());
  // Integers beyond 64 bits become reals, as the records expect; they fail there with a cast error.
  EXPECT_EQ(json::parse("18446744073709551616").get_double(), 18446744073709551616.0);
  EXPECT_TRUE(json::parse("-9223372036854775809").is_double());
  // Numbers too small for a double become zero and keep their sign, while those too large are
  // refused below.
  EXPECT_EQ(json::parse("1e-400").get_double(), 0.0);
  EXPECT_TRUE(std::signbit(json::parse("-1e-400").get_double()));
  // In 123456789e301 the exponent alone would fit; with its digits the value is about 1.2e309,
  // above the largest double of about 1.8e308.
  for (const char* text : {"1e400", "-1e400", "[1.8e308]", R"({"a":[123456789e301]})"}) {
    SCOPED_TRACE(text);
    try {
      json::parse(text);
      ADD_FAILURE() << "accepted";
    } catch (const json::ParseError& e) {
      EXPECT_EQ(e.reason(), "a number beyond the double range");
    }
  }
}

TEST(JsonReader, refusesMalformedTextAndDeepNesting) {
  // The limit itself is still accepted; one level more is refused.
  EXPECT_NO_THROW(json::parse(nested(json::kMaxDepth)));
  EXPECT_THROW(json::parse(nested(json::kMaxDepth + 1)), json::ParseError);
  for (const char* text : {"", "{", "[1,]", "1 2", "{\"a\" 1}", "\"\\ud800\"", "[01]", "// x\n1", "nul"})
    EXPECT_THROW(json::parse(text), json::ParseError) << text;
  // Members keep the order of the text and are not sorted, so "b" comes first.
  EXPECT_EQ(json::parse(R"( {"b":1,"a":[true,null,"x"]} )").as_object().begin()->key(), "b");
}

// A few bytes per element must not become gigabytes: a list or object beyond its limit fails the
// read as a parse error.
TEST(JsonReader, refusesListsAndTextsBeyondTheElementLimits) {
  // Joins n copies of an item with commas: three times "{}" in brackets gives "[{},{},{}]".
  const auto repeated = [](const char* open, const char* item, std::size_t n, const char* close) {
    std::string text(open);
    text.reserve(n * (std::strlen(item) + 1) + 2);
    for (std::size_t i = 0; i < n; ++i) {
      if (i) text += ',';
      text += item;
    }
    return text + close;
  };
  EXPECT_EQ(json::parse(repeated("[", "{}", json::kMaxListElements, "]")).as_array().size(), json::kMaxListElements);
  EXPECT_THROW(json::parse(repeated("[", "{}", json::kMaxListElements + 1, "]")), json::ParseError);
  std::string keys = "{";
  // Runs to the limit inclusive, giving one member too many. The keys are all different, so none
  // can be merged as a duplicate.
  for (std::size_t i = 0; i <= json::kMaxListElements; ++i) keys += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  EXPECT_THROW(json::parse(keys + "}"), json::ParseError);
}

TEST(JsonWriter, realsStayRealsAndNonFiniteOnesBecomeNull) {
  struct Case {
    boost::json::value in;
    const char* out;
  };
  // A real keeps its ".0" so that it reads back as a real and not as an integer. The smallest
  // int64 is written as a subtraction because its digits without the sign do not fit the type.
  const Case cases[] = {
      {2.0, "2.0"},
      {-0.5, "-0.5"},
      {1e21, "1e+21"},
      {0.1, "0.1"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::int64_t(-9223372036854775807 - 1), "-9223372036854775808"},
      {std::uint64_t(18446744073709551615u), "18446744073709551615"},
      {"a\"\\\n\r\t\b\f\x01\x1f/é", R"("a\"\\\n\r\t\b\f\u0001\u001f/é")"},
      {boost::json::array{1, 2.5, nullptr, true}, "[1,2.5,null,true]"},
      {boost::json::object{{"k", boost::json::array{}}, {"e", boost::json::object{}}}, R"({"k":[],"e":{}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::write(c.in), c.out);
  std::string out = "x";
  // Adds to the text already there instead of replacing it.
  json::append(out, boost::json::value(7));
  EXPECT_EQ(out, "x7");
}

TEST(JsonKinds, haveTheNamesOfTheMessages) {
  EXPECT_STREQ(json::kindName(json::parse("null")), "null");
  EXPECT_STREQ(json::kindName(json::parse("true")), "bool");
  EXPECT_STREQ(json::kindName(json::parse("1")), "int");
  // Signed and unsigned integers share one name, so messages do not show the difference in
  // storage.
  EXPECT_STREQ(json::kindName(json::parse("18446744073709551615")), "int");
  EXPECT_STREQ(json::kindName(json::parse("1.5")), "real");
  EXPECT_STREQ(json::kindName(json::parse("\"\"")), "text");
  EXPECT_STREQ(json::kindName(json::parse("[]")), "list");
  EXPECT_STREQ(json::kindName(json::parse("{}")), "object");
}

}  // namespace
