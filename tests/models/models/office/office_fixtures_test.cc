// Reads the back-office and public-web models from the JSON of the fixture tables and checks what
// they write back (defaults of absent keys, nullable flags, required nested records, number cutting,
// dates in UTC), the reads that must fail, and that the model registry holds every class.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "models/support/errors.h"
#include "models/support/instant.h"
#include "models/support/json.h"
#include "models/support/records.h"
#include "records/all.h"

namespace json = boost::json;

namespace {

std::string readFile(const std::string& name) {
  std::ifstream in(std::string(TAVIK_TEST_DATA_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Readers of the model registry by type name and kind.
std::map<std::string, std::map<records::Reader::Kind, const records::Reader*>> modelReadersByName() {
  std::map<std::string, std::map<records::Reader::Kind, const records::Reader*>> out;
  for (const auto& [type, reader] : records::modelTypes().entries()) out[reader.type->name][reader.kind] = &reader;
  return out;
}

class OfficeFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    cases_ = records::parseJson(readFile("cases.json")).as_object();
    const auto now = records::parseIso8601(std::string(cases_.at("now").as_string()));
    records::setWallClock([micros = now.micros] { return micros; });
    readers_ = modelReadersByName();
  }
  void TearDown() override { records::setWallClock({}); }

  const records::Reader& objectReader(const json::value& name) {
    auto found = readers_.find(std::string(name.as_string()));
    if (found == readers_.end() || !found->second.count(records::Reader::Kind::Object))
      throw std::runtime_error("no registry entry for " + std::string(name.as_string()));
    return *found->second.at(records::Reader::Kind::Object);
  }

  json::object cases_;
  std::map<std::string, std::map<records::Reader::Kind, const records::Reader*>> readers_;
};

TEST_F(OfficeFixtures, ModelsWriteBackWhatTheTablesSay) {
  for (const auto& item : cases_.at("roundTrip").as_array()) {
    const auto& c = item.as_object();
    SCOPED_TRACE(std::string(c.at("name").as_string()));
    const auto& type = *objectReader(c.at("type")).type;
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

TEST_F(OfficeFixtures, MalformedValuesFailTheRead) {
  for (const auto& item : cases_.at("failures").as_array()) {
    const auto& c = item.as_object();
    SCOPED_TRACE(std::string(c.at("name").as_string()));
    const auto& reader = objectReader(c.at("type"));
    const auto* error = c.if_contains("error");
    if (error && error->as_string() == "format") {
      EXPECT_THROW(reader.readObject(c.at("in")), records::FormatError);
    } else {
      EXPECT_THROW(reader.readObject(c.at("in")), records::CastError);
    }
  }
}

TEST_F(OfficeFixtures, ParseListFailsOnANullItem) {
  const auto& reader = *readers_.at("WebSalutation").at(records::Reader::Kind::List);
  EXPECT_EQ(reader.readList(records::parseJson(R"([{"id": 1}, {"id": 2.5}])")).size(), 2u);
  EXPECT_THROW(reader.readList(records::parseJson(R"([{"id": 1}, null])")), records::CastError);
}

TEST_F(OfficeFixtures, RegistryHoldsBothReadersOfEveryBackOfficeAndPublicWebModel) {
  std::set<std::string> expected;
  std::istringstream lines(readFile("model_classes.txt"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') expected.insert(line);
  ASSERT_EQ(expected.size(), 101u);
  for (const auto& name : expected) {
    SCOPED_TRACE(name);
    auto found = readers_.find(name);
    ASSERT_NE(found, readers_.end());
    EXPECT_EQ(found->second.size(), 2u);
    for (const auto& [kind, reader] : found->second) {
      EXPECT_EQ(reader->type->family, records::Family::Model);
      EXPECT_FALSE(reader->type->stub);
    }
  }
}

TEST(OfficeModels, PasswordsStayOutOfLogText) {
  const auto auth = models::EmployeeDashboardAuthPost::fromJson(
      records::parseJson(R"({"username": "kurt", "password": "geheim-1", "new_password": "geheim-2"})").as_object());
  const auto suggestion = models::EmployeeUserSuggestion::fromJson(
      records::parseJson(R"({"username_suggestion": "anna", "password_suggestion": "geheim-3"})").as_object());
  const std::string text = records::logText(records::typeOf<models::EmployeeDashboardAuthPost>(), auth.get()) +
                           records::logText(records::typeOf<models::EmployeeUserSuggestion>(), suggestion.get());
  EXPECT_NE(text.find("kurt"), std::string::npos);
  EXPECT_EQ(text.find("geheim"), std::string::npos) << text;
  // The wire form keeps them: the server needs them.
  EXPECT_EQ(auth->toJson().at("new_password").as_string(), "geheim-2");
}

}  // namespace
