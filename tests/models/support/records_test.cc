/*
 * Reads small JSON texts into setting, user and user request records and checks the fields and the
 * text written back. The cases mark where input is accepted, gets a default or is refused: edges
 * that are missing, null, empty or of the wrong kind, and numbers that are not JSON integers.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "models/support/json.h"
#include "models/support/records.h"
#include "records/entities/core_users.h"

namespace {

using records::CastError;
using records::FormatError;

boost::json::object object(const char* text) { return records::parseJson(text).as_object(); }

std::string written(const boost::json::object& o) { return records::writeJson(o); }

TEST(SettingRecord, readsTheWorkedExampleAndWritesKeysInOrder) {
  auto setting = schema::Setting::fromJson(
      object(R"({"id":"s1","key":"k","value":"v","created_at":"2024-03-01T08:00:00+01:00","extra":1})"));
  EXPECT_EQ(setting->id, "s1");
  EXPECT_EQ(setting->key, "k");
  EXPECT_EQ(setting->value, "v");
  ASSERT_TRUE(setting->createdAt);
  EXPECT_TRUE(setting->createdAt->isUtc);
  EXPECT_FALSE(setting->updatedAt);
  // 08:00 at +01:00 is written as 07:00 UTC, the unknown key "extra" is dropped, and the absent
  // updated_at appears as null.
  EXPECT_EQ(written(setting->toJson()),
            R"({"id":"s1","key":"k","value":"v","created_at":"2024-03-01T07:00:00.000Z","updated_at":null})");
}

TEST(UserRecord, edgesMissingNullEmptyOrList) {
  auto missing = schema::User::fromJson(object(R"({"id":"u"})"));
  EXPECT_TRUE(missing->edges.authTokens.has_value());
  EXPECT_TRUE(missing->edges.authTokens->empty());
  EXPECT_FALSE(missing->edges.employee);

  auto null = schema::User::fromJson(object(R"({"id":"u","edges":null})"));
  EXPECT_TRUE(null->edges.authTokens.has_value());

  auto empty = schema::User::fromJson(object(R"({"id":"u","edges":{}})"));
  // An edges object without the key means the list was not given, unlike missing or null edges,
  // which yield an empty list.
  EXPECT_FALSE(empty->edges.authTokens.has_value());
  const auto edges = empty->toJson().at("edges").as_object();
  EXPECT_EQ(edges.size(), 22u);
  for (const auto& entry : edges) EXPECT_TRUE(entry.value().is_null()) << entry.key();

  EXPECT_THROW(schema::User::fromJson(object(R"({"id":"u","edges":[]})")), CastError);

  auto tokens = schema::User::fromJson(object(R"({"edges":{"auth_tokens":[{"id":"a"},{"id":"b"}]}})"));
  ASSERT_TRUE(tokens->edges.authTokens);
  ASSERT_EQ(tokens->edges.authTokens->size(), 2u);
  EXPECT_EQ((*tokens->edges.authTokens)[1]->id, "b");
}

TEST(UserRequestRecord, idAcceptsOnlyAJsonInteger) {
  EXPECT_EQ(schema::UserRequest::fromJson(object(R"({"id":12,"retry_count":2.9})"))->id, 12);
  // A fraction is cut towards zero, so -2.9 gives -2 and not -3; id has no such leniency.
  EXPECT_EQ(schema::UserRequest::fromJson(object(R"({"retry_count":-2.9})"))->retryCount, -2);
  // 7.0 and 7e0 are whole in value but parse as doubles, and 9223372036854775808 is one more than
  // a signed 64-bit integer can hold.
  for (const char* bad : {R"({"id":7.0})", R"({"id":7e0})", R"({"id":"7"})", R"({"id":9223372036854775808})"})
    EXPECT_THROW(schema::UserRequest::fromJson(object(bad)), CastError) << bad;
}

}  // namespace
