// Table-driven cases for the staff and student entities: each case reads a JSON object through
// the registry's reader of the named type and compares what the record writes back.

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fstream>
#include <sstream>
#include <string>

#include "fixed_clock.h"
#include "models/records/errors.h"
#include "models/records/instant.h"
#include "models/records/json.h"
#include "models/records/records.h"
#include "platform/json/json.h"
#include "record_cases.h"
#include "staff_test_support.h"

namespace {

using staff_test::fixedClockAt;
using staff_test::readData;

const records::Reader* readerFor(const std::string& name, records::Reader::Kind kind) {
  for (const auto& [type, reader] : records::schemaTypes().entries())
    if (reader.kind == kind && reader.type->name == name) return &reader;
  return nullptr;
}

class StaffCases : public ::testing::Test {
 protected:
  void SetUp() override {
    cases_ = records::parseJson(readData("cases.json")).as_object();
    fixedClockAt(records::parseIso8601(cases_.at("now").as_string()));
  }
  void TearDown() override { fixed_clock::restoreClock(); }

  boost::json::object cases_;
};

TEST_F(StaffCases, readsAndWritesEachCase) { record_cases::expectRoundTrips(cases_); }

TEST_F(StaffCases, failsEachBadValueAsAWhole) { record_cases::expectFailures(cases_); }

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
    EXPECT_EQ(list->readList(json::parse("[{}, {}]")).size(), 2u);
    EXPECT_THROW(list->readList(json::parse("{}")), records::CastError);
    EXPECT_THROW(list->readList(json::parse("[{}, 1]")), records::CastError);
    EXPECT_THROW(one->readObject(json::parse("[]")), records::CastError);
  }
  EXPECT_GT(count, 0);
}

}  // namespace
