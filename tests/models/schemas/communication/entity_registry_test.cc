// One sweep over the entity registry against the list of every entity type: each type has its
// object reader and its list reader, nothing else has an entry, and every reader reads.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "models/records/errors.h"
#include "models/records/json.h"
#include "models/records/records.h"

namespace {

// One name a line; "#" starts a comment.
std::vector<std::string> loadExpected() {
  std::vector<std::string> names;
  // A file that can't be opened yields no lines and so an empty list, which the size assertion in
  // the test then reports.
  std::ifstream in(std::string(TAVIK_TEST_DATA_DIR) + "/entity_types.txt");
  std::string line;
  while (std::getline(in, line)) {
    // With no '#', find gives npos and substr keeps the whole line. Extraction skips leading
    // blanks and takes the first word, so "Name  # note" gives "Name", while a blank or
    // comment-only line gives nothing.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string name;
    if (words >> name) names.push_back(name);
  }
  return names;
}

TEST(EntityRegistry, HoldsAnObjectAndAListReaderForEveryEntityTypeAndNothingElse) {
  const std::vector<std::string> expected = loadExpected();
  ASSERT_EQ(expected.size(), 270u);
  const std::set<std::string> known(expected.begin(), expected.end());
  ASSERT_EQ(known.size(), expected.size()) << "a name is listed twice";

  std::map<std::string, std::vector<const records::Reader*>> byName;
  for (const auto& [type, reader] : records::schemaTypes().entries()) {
    ASSERT_EQ(reader.type->family, records::Family::Entity) << reader.type->name;
    EXPECT_FALSE(reader.type->stub) << reader.type->name;
    EXPECT_TRUE(known.count(reader.type->name)) << reader.type->name << " is no entity type";
    byName[reader.type->name].push_back(&reader);
  }

  for (const auto& name : expected) {
    SCOPED_TRACE(name);
    const auto found = byName.find(name);
    ASSERT_NE(found, byName.end()) << "no registry entry";
    const auto& readers = found->second;
    ASSERT_EQ(readers.size(), 2u);
    const records::Reader* object = nullptr;
    const records::Reader* list = nullptr;
    // The conditional chooses which pointer is assigned. Two readers of the same kind would
    // overwrite one pointer and leave the other null, so the two null checks below prove one
    // reader of each kind.
    for (const auto* r : readers) (r->kind == records::Reader::Kind::Object ? object : list) = r;
    ASSERT_NE(object, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(object->type, list->type);

    // An object with no keys must still read, so a type may not demand a key that an answer leaves
    // out.
    const auto empty = records::parseJson("{}");
    EXPECT_NO_THROW(object->readObject(empty));
    EXPECT_EQ(list->readList(records::parseJson("[{},{}]")).size(), 2u);
    // One null among good items fails the whole list; the item is neither skipped nor read as an
    // empty record.
    EXPECT_THROW(list->readList(records::parseJson("[{},null]")), records::CastError);
    EXPECT_THROW(object->readObject(records::parseJson("[]")), records::CastError);
  }
  // 270 names with two readers each make 540 entries.
  EXPECT_EQ(records::schemaTypes().size(), 540u);
}

}  // namespace
