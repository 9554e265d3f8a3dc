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

#include "fixed_clock.h"
#include "models/records/errors.h"
#include "models/records/instant.h"
#include "models/records/json.h"
#include "models/records/records.h"
#include "record_cases.h"
#include "models/records/all.h"

namespace bj = boost::json;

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
    fixed_clock::standAt(now.micros);
    readers_ = modelReadersByName();
  }
  void TearDown() override { fixed_clock::restoreClock(); }

  bj::object cases_;
  std::map<std::string, std::map<records::Reader::Kind, const records::Reader*>> readers_;
};

TEST_F(OfficeFixtures, ModelsWriteBackWhatTheTablesSay) { record_cases::expectRoundTrips(cases_); }

TEST_F(OfficeFixtures, MalformedValuesFailTheRead) { record_cases::expectFailures(cases_); }

TEST_F(OfficeFixtures, ParseListFailsOnANullItem) {
  const auto& reader = *readers_.at("WebSalutation").at(records::Reader::Kind::List);
  EXPECT_EQ(reader.readList(records::parseJson(R"([{"id": 1}, {"id": 2.5}])")).size(), 2u);
  EXPECT_THROW(reader.readList(records::parseJson(R"([{"id": 1}, null])")), records::CastError);
}

// Ticket codes sign the user in, like a ticket's own code: they travel but never reach a log.
TEST_F(OfficeFixtures, TicketCodesOfSignupAndCheckoutStayOutOfLogText) {
  for (const char* name : {"WebSignupResult", "WebCheckoutStatus"}) {
    SCOPED_TRACE(name);
    const auto& reader = *readers_.at(name).at(records::Reader::Kind::Object);
    auto record = reader.readObject(records::parseJson(R"({"ticket_code": "TK-4711-QX", "customer_number": "K9"})"));
    EXPECT_NE(records::writeJson(records::writeRecord(*reader.type, record.get())).find("TK-4711-QX"), std::string::npos);
    const std::string log = records::logText(*reader.type, record.get());
    EXPECT_EQ(log.find("TK-4711-QX"), std::string::npos) << log;
    EXPECT_NE(log.find("K9"), std::string::npos) << log;
  }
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
