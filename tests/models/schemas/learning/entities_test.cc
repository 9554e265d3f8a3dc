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

#include "models/records/errors.h"
#include "models/records/instant.h"
#include "models/records/json.h"
#include "models/records/records.h"
#include "record_cases.h"
#include "models/records/all.h"

namespace {

namespace bj = boost::json;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EntityCases, WriteWhatEachCaseExpects) {
  record_cases::CaseFile file(TAVIK_TEST_DATA_DIR "/cases.json");
  record_cases::expectRoundTrips(file.cases);
}

TEST(EntityCases, FailTheWholeReadOnEachBadValue) {
  record_cases::CaseFile file(TAVIK_TEST_DATA_DIR "/cases.json");
  record_cases::expectFailures(file.cases);
}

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
