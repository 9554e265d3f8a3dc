// Reads the communication, document and monitoring entities from the JSON of the fixture tables
// and checks what they write back: defaults of absent keys, number cutting, null versus empty
// list edges, dates in UTC, and the reads that must fail.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "models/support/errors.h"
#include "models/support/instant.h"
#include "models/support/json.h"
#include "models/support/records.h"
#include "records/all.h"

namespace json = boost::json;

namespace {

json::object loadCases() {
  std::ifstream in(std::string(TAVIK_TEST_DATA_DIR) + "/cases.json");
  std::stringstream text;
  text << in.rdbuf();
  return records::parseJson(text.str()).as_object();
}

// Object readers of the entity registry by type name.
std::map<std::string, const records::Reader*> readersByName() {
  std::map<std::string, const records::Reader*> out;
  for (const auto& [type, reader] : records::schemaTypes().entries())
    if (reader.kind == records::Reader::Kind::Object) out[reader.type->name] = &reader;
  return out;
}

class CommunicationFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    cases_ = loadCases();
    const auto now = records::parseIso8601(std::string(cases_.at("now").as_string()));
    records::setWallClock([micros = now.micros] { return micros; });
    readers_ = readersByName();
  }
  void TearDown() override { records::setWallClock({}); }

  const records::TypeInfo& typeNamed(const json::value& name) {
    auto found = readers_.find(std::string(name.as_string()));
    if (found == readers_.end()) throw std::runtime_error("no registry entry for " + std::string(name.as_string()));
    return *found->second->type;
  }

  json::object cases_;
  std::map<std::string, const records::Reader*> readers_;
};

TEST_F(CommunicationFixtures, RecordsWriteBackWhatTheTablesSay) {
  for (const auto& item : cases_.at("roundTrip").as_array()) {
    const auto& c = item.as_object();
    SCOPED_TRACE(std::string(c.at("name").as_string()));
    const auto& type = typeNamed(c.at("type"));
    const auto record = records::readRecord(type, c.at("in").as_object());
    const json::object written = records::writeRecord(type, record.get());
    if (const auto* out = c.if_contains("out")) {
      EXPECT_EQ(records::writeJson(written), records::writeJson(*out));
    }
    if (const auto* expect = c.if_contains("expect")) {
      for (const auto& [key, value] : expect->as_object()) {
        const auto* got = written.if_contains(key);
        ASSERT_NE(got, nullptr) << key;
        EXPECT_EQ(records::writeJson(*got), records::writeJson(value)) << key;
      }
    }
  }
}

TEST_F(CommunicationFixtures, MalformedValuesFailTheRead) {
  for (const auto& item : cases_.at("failures").as_array()) {
    const auto& c = item.as_object();
    SCOPED_TRACE(std::string(c.at("name").as_string()));
    const auto& reader = *readers_.at(std::string(c.at("type").as_string()));
    const auto* error = c.if_contains("error");
    if (error && error->as_string() == "format") {
      EXPECT_THROW(reader.readObject(c.at("in")), records::FormatError);
    } else {
      EXPECT_THROW(reader.readObject(c.at("in")), records::CastError);
    }
  }
}

}  // namespace
