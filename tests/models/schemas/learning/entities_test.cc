// Reading and writing of the question, learning, logbook, presentation and commerce entities,
// driven by the cases in data/cases.json: each case reads "in" through the entity registry's
// type and compares the written JSON with "out" (whole) or "expect" (the keys it lists).

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "models/support/errors.h"
#include "models/support/instant.h"
#include "models/support/json.h"
#include "models/support/records.h"
#include "records/all.h"

namespace {

namespace json = boost::json;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const json::object& cases() {
  static const json::object all = records::parseJson(readFile(TAVIK_TEST_DATA_DIR "/cases.json")).as_object();
  return all;
}

// The type the registry reads for a name; null when the registry has no reader for it.
const records::TypeInfo* entityType(std::string_view name) {
  for (const auto& [type, reader] : records::schemaTypes().entries())
    if (reader.kind == records::Reader::Kind::Object && name == reader.type->name) return reader.type;
  return nullptr;
}

struct Case {
  std::string name;
  const json::object* body;
};

// Pins every "the instant of reading" default to the fixtures' instant.
class FixedClock : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const std::int64_t micros = records::parseIso8601(std::string(cases().at("now").as_string())).micros;
    records::setWallClock([micros] { return micros; });
  }
  void TearDown() override { records::setWallClock({}); }
};

// Numbers compare by kind as well: a real written where an integer belongs is a fault.
bool sameNumberKind(const json::value& a, const json::value& b) {
  return a.is_double() == b.is_double();
}

// Every key of `want` is in `got` with a matching value; lists match item by item.
void expectSubset(const json::value& want, const json::value& got, const std::string& path) {
  if (want.is_object()) {
    ASSERT_TRUE(got.is_object()) << path << ": want an object, got " << records::writeJson(got);
    for (const auto& [key, value] : want.as_object()) {
      const json::value* item = got.as_object().if_contains(key);
      ASSERT_NE(item, nullptr) << path << "." << key << " is not written";
      expectSubset(value, *item, path + "." + std::string(key));
    }
  } else if (want.is_array()) {
    ASSERT_TRUE(got.is_array()) << path << ": want a list, got " << records::writeJson(got);
    ASSERT_EQ(want.as_array().size(), got.as_array().size()) << path;
    for (std::size_t i = 0; i < want.as_array().size(); ++i)
      expectSubset(want.as_array()[i], got.as_array()[i], path + "[" + std::to_string(i) + "]");
  } else {
    EXPECT_TRUE(want == got && sameNumberKind(want, got))
        << path << ": want " << records::writeJson(want) << ", got " << records::writeJson(got);
  }
}

// The written JSON equals `want` exactly: the same keys in the same order, values of the same kind.
void expectExact(const json::value& want, const json::value& got, const std::string& path) {
  if (want.is_object() && got.is_object()) {
    std::vector<std::string> wantKeys, gotKeys;
    for (const auto& item : want.as_object()) wantKeys.emplace_back(item.key());
    for (const auto& item : got.as_object()) gotKeys.emplace_back(item.key());
    ASSERT_EQ(wantKeys, gotKeys) << path;
    for (const auto& [key, value] : want.as_object())
      expectExact(value, got.as_object().at(key), path + "." + std::string(key));
  } else if (want.is_array() && got.is_array()) {
    ASSERT_EQ(want.as_array().size(), got.as_array().size()) << path;
    for (std::size_t i = 0; i < want.as_array().size(); ++i)
      expectExact(want.as_array()[i], got.as_array()[i], path + "[" + std::to_string(i) + "]");
  } else {
    EXPECT_TRUE(want == got && sameNumberKind(want, got))
        << path << ": want " << records::writeJson(want) << ", got " << records::writeJson(got);
  }
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> load(const char* list) {
  std::vector<Case> out;
  for (const auto& item : cases().at(list).as_array())
    out.push_back({std::string(item.at("name").as_string()), &item.as_object()});
  return out;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return std::to_string(info.index) + "_" + name;
}

class EntityRoundTrip : public FixedClock {};

TEST_P(EntityRoundTrip, WritesWhatTheCaseExpects) {
  const json::object& c = *GetParam().body;
  const std::string typeName(c.at("type").as_string());
  const records::TypeInfo* type = entityType(typeName);
  ASSERT_NE(type, nullptr) << typeName << " has no registry entry";
  const auto record = records::readRecord(*type, c.at("in").as_object());
  const json::value written = records::writeRecord(*type, record.get());
  if (const json::value* out = c.if_contains("out")) expectExact(*out, written, typeName);
  if (const json::value* expect = c.if_contains("expect")) expectSubset(*expect, written, typeName);
  // What was written reads back to the same JSON.
  const auto again = records::readRecord(*type, written.as_object());
  expectExact(written, records::writeRecord(*type, again.get()), typeName + " (read back)");
}

INSTANTIATE_TEST_SUITE_P(Cases, EntityRoundTrip, ::testing::ValuesIn(load("roundTrip")), caseName);

class EntityReadFailure : public FixedClock {};

TEST_P(EntityReadFailure, FailsTheWholeRead) {
  const json::object& c = *GetParam().body;
  const std::string typeName(c.at("type").as_string());
  const records::TypeInfo* type = entityType(typeName);
  ASSERT_NE(type, nullptr) << typeName << " has no registry entry";
  const json::object& in = c.at("in").as_object();
  bool failed = false;
  try {
    records::readRecord(*type, in);
  } catch (const records::CastError&) {
    failed = true;
  } catch (const records::FormatError&) {
    failed = true;
  }
  EXPECT_TRUE(failed) << typeName << " read " << records::writeJson(in);
  // As the second item of a list, the same value fails the whole list.
  const json::value list = json::array{json::object{}, in};
  EXPECT_ANY_THROW(records::Reader({records::Reader::Kind::List, type}).readList(list));
}

INSTANTIATE_TEST_SUITE_P(Cases, EntityReadFailure, ::testing::ValuesIn(load("failures")), caseName);

TEST(EntityRegistry, HoldsARecordAndAListReaderForEveryType) {
  std::istringstream names(readFile(TAVIK_TEST_DATA_DIR "/entity_types.txt"));
  std::size_t count = 0;
  for (std::string name; std::getline(names, name);) {
    if (name.empty() || name[0] == '#') continue;
    ++count;
    bool object = false, list = false;
    for (const auto& [index, reader] : records::schemaTypes().entries()) {
      if (name != reader.type->name) continue;
      EXPECT_FALSE(reader.type->stub) << name << " is only a stand-in";
      (reader.kind == records::Reader::Kind::Object ? object : list) = true;
    }
    EXPECT_TRUE(object && list) << name;
  }
  EXPECT_EQ(count, 116u);
}

}  // namespace
