// Table-driven cases for the staff and student entities: each case reads a JSON object through
// the registry's reader of the named type and compares what the record writes back.

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fstream>
#include <sstream>
#include <string>

#include "models/support/errors.h"
#include "models/support/instant.h"
#include "models/support/json.h"
#include "models/support/records.h"
#include "staff_test_support.h"

namespace {

using staff_test::contains;
using staff_test::fixedClockAt;
using staff_test::readData;
using staff_test::sameInOrder;

const records::Reader* readerFor(const std::string& name, records::Reader::Kind kind) {
  for (const auto& [type, reader] : records::schemaTypes().entries())
    if (reader.kind == kind && reader.type->name == name) return &reader;
  return nullptr;
}

boost::json::object roundTrip(const std::string& type, const boost::json::object& in) {
  const records::Reader* reader = readerFor(type, records::Reader::Kind::Object);
  if (!reader) throw std::runtime_error("no registry entry for " + type);
  std::shared_ptr<void> record = records::readRecord(*reader->type, in);
  return records::writeRecord(*reader->type, record.get());
}

class StaffCases : public ::testing::Test {
 protected:
  void SetUp() override {
    cases_ = records::parseJson(readData("cases.json")).as_object();
    fixedClockAt(records::parseIso8601(cases_.at("now").as_string()));
  }
  void TearDown() override { records::setWallClock({}); }

  boost::json::object cases_;
};

TEST_F(StaffCases, readsAndWritesEachCase) {
  for (const auto& item : cases_.at("roundTrip").as_array()) {
    const auto& c = item.as_object();
    const std::string name(c.at("name").as_string());
    const std::string type(c.at("type").as_string());
    SCOPED_TRACE(name);
    boost::json::object written;
    try {
      written = roundTrip(type, c.at("in").as_object());
    } catch (const std::exception& error) {
      ADD_FAILURE() << type << ": " << error.what();
      continue;
    }
    if (const auto* out = c.if_contains("out")) {
      std::string why;
      EXPECT_TRUE(sameInOrder(*out, written, why)) << why << "\nwritten: " << records::writeJson(written);
    }
    if (const auto* expect = c.if_contains("expect")) {
      std::string why;
      EXPECT_TRUE(contains(*expect, written, why)) << why << "\nwritten: " << records::writeJson(written);
    }
    // What a record writes reads back to the same JSON.
    EXPECT_EQ(records::writeJson(roundTrip(type, written)), records::writeJson(written));
  }
}

TEST_F(StaffCases, failsEachBadValueAsAWhole) {
  for (const auto& item : cases_.at("failures").as_array()) {
    const auto& c = item.as_object();
    const std::string type(c.at("type").as_string());
    const std::string error(c.at("error").as_string());
    SCOPED_TRACE(std::string(c.at("name").as_string()));
    const auto& in = c.at("in").as_object();
    if (error == "format")
      EXPECT_THROW(roundTrip(type, in), records::FormatError);
    else
      EXPECT_THROW(roundTrip(type, in), records::CastError);
  }
}

TEST(StaffRegistry, holdsEachTypeAndItsList) {
  std::istringstream names(readData("entity_types.txt"));
  std::string name;
  int count = 0;
  while (std::getline(names, name)) {
    if (name.empty() || name[0] == '#') continue;
    ++count;
    SCOPED_TRACE(name);
    const records::Reader* one = readerFor(name, records::Reader::Kind::Object);
    const records::Reader* list = readerFor(name, records::Reader::Kind::List);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(one->type->stub);
    // The list reader reads every item and refuses an object in place of a list.
    EXPECT_EQ(list->readList(boost::json::parse("[{}, {}]")).size(), 2u);
    EXPECT_THROW(list->readList(boost::json::parse("{}")), records::CastError);
    EXPECT_THROW(list->readList(boost::json::parse("[{}, 1]")), records::CastError);
    EXPECT_THROW(one->readObject(boost::json::parse("[]")), records::CastError);
  }
  EXPECT_GT(count, 0);
}

}  // namespace
