// The model registry: every model class of the app has its object reader and its list reader,
// found by the exact requested type, and nothing else has an entry.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <typeindex>
#include <utility>

#include "models/records/json.h"
#include "models/records/records.h"
#include "models/records/all.h"

namespace {

// Reads one name per line, skipping blank lines and those starting with '#'. Duplicates collapse
// in the set, and nothing is trimmed, so a trailing space would become part of the name. A file
// that cannot be opened gives an empty set rather than an error.
std::set<std::string> readNames(const std::string& path) {
  std::set<std::string> names;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') names.insert(line);
  return names;
}

TEST(AppModelRegistry, HoldsBothReadersOfEveryAppModelClass) {
  const auto expected = readNames(std::string(TAVIK_TEST_DATA_DIR) + "/model_types.txt");
  // Stops the test when the list is missing or incomplete; with an empty set the loop over
  // expected names below would pass without checking anything. The number has to change together
  // with the list.
  ASSERT_EQ(expected.size(), 192u);

  std::map<std::string, std::pair<int, int>> seen;  // name -> (object readers, list readers)
  for (const auto& [type, reader] : records::modelTypes().entries()) {
    EXPECT_EQ(reader.type->family, records::Family::Model) << reader.type->name;
    EXPECT_FALSE(reader.type->stub) << reader.type->name;
    auto& counts = seen[reader.type->name];
    (reader.kind == records::Reader::Kind::Object ? counts.first : counts.second) += 1;
  }
  for (const auto& name : expected) {
    SCOPED_TRACE(name);
    // Indexing inserts a missing name with counts (0, 0), so an unregistered class fails the
    // comparison instead of throwing. The names inserted this way are skipped by the last loop.
    EXPECT_EQ(seen[name], std::make_pair(1, 1));
  }
  // Assembled exams are lists of exam questions; they are model records like the rest.
  EXPECT_EQ(seen["V2ExamQuestion"], std::make_pair(1, 1));

  // Whatever else is registered must be a back-office or public-web model.
  const auto office = readNames(std::string(TAVIK_SOURCE_DIR) + "/tests/models/models/office/data/model_classes.txt");
  for (const auto& [name, counts] : seen) {
    if (expected.count(name) || name == "V2ExamQuestion") continue;
    // No size check is needed for the office list: if it were empty, each additional registered
    // name would fail here.
    EXPECT_TRUE(office.count(name)) << name << " has a model entry but is no model class";
    EXPECT_EQ(counts, std::make_pair(1, 1)) << name;
  }
}

TEST(AppModelRegistry, PicksTheReaderByTheExactRequestedType) {
  const auto& types = records::modelTypes();
  const auto* object = types.find(typeid(models::V2Student));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->kind, records::Reader::Kind::Object);
  // Compares addresses, so the reader must point at the very descriptor that typeOf returns, not
  // at an equal copy. The list reader below shares it, and only the kind tells the two apart.
  EXPECT_EQ(object->type, &records::typeOf<models::V2Student>());

  const auto* list = types.find(typeid(records::List<models::V2Student>));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, records::Reader::Kind::List);
  EXPECT_EQ(list->type, &records::typeOf<models::V2Student>());

  EXPECT_EQ(types.find(typeid(std::string)), nullptr);
  EXPECT_EQ(types.find(typeid(schemas::Message)), nullptr);
  EXPECT_EQ(types.find(typeid(records::List<schemas::Message>)), nullptr);
  // A shared pointer to a registered class is a different type from the class itself, so it finds
  // nothing.
  EXPECT_EQ(types.find(typeid(std::shared_ptr<models::V2Student>)), nullptr);
}

TEST(AppModelRegistry, ReadersTurnAnswersIntoRecordsInOrder) {
  const auto* list = records::modelTypes().find(typeid(records::List<models::V2Language>));
  ASSERT_NE(list, nullptr);
  const records::List<models::V2Language> languages(
      list->readList(records::parseJson(R"([{"id":"de"},{"id":"en"},{"id":"hr"}])")));
  ASSERT_EQ(languages.size(), 3u);
  EXPECT_EQ(languages[0]->id, "de");
  EXPECT_EQ(languages[2]->id, "hr");
  EXPECT_TRUE(list->readList(records::parseJson("[]")).empty());
  // A single object is not accepted as a list of one.
  EXPECT_THROW(list->readList(records::parseJson(R"({"id":"de"})")), records::CastError);

  const auto* object = records::modelTypes().find(typeid(models::V2AuthToken));
  ASSERT_NE(object, nullptr);
  // The static cast checks nothing at run time; it relies on the reader having been looked up for
  // this same class.
  const auto token = std::static_pointer_cast<models::V2AuthToken>(
      object->readObject(records::parseJson(R"({"token":"abc","current":true})")));
  EXPECT_EQ(token->token, "abc");
  EXPECT_THROW(object->readObject(records::parseJson("[]")), records::CastError);
}

}  // namespace
