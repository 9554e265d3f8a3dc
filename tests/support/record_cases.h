// Table-driven record cases shared by the entity and model tests. A case file is a JSON object:
//   "now":       the instant that "now" defaults read (the wall clock is fixed to it),
//   "roundTrip": [{"name", "type", "in", "out"?, "expect"?}] — "in" is read through the registry's
//                reader of "type"; the written JSON must equal "out" (whole, in order, numbers of
//                the same kind) and hold every key of "expect"; what was written reads back to itself,
//   "failures":  [{"name", "type", "in", "error"?}] — the read fails with a format error ("format"),
//                a cast error ("cast") or either (no "error"), alone and as an item of a list.
#pragma once

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "fixed_clock.h"
#include "models/records/errors.h"
#include "models/records/instant.h"
#include "models/records/json.h"
#include "models/records/records.h"

namespace record_cases {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The record type an entity or model registry reads for a name; null when neither has it.
inline const records::TypeInfo* typeNamed(std::string_view name) {
  for (const auto* registry : {&records::schemaTypes(), &records::modelTypes()})
    for (const auto& [type, reader] : registry->entries())
      if (reader.kind == records::Reader::Kind::Object && name == reader.type->name) return reader.type;
  return nullptr;
}

inline const records::TypeInfo* caseType(const std::string& typeName) {
  const records::TypeInfo* type = typeNamed(typeName);
  if (!type) ADD_FAILURE() << typeName << " has no registry entry";
  return type;
}

// Every key of `want` is in `got` with a matching value, objects recursively; lists match item by
// item; scalars match in value and kind (2 is not 2.0).
inline void expectSubset(const boost::json::value& want, const boost::json::value& got, const std::string& path) {
  if (want.is_object()) {
    ASSERT_TRUE(got.is_object()) << path << ": want an object, got " << records::writeJson(got);
    for (const auto& [key, value] : want.as_object()) {
      const boost::json::value* item = got.as_object().if_contains(key);
      ASSERT_NE(item, nullptr) << path << "." << key << " is not written";
      expectSubset(value, *item, path + "." + std::string(key));
    }
  } else if (want.is_array()) {
    ASSERT_TRUE(got.is_array()) << path << ": want a list, got " << records::writeJson(got);
    ASSERT_EQ(want.as_array().size(), got.as_array().size()) << path;
    for (std::size_t i = 0; i < want.as_array().size(); ++i)
      expectSubset(want.as_array()[i], got.as_array()[i], path + "[" + std::to_string(i) + "]");
  } else {
    EXPECT_EQ(records::writeJson(got), records::writeJson(want)) << path;
  }
}

// Loads a case file and fixes the wall clock at its "now" for as long as it lives.
class CaseFile {
 public:
  explicit CaseFile(const std::string& path) : cases(records::parseJson(readFile(path)).as_object()) {
    if (const auto* now = cases.if_contains("now")) {
      const std::int64_t micros = records::parseIso8601(std::string(now->as_string())).micros;
      fixed_clock::standAt(micros);
    }
  }
  ~CaseFile() { fixed_clock::restoreClock(); }
  CaseFile(const CaseFile&) = delete;
  CaseFile& operator=(const CaseFile&) = delete;

  boost::json::object cases;
};

// A source handing `text` (which outlives it) out `step` bytes at a time, and whole when asked.
inline records::TextSource piecesOf(const std::string& text, std::size_t step) {
  auto at = std::make_shared<std::size_t>(0);
  return {[&text, step, at](char* buffer, std::size_t capacity) {
            const std::size_t got = std::min({step, capacity, text.size() - *at});
            std::memcpy(buffer, text.data() + *at, got);
            *at += got;
            return got;
          },
          [&text] { return text; }};
}

inline void expectRoundTrips(const boost::json::object& cases) {
  for (const auto& item : cases.at("roundTrip").as_array()) {
    const auto& c = item.as_object();
    const std::string typeName(c.at("type").as_string());
    SCOPED_TRACE(std::string(c.at("name").as_string()));
    const records::TypeInfo* type = caseType(typeName);
    if (!type) continue;
    boost::json::object written;
    std::string direct;
    try {
      const auto record = records::readRecord(*type, c.at("in").as_object());
      written = records::writeRecord(*type, record.get());
      direct = records::writeRecordText(*type, record.get());
    } catch (const std::exception& error) {
      ADD_FAILURE() << typeName << ": " << error.what();
      continue;
    }
    const std::string text = records::writeJson(written);
    // The text written straight from the record is that of its JSON value, byte for byte.
    EXPECT_EQ(direct, text) << "written straight";
    if (const auto* out = c.if_contains("out")) {
      EXPECT_EQ(text, records::writeJson(*out));
    }
    if (const auto* expect = c.if_contains("expect")) {
      expectSubset(*expect, written, typeName);
    }
    const auto again = records::readRecord(*type, written);
    EXPECT_EQ(records::writeJson(records::writeRecord(*type, again.get())), text) << "read back";
    // Straight from the bytes, the same record.
    const auto fromText = records::readRecordText(*type, records::writeJson(c.at("in")));
    EXPECT_EQ(records::writeJson(records::writeRecord(*type, fromText.get())), text) << "read from text";
    // Handed over a few bytes at a time, the same record.
    const std::string in = records::writeJson(c.at("in"));
    const auto fromParts = records::readRecordPieces(*type, piecesOf(in, 3));
    EXPECT_EQ(records::writeJson(records::writeRecord(*type, fromParts.get())), text) << "read in parts";
  }
}

inline void expectFailures(const boost::json::object& cases) {
  for (const auto& item : cases.at("failures").as_array()) {
    const auto& c = item.as_object();
    const std::string typeName(c.at("type").as_string());
    SCOPED_TRACE(std::string(c.at("name").as_string()));
    const records::TypeInfo* type = caseType(typeName);
    if (!type) continue;
    const auto& in = c.at("in");
    const records::Reader object{records::Reader::Kind::Object, type};
    const auto* error = c.if_contains("error");
    const std::string kind = error ? std::string(error->as_string()) : "";
    const std::string text = records::writeJson(in);
    if (kind == "format") {
      EXPECT_THROW(object.readObject(in), records::FormatError);
      EXPECT_THROW(object.readObjectText(text), records::FormatError);
      EXPECT_THROW(object.readObjectPieces(piecesOf(text, 3)), records::FormatError);
    } else if (kind == "cast") {
      EXPECT_THROW(object.readObject(in), records::CastError);
      EXPECT_THROW(object.readObjectText(text), records::CastError);
      EXPECT_THROW(object.readObjectPieces(piecesOf(text, 3)), records::CastError);
    } else {
      EXPECT_ANY_THROW(object.readObject(in));
      EXPECT_ANY_THROW(object.readObjectText(text));
      EXPECT_ANY_THROW(object.readObjectPieces(piecesOf(text, 3)));
    }
    // As the second item of a list, the same value fails the whole list.
    const boost::json::value list = boost::json::array{boost::json::object{}, in};
    EXPECT_ANY_THROW(records::Reader({records::Reader::Kind::List, type}).readList(list));
    EXPECT_ANY_THROW(records::Reader({records::Reader::Kind::List, type}).readListText(records::writeJson(list)));
    EXPECT_ANY_THROW(
        records::Reader({records::Reader::Kind::List, type}).readListPieces(piecesOf(records::writeJson(list), 3)));
  }
}

}  // namespace record_cases
