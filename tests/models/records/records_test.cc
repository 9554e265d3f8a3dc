/*
 * Checks that JSON turns into typed records and back without loss, along each route the library
 * offers: from parsed values, from text and from text in pieces, and out as JSON values, as text
 * and as log text. Many tests run two routes on the same input and compare the results or the
 * errors, so the routes act as references for each other. Near the end, helpers walk the field
 * tables of a type to build input for each registered record. Where a missing date defaults to the
 * time of reading, the process-wide fixed clock has to stand still during the reads and be
 * restored afterwards.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fixed_clock.h"
#include "models/records/json.h"
#include "models/records/localize.h"
#include "models/records/records.h"
#include "models/records/all.h"
#include "platform/json/limits.h"
#include "record_cases.h"

namespace {

using records::CastError;

// The top level has to be an object; as_object() throws otherwise.
boost::json::object object(const std::string& text) { return records::parseJson(text).as_object(); }
std::string written(const boost::json::object& o) { return records::writeJson(o); }

TEST(SettingRecord, readsTheWorkedExampleAndWritesKeysInOrder) {
  // The undeclared key "extra" is ignored, and so is "edges", because this type has none. Neither
  // comes back in the written form, and the date returns as UTC, one hour earlier.
  auto setting = schemas::Setting::fromJson(
      object(R"({"id":"s1","key":"k","value":"v","created_at":"2024-03-01T08:00:00+01:00","extra":1,"edges":{}})"));
  EXPECT_EQ(setting->id, "s1");
  EXPECT_EQ(setting->key, "k");
  EXPECT_EQ(setting->value, "v");
  ASSERT_TRUE(setting->createdAt);
  EXPECT_TRUE(setting->createdAt->isUtc);
  EXPECT_FALSE(setting->updatedAt);
  EXPECT_EQ(written(setting->toJson()),
            R"({"id":"s1","key":"k","value":"v","created_at":"2024-03-01T07:00:00.000Z","updated_at":null})");
}

TEST(RecordReader, presentValuesOfTheWrongJsonKindFail) {
  struct Case {
    const char* json;
    const char* expected;
    const char* found;
  };
  // clang-format off
  const Case cases[] = {
      {R"({"id":7})", "text", "int"},                            // text id
      {R"({"used_qr_code":"true"})", "bool", "text"},            // flag
      {R"({"used_qr_code":1})", "bool", "int"},
      {R"({"ip":5})", "text", "int"},
      {R"({"created_at":12})", "text", "int"},
      {R"({"edges":[]})", "object", "list"},
      {R"({"edges":{"user":[]}})", "object", "list"},
      {R"({"edges":{"user":{"edges":{"auth_tokens":[{"id":1}]}}}})", "text", "int"},  // deep inside an edge
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The error names both the expected and the found JSON kind, so it is caught by hand to
    // compare them.
    try {
      schemas::AuthToken::fromJson(object(c.json));
      ADD_FAILURE() << "accepted";
    } catch (const CastError& e) {
      EXPECT_EQ(e.expected(), c.expected);
      EXPECT_EQ(e.found(), c.found);
    }
  }
  // A text is the right JSON kind for a date, so bad content raises the format error and not the
  // cast error.
  EXPECT_THROW(schemas::AuthToken::fromJson(object(R"({"created_at":"01.05.2024"})")), records::FormatError);
}

TEST(RecordReader, numbersFollowTheIdAndWholeNumberRules) {
  EXPECT_EQ(schemas::UserRequest::fromJson(object(R"({"id":12})"))->id, 12);
  // An id takes integer literals and nothing else: 7.0 and 7e0 fail although their value is whole,
  // and the last entry is one more than the largest 64-bit integer.
  for (const char* bad : {R"({"id":7.0})", R"({"id":7e0})", R"({"id":"7"})", R"({"id":9223372036854775808})"})
    EXPECT_THROW(schemas::UserRequest::fromJson(object(bad)), CastError) << bad;

  struct Case {
    const char* json;
    std::int64_t retryCount;
  };
  // Other whole-number columns accept reals and cut them towards zero: 7.9 gives 7 and -7.9 gives
  // -7.
  for (const Case& c : {Case{R"({"retry_count":7.9})", 7}, Case{R"({"retry_count":-7.9})", -7},
                        Case{R"({"retry_count":7e2})", 700}, Case{R"({"retry_count":-9223372036854775808})", INT64_MIN}})
    EXPECT_EQ(schemas::UserRequest::fromJson(object(c.json))->retryCount, c.retryCount) << c.json;
  // Out-of-range numbers must fail, not wrap: 18446744073709551615 would become -1. As a double,
  // -9223372036854775809 rounds to exactly INT64_MIN, yet it has to be refused as well.
  for (const char* bad : {R"({"retry_count":1e19})", R"({"retry_count":18446744073709551615})", R"({"retry_count":"2"})",
                          R"({"retry_count":-9223372036854775809})", R"({"retry_count":-92233720368547758080})"}) {
    EXPECT_THROW(schemas::UserRequest::fromJson(object(bad)), CastError) << bad;
    EXPECT_THROW(records::fromText<schemas::UserRequest>(bad), CastError) << bad;
  }

  // A real column reads an integer as a real and writes it back as one.
  auto user = schemas::User::fromJson(object(R"({"goal_percentage":80})"));
  EXPECT_EQ(user->goalPercentage, 80.0);
  EXPECT_NE(written(user->toJson()).find(R"("goal_percentage":80.0)"), std::string::npos);
}

TEST(RecordReader, listsFailOnNullOrWrongItems) {
  auto school = schemas::DrivingSchool::fromJson(object(R"({"feature_list":["a","b"]})"));
  EXPECT_EQ(school->featureList, (std::vector<std::string>{"a", "b"}));
  // One bad item fails the whole read; items are not skipped.
  for (const char* bad : {R"({"feature_list":["a",null]})", R"({"feature_list":["a",1]})", R"({"feature_list":"a"})",
                          R"({"enabled_object_groups":[null]})"})
    EXPECT_THROW(schemas::DrivingSchool::fromJson(object(bad)), CastError) << bad;
  // An absent list column is a new list that can be appended to.
  auto empty = schemas::DrivingSchool::fromJson(object("{}"));
  empty->featureList.push_back("x");
  EXPECT_EQ(empty->featureList.size(), 1u);
}

TEST(RecordReader, edgesMissingNullEmptyOrPresent) {
  // A list edge has three states. With "edges" missing or null it holds an empty list, with
  // "edges" present but the key left out it holds no value, and otherwise it holds the records
  // sent.
  auto missing = schemas::User::fromJson(object(R"({"id":"u"})"));
  ASSERT_TRUE(missing->edges.authTokens.has_value());
  EXPECT_TRUE(missing->edges.authTokens->empty());
  EXPECT_FALSE(missing->edges.employee);

  auto null = schemas::User::fromJson(object(R"({"id":"u","edges":null})"));
  EXPECT_TRUE(null->edges.authTokens.has_value());

  auto empty = schemas::User::fromJson(object(R"({"id":"u","edges":{}})"));
  EXPECT_FALSE(empty->edges.authTokens.has_value());
  const auto edges = empty->toJson().at("edges").as_object();
  EXPECT_EQ(edges.size(), 22u);
  // Unsent edges are still written, as null, so that reading them again leaves the lists absent
  // instead of turning them into empty ones.
  for (const auto& entry : edges) EXPECT_TRUE(entry.value().is_null()) << entry.key();

  auto tokens = schemas::User::fromJson(object(R"({"edges":{"auth_tokens":[{"id":"a"},{"id":"b"}],"employee":{}}})"));
  ASSERT_TRUE(tokens->edges.authTokens);
  ASSERT_EQ(tokens->edges.authTokens->size(), 2u);
  EXPECT_EQ((*tokens->edges.authTokens)[1]->id, "b");
  // An empty object is still a record, unlike null or a missing key.
  EXPECT_TRUE(tokens->edges.employee);
  EXPECT_FALSE(tokens->edges.learningSessions.has_value());
}

TEST(RecordWriter, anEmptyObjectWritesEveryKeyInDeclarationOrder) {
  // goal_date has no null state and defaults to the time of reading, so the clock must stand still
  // for the text below to be predictable. The nullable dates stay null.
  fixed_clock::standAt(std::int64_t{1714550400000000});
  auto user = schemas::User::fromJson(object("{}"));
  fixed_clock::restoreClock();
  EXPECT_EQ(written(user->toJson()),
            R"({"id":"","mail":null,"uid":null,"goal_date":"2024-05-01T08:00:00.000Z","goal_percentage":0.0,)"
            R"("last_signed_in_at":null,"created_at":null,"updated_at":null,"edges":{"language":null,)"
            R"("secondary_language":null,"employee":null,"student":null,"saved_questions":[],"fcm_tokens":[],)"
            R"("notifications":[],"subscribed_notification_types":[],"exam_models":[],"files":[],)"
            R"("user_account_deletion":null,"user_progress_resets":[],"learning_sessions":[],"event_logs":[],)"
            R"("question_catalogs":[],"question_answers":[],"auth_tokens":[],"goal_notification_weekdays":[],)"
            R"("learning_algorithm":null,"user_saved_questions":[],"user_exam_model_settings":[],)"
            R"("user_question_catalogs":[]}})");
  // A type without edges writes no edges key; nothing undeclared is written.
  EXPECT_EQ(schemas::ColorScheme::fromJson(object(R"({"edges":{},"light_primary":null})"))->toJson().size(), 102u);
}

TEST(RecordWriter, theInstantOfReadingRoundTrips) {
  // The six fraction digits are not a multiple of a thousand, so a writer that kept milliseconds
  // alone would fail here.
  fixed_clock::standAt(std::int64_t{1714550400654321});
  auto token = schemas::AuthToken::fromJson(object("{}"));
  fixed_clock::restoreClock();
  const auto json = token->toJson();
  EXPECT_EQ(json.at("created_at").as_string(), "2024-05-01T08:00:00.654321Z");
  auto again = schemas::AuthToken::fromJson(json);
  EXPECT_EQ(again->createdAt.micros, token->createdAt.micros);
  EXPECT_EQ(again->updatedAt.micros, token->updatedAt.micros);
}

TEST(RecordWriter, writeThenReadKeepsEveryValue) {
  // Has to be in the writer's own form already (declared key order, UTC dates, unset columns as
  // null), because the output is compared with it as a prefix. It ends in a comma so that the
  // edges can be appended.
  const std::string text =
      R"({"id":"d1","name":"Fahrschule","contact_phone":"+43 1","contact_whats_app":null,"contact_fax":null,)"
      R"("contact_website":null,"contact_mail":"a@b.at","social_facebook":null,"social_instagram":null,)"
      R"("social_youtube":null,"social_snapchat":null,"company_name":null,"street":"Ring 1","apartment_number":null,)"
      R"("city":"Wien","country_id":"at","postal_code":"1010","hide_logbook_for_wrong_educations":true,)"
      R"("lat":48.2,"lng":16.37,"bank":null,"iban":null,"bic":null,"vat":null,"max_debt":-5,)"
      R"("cancellation_conditions_driving_lessons":null,"cancellation_conditions_course_lessons":null,)"
      R"("cancellation_conditions_exams":null,"opening_times":"Mo-Fr","default_payment_deadline":14,)"
      R"("message_sender_id":"m","min_goal_percentage":0.5,"default_goal_percentage":null,)"
      R"("min_simulated_exam_percentage":null,"profile_name":null,"nalvoria_api_key":"k3y",)"
      R"("created_at":"2024-05-01T08:00:00.123456Z","updated_at":null,"students_count":3,"employees_count":0,)"
      R"("feature_list":["a"],"features":"x","balance":-12.5,"enabled_object_groups":[],)";
  auto school = schemas::DrivingSchool::fromJson(
      object(text + R"("edges":{"locations":[{"id":"l1"}],"country":{"id":"at"}}})"));
  const std::string once = written(school->toJson());
  const std::string twice = written(schemas::DrivingSchool::fromJson(records::parseJson(once).as_object())->toJson());
  // The first write fills in what the input left out, such as the unsent edges. From then on
  // reading and writing must change nothing.
  EXPECT_EQ(once, twice);
  // rfind at position 0 is a starts-with test.
  EXPECT_EQ(once.rfind(text, 0), 0u) << once;
  // Edges the server did not send stay absent through the round trip.
  auto again = schemas::DrivingSchool::fromJson(records::parseJson(once).as_object());
  ASSERT_TRUE(again->edges.locations);
  EXPECT_EQ((*again->edges.locations)[0]->id, "l1");
  EXPECT_FALSE(again->edges.students.has_value());
}

TEST(RecordList, parseListKeepsOrderAndFailsOnANonObject) {
  EXPECT_TRUE(schemas::Setting::parseList(boost::json::array{}).empty());
  auto list = schemas::Setting::parseList(records::parseJson(R"([{"id":"a"},{"id":"b"}])").as_array());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->id, "a");
  EXPECT_EQ(list[1]->id, "b");
  EXPECT_THROW(schemas::Setting::parseList(records::parseJson(R"([{"id":"a"},null])").as_array()), CastError);
  EXPECT_THROW(schemas::Setting::parseList(records::parseJson(R"([3])").as_array()), CastError);
}

TEST(RecordReader, enumerationsFallBackToTheFirstValue) {
  EXPECT_EQ(schemas::Message::fromJson(object(R"({"type":"image"})"))->type, schemas::MessageType::image);
  // Keys are matched with their case, so "IMAGE" is unknown. An unknown key is not kept: the first
  // value is written back in its place.
  for (const char* json : {R"({})", R"({"type":null})", R"({"type":"IMAGE"})", R"({"type":"nope"})"}) {
    auto message = schemas::Message::fromJson(object(json));
    EXPECT_EQ(message->type, schemas::MessageType::opener) << json;
    EXPECT_EQ(message->toJson().at("type").as_string(), "opener");
  }
  // The fallback covers unknown texts, null and absence. Another JSON kind is still an error.
  EXPECT_THROW(schemas::Message::fromJson(object(R"({"type":1})")), CastError);
  // The lookup itself reports an unknown key as nullopt; falling back to the first value is done
  // by the record reader.
  EXPECT_EQ(records::fromKey<schemas::MessageType>("nope"), std::nullopt);
  EXPECT_EQ(records::fromKey<schemas::MessageType>(std::nullopt), std::nullopt);
  EXPECT_EQ(records::fromKey<schemas::MessageType>("image"), schemas::MessageType::image);
  EXPECT_EQ(records::key(schemas::MessageType::image), "image");
}

TEST(RecordReader, mapsOfEntitiesAreStrictAndModelsConvert) {
  // The map in this entity takes texts only, while the model below turns 5 into "5", null into an
  // empty text and true into "true".
  EXPECT_THROW(schemas::Notification::fromJson(object(R"({"data":{"n":5}})")), CastError);
  auto language = models::V2Language::fromJson(object(R"({"designations":{"de":"Auto","n":5,"x":null,"b":true}})"));
  ASSERT_EQ(language->designations.size(), 4u);
  EXPECT_EQ(*language->designations.find("de"), "Auto");
  EXPECT_EQ(*language->designations.find("n"), "5");
  EXPECT_EQ(*language->designations.find("x"), "");
  EXPECT_EQ(*language->designations.find("b"), "true");
  EXPECT_THROW(models::V2Language::fromJson(object(R"({"designations":[]})")), CastError);

  auto model = models::V2ExamModel::fromJson(
      object(R"({"difficulty_question_count":{"3":12,"x":1,"5":2.7,"7":null," 2":9.8,"07":4}})"));
  const auto& counts = model->difficultyQuestionsCount;
  std::vector<std::pair<std::int64_t, std::int64_t>> entries(counts.begin(), counts.end());
  // The order shows how entries are merged. "x" is no number and is dropped, and 2.7 and 9.8 are
  // cut to 2 and 9. "7" takes its place despite its null, so "07" later replaces the value there,
  // ahead of the key 2.
  EXPECT_EQ(entries, (std::vector<std::pair<std::int64_t, std::int64_t>>{{3, 12}, {5, 2}, {7, 4}, {2, 9}}));
  // The value is checked even under a key that would be dropped.
  EXPECT_THROW(models::V2ExamModel::fromJson(object(R"({"difficulty_question_count":{"x":"1"}})")), CastError);
}

TEST(RecordReader, aRequiredNestedModelFailsWhenAbsent) {
  EXPECT_THROW(models::V2Student::fromJson(object("{}")), CastError);
  EXPECT_THROW(models::V2Student::fromJson(object(R"({"driving_school":null})")), CastError);
}

TEST(RecordReader, realsReadExactlyFromValuesAndFromText) {
  // The fixed seed gives the same numbers in each run, so a failure can be repeated.
  std::mt19937_64 bits(7);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t pattern = bits();
    double d;
    // Random bit patterns cover the whole range of exponents, very small numbers included.
    // Infinities and NaN are skipped, since JSON cannot express them.
    std::memcpy(&d, &pattern, sizeof d);
    if (!std::isfinite(d)) continue;
    const std::string text = R"({"goal_percentage":)" + records::writeJson(d) + "}";
    // Compared exactly, without tolerance: the writer has to give enough digits and both readers
    // have to round to the same double.
    ASSERT_EQ(schemas::User::fromJson(object(text))->goalPercentage, d) << text;
    ASSERT_EQ(records::fromText<schemas::User>(text)->goalPercentage, d) << text;
  }
}

TEST(RecordReader, aRealBeyondTheDoubleRangeFailsTheRead) {
  for (const char* text : {R"({"goal_percentage":1e400})", R"({"goal_percentage":-2e308})",
                           R"({"edges":{"auth_tokens":[{"id":"t"}]},"goal_percentage":1.8e308})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(schemas::User::fromJson(object(text)), CastError);
    try {
      records::fromText<schemas::User>(text);
      ADD_FAILURE() << "accepted";
    } catch (const CastError& e) {
      // The text reader reports such a number as a fault of the JSON itself, not of the column it
      // stands in.
      EXPECT_EQ(e.expected(), "JSON");
      EXPECT_EQ(e.found(), "a number beyond the double range");
    }
  }
  // Beyond 64 bits, an integer literal is still an ordinary real.
  EXPECT_EQ(records::fromText<schemas::User>(R"({"goal_percentage":123456789012345678901234})")->goalPercentage,
            1.2345678901234568e23);
}

TEST(RecordReader, fromTextGivesTheSameRecordsAndErrors) {
  // Mixes what the two readers could treat differently: a repeated key, null for a date and for a
  // single edge, undeclared nested data, and an empty list edge.
  const char* list = R"([{"id":"a","mail":"x","edges":{"auth_tokens":[{"id":"t","token":"s"}],"language":null}},
                         {"id":"b","id":"c","goal_date":null,"extra":{"deep":[1,2,{"x":null}]}},
                         {"edges":{"auth_tokens":[]}}])";
  fixed_clock::standAt(std::int64_t{1714550400123456});  // "now" defaults read the same instant
  const auto fromValue = schemas::User::parseList(records::parseJson(list).as_array());
  const auto fromText = records::listFromText<schemas::User>(list);
  fixed_clock::restoreClock();
  ASSERT_EQ(fromText.size(), 3u);
  EXPECT_EQ(fromText[1]->id, "c");  // the last of repeated keys
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(written(fromText[i]->toJson()), written(fromValue[i]->toJson()));
  EXPECT_FALSE(fromText[0]->edges.language);
  EXPECT_TRUE(fromText[2]->edges.authTokens.has_value());

  // Turns the outcome of a read into a text, with the key named by the error, so that two routes
  // can be compared whether they fail or succeed. Exceptions of other types pass through and fail
  // the test.
  const auto messageOf = [](auto read) -> std::string {
    try {
      read();
    } catch (const CastError& e) {
      return e.expected() + "/" + e.found() + "/" + e.key();
    }
    return "accepted";
  };
  for (const char* bad :
       {"{", "[1,]", "", R"({"id":7})", R"([{"id":"a"},3])", R"({"edges":{"auth_tokens":{}}})", "[]", "nul"}) {
    SCOPED_TRACE(bad);
    // Built by hand for a single object, so the lists among the bad texts must fail for their
    // shape, with the same message from both routes.
    const records::Reader reader{records::Reader::Kind::Object, &records::typeOf<schemas::User>()};
    EXPECT_EQ(messageOf([&] { reader.readObjectText(bad); }),
              messageOf([&] { reader.readObject(records::parseJson(bad)); }));
  }
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  EXPECT_EQ(messageOf([&] { records::listFromText<schemas::User>(deep); }), messageOf([&] { records::parseJson(deep); }));
}

using record_cases::piecesOf;

// Read part by part, a text gives the records and errors of the whole text: lists of records
// across the parts, and every text the parts do not take (malformed, repeated list keys, deep
// nesting) read whole.
TEST(RecordReader, inPartsGivesTheSameRecordsAndErrorsAsTheWholeText) {
  std::string answers;
  for (int i = 0; i < 9000; ++i) {
    // Separators vary between a bare comma and one amid blanks and a line break, so finding the
    // next record cannot rely on a fixed distance.
    if (i) answers += i % 3 ? "," : " ,\n ";
    answers += R"({"correct":)" + std::string(i % 2 ? "true" : "false") + R"(,"questionID":)" +
               std::to_string(1000 + i % 97) + R"(,"answer_time_seconds":)" + std::to_string(i % 40) + ".25" +
               R"(,"date":"2026-12-01T16:00:00.000Z","learning_session_id":)" +
               (i % 5 ? "null" : R"("a \"quoted\" ]},{ \\ id")") + R"(,"client_id":"c-)" + std::to_string(i) + "\"}";
  }
  const std::string saved = R"("saved_questions":[{"question_id":10009,"saved_at":"2026-12-03T16:20:00.000Z"}])";
  const std::string whole = "{\"question_answers\" : [" + answers + "]," + saved + R"(,"progress_resets":[]})";
  // A precondition of the test: with a shorter text the large step below would give a single piece
  // and prove nothing about joining.
  ASSERT_GT(whole.size(), std::size_t(1) << 20);  // more than one part
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // Good texts stand beside ones that break early, in the middle or at the very end. With the late
  // faults many records have been read already, and the outcome must still be the error of the
  // whole text.
  const std::vector<std::string> texts{whole,
                                       " {" + saved + R"(, "question_answers":[ ] } )",
                                       R"({"question_answers":[{"questionID":1}],"question_answers":null})",
                                       R"({"question_answers":[{"questionID":1}],"question_answers":[{"questionID":2}]})",
                                       R"({"question_answers":[{"questionID":1,"extra":)" + deep + "}]}",
                                       R"({"saved_questions":)" + deep + "}",
                                       whole.substr(0, whole.size() - 40),
                                       whole.substr(0, whole.size() - 1) + ",\"progress_resets\":[{\"date\":7}]}",
                                       whole.substr(0, whole.size() / 2) + "{\"questionID\":\"x\"}," +
                                           whole.substr(whole.size() / 2 + 1),
                                       whole + " x",
                                       R"({"question_answers":[{"questionID":1},]})",
                                       R"({"question_answers":[1]})",
                                       R"({"question_answers":[{"questionID":1}] "saved_questions":[]})",
                                       "{",
                                       "",
                                       "[]"};
  const records::TypeInfo& progress = records::typeOf<models::V2QuestionProgress>();
  // Unlike messageOf above, this also catches other exceptions, such as a malformed date, and
  // marks them with a different prefix, so the kind of error is compared as well.
  const auto outcome = [](auto read) -> std::string {
    try {
      return read();
    } catch (const CastError& e) {
      return "cast " + e.expected() + "/" + e.found() + "/" + e.key();
    } catch (const std::exception& e) {
      return std::string("failure ") + e.what();
    }
  };
  // The whole text and its pieces are read at different moments, so dates that default to the time
  // of reading would differ without a standing clock.
  fixed_clock::standAt(std::int64_t{1714550400123456});
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE("text " + std::to_string(i));
    const std::string& text = texts[i];
    const std::string expected = outcome(
        [&] { return records::writeRecordText(progress, records::readRecordText(progress, text).get()); });
    // The large step cuts the long text once or a few times. The small one cuts it in hundreds of
    // places, which fall inside strings, numbers and escapes.
    for (const std::size_t step : {std::size_t(1) << 20, std::size_t(4093)}) {
      EXPECT_EQ(outcome([&] {
                  return records::writeRecordText(progress, records::readRecordPieces(progress, piecesOf(text, step)).get());
                }),
                expected);
    }
  }
  // A list alone, and one of another shape or cut off.
  const records::TypeInfo& answer = records::typeOf<models::V2QuestionAnswer>();
  // A line break after each record keeps the boundaries visible in the comparison.
  const auto listText = [&](const records::AnyList& list) {
    std::string out;
    for (const auto& item : list.raw()) out += records::writeRecordText(answer, item.get()) + "\n";
    return out;
  };
  for (const std::string& text :
       std::vector<std::string>{"[" + answers + "]", "\n[" + answers + "]\n", "[" + answers, "{}", "[]", " [ ] "}) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_EQ(outcome([&] { return listText(records::readListPieces(answer, piecesOf(text, 4093))); }),
              outcome([&] { return listText(records::readListText(answer, text)); }));
  }
  fixed_clock::restoreClock();
}

TEST(JsonRuntime, nestingBeyondTheLimitFailsCleanly) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_NO_THROW(records::parseJson(nested(200)));
  // One level past the limit has to raise the error instead of exhausting the stack.
  EXPECT_THROW(records::parseJson(nested(records::kMaxJsonDepth + 1)), CastError);
  EXPECT_THROW(records::parseJson("{"), CastError);
}

// Both ways of reading (through JSON values and straight from the text) refuse a list beyond the
// element limit instead of building a record per element.
TEST(RecordReader, refusesListsBeyondTheElementLimit) {
  std::string text = "[";
  // Runs up to and including the limit, so the list has one element too many.
  for (std::size_t i = 0; i <= json::kMaxListElements; ++i) text += i ? ",{}" : "{}";
  text += "]";
  EXPECT_THROW(records::listFromText<schemas::User>(text), CastError);
  // Any standard exception will do on this route, because either the parser or the list reader may
  // be the one to refuse.
  EXPECT_THROW(schemas::User::parseList(records::parseJson(text).as_array()), std::exception);
}

TEST(JsonRuntime, realsAreWrittenAsReals) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The kind of number is kept, not its spelling: 80 stays an integer, while 7e0 is a real and
  // comes back as 7.0.
  for (const Case& c : {Case{"[2.0]", "[2.0]"}, Case{"[80]", "[80]"}, Case{"[-0.5]", "[-0.5]"}, Case{"[1e21]", "[1e+21]"},
                        Case{"[7e0]", "[7.0]"}, Case{"[0.1]", "[0.1]"}, Case{R"(["a\"\n\u0001"])", R"(["a\"\n\u0001"])"}})
    EXPECT_EQ(records::writeJson(records::parseJson(c.in)), c.out) << c.in;
}

TEST(RecordText, secretsStayOutOfTheLogText) {
  auto token = schemas::AuthToken::fromJson(object(R"({"id":"t","token":"s3cr3t"})"));
  EXPECT_EQ(token->toJson().at("token").as_string(), "s3cr3t");  // still carried to the server
  const std::string log = records::logText(records::typeOf<schemas::AuthToken>(), token.get());
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
  // The key is left out along with its value.
  EXPECT_EQ(log.find("\"token\""), std::string::npos);
  // The secret sits in a nested record here, so the log writer must follow the field tables down
  // through the edges.
  auto user = schemas::User::fromJson(object(R"({"edges":{"auth_tokens":[{"token":"s3cr3t"}]}})"));
  EXPECT_EQ(records::logText(records::typeOf<schemas::User>(), user.get()).find("s3cr3t"), std::string::npos);
}

TEST(RecordWriter, aCycleLinkedInPlaceIsWrittenOnceThenNull) {
  auto user = std::make_shared<schemas::User>();
  auto token = std::make_shared<schemas::AuthToken>();
  token->edges.user = user;
  // A user made without reading JSON already holds an empty list, so dereferencing the optional is
  // allowed.
  user->edges.authTokens->push_back(token);
  const auto json = user->toJson();
  const auto& written = json.at("edges").at("auth_tokens").at(0).at("edges");
  EXPECT_TRUE(written.at("user").is_null());
  // The two records own each other through shared pointers and would not be freed otherwise.
  token->edges.user = nullptr;  // break the cycle for the leak checker
}

// A JSON object that sets every field of a type, records nested `depth` levels deep, texts that
// need escapes and reals that must stay reals: read into a record, it exercises every slot of the
// direct writer.
boost::json::value fullObject(const records::TypeInfo& type, int depth, int& salt);

// Gives a value that fits the field's slot. The salt is shared by reference through the whole tree
// and grows with each call, so neighbouring fields get different variants: an empty text or one
// full of escapes, a whole real or a very large one, a positive or a negative number.
boost::json::value fullValue(const records::FieldInfo& f, int depth, int& salt) {
  namespace bj = boost::json;
  using records::Slot;
  ++salt;
  // A required record is given at any depth; there are no cycles of required ones.
  const auto nested = [&]() -> bj::value {
    return depth > 0 || (f.flags & records::kRequired) ? fullObject(*f.type, depth - 1, salt) : bj::value(nullptr);
  };
  // At depth zero the list is empty instead of missing, which ends the recursion and still writes
  // the field.
  const auto nestedList = [&]() -> bj::value {
    bj::array out;
    if (depth > 0) out.push_back(fullObject(*f.type, depth - 1, salt));
    return out;
  };
  // The last key, not the first: the first is what an unknown key falls back to, so a failed
  // lookup could go unnoticed with it.
  const auto lastKey = [&] { return f.enumType->keys[f.enumType->count - 1]; };
  // The literal is split before the "e" because a hex escape takes in all hex digits that follow;
  // \x9f and "e" would otherwise merge into one escape that is too large.
  const bj::value text = salt % 2 ? bj::value(
                                        "Zeile \"1\"\\\n\t\x01 Stra\xc3\x9f"
                                        "e \xe2\x82\xac")
                                  : bj::value("");
  // 2.0 must not be written as an integer, and the other value lies near the top of the double
  // range.
  const bj::value real = salt % 2 ? 2.0 : 8.988465674311579e307;
  switch (f.slot) {
    case Slot::Text:
    case Slot::OptText: return text;
    case Slot::Int:
    case Slot::OptInt:
    case Slot::Id: return salt % 2 ? -salt : salt;
    case Slot::Real:
    case Slot::OptReal: return real;
    case Slot::Bool:
    case Slot::OptBool: return salt % 2 == 0;
    case Slot::Time:
    // One variant carries an offset and microseconds, the other neither, so both written lengths
    // of a date occur.
    case Slot::OptTime: return salt % 2 ? "2024-03-01T08:00:00.123456+01:00" : "1999-12-31T23:59:59Z";
    case Slot::Json: return bj::array{1, 2.0, nullptr, "\xe2\x82\xac", bj::object{{"k", bj::array{}}}};
    case Slot::TextList: return bj::array{text, "b"};
    case Slot::IntList: return bj::array{1, -2};
    case Slot::RealList: return bj::array{real, 0.1};
    case Slot::BoolList: return bj::array{true, false};
    case Slot::TimeList: return bj::array{"2024-03-01T08:00:00Z", "2024-03-01T08:00:00.5Z"};
    case Slot::EnumList: return bj::array{lastKey()};
    case Slot::TextMap: return bj::object{{"de", text}, {"\xc3\xa9n", "y"}};
    case Slot::IntMap: return bj::object{{"1", 2}, {"-3", 4}};
    case Slot::JsonMap: return bj::object{{"k", bj::object{{"v", real}}}, {"n", nullptr}};
    case Slot::RecordList:
    case Slot::EdgeMany: return nestedList();
    case Slot::Record:
    case Slot::EdgeOne:
    case Slot::EdgeWeak:
    case Slot::EdgeSparse: return nested();
    case Slot::Enum: return lastKey();
  }
  // Reached for a slot without a case above; a newly added slot would be filled with null until it
  // gets one.
  return nullptr;
}

boost::json::value fullObject(const records::TypeInfo& type, int depth, int& salt) {
  boost::json::object out;
  for (std::uint32_t i = 0; i < type.fieldCount; ++i) out[type.fields[i].key] = fullValue(type.fields[i], depth, salt);
  // The edges object belongs to the same record, so it keeps the depth; the step down happens in
  // fullValue for each nested record.
  if (type.edges) out["edges"] = fullObject(*type.edges, depth, salt);
  return out;
}

// The value written through toJson with the secret fields taken out, nested records too: what
// the log text must be. Built anew, as erasing from an object moves its last key.
boost::json::value withoutSecrets(const records::TypeInfo& type, const boost::json::value& v) {
  // A list field carries the type of its items, so each item is filtered with the same type.
  if (v.is_array()) {
    boost::json::array out;
    for (const auto& item : v.as_array()) out.push_back(withoutSecrets(type, item));
    return out;
  }
  // A nested record that was not set is null here and is passed on unchanged.
  if (!v.is_object()) return v;
  boost::json::object out;
  for (std::uint32_t i = 0; i < type.fieldCount; ++i) {
    const records::FieldInfo& f = type.fields[i];
    if (f.flags & records::kSecret) continue;
    // at() throws on a missing key, so this also requires that each declared field that is not
    // secret has been written.
    const boost::json::value& field = v.as_object().at(f.key);
    // Fields with a record type are filtered in turn; plain columns are copied.
    out[f.key] = f.type ? withoutSecrets(*f.type, field) : field;
  }
  if (type.edges) out["edges"] = withoutSecrets(*type.edges, v.as_object().at("edges"));
  return out;
}

// Every record type of both registries, filled in every field, two levels deep: the direct text
// is that of the JSON value, and the log text that value without its secrets.
TEST(RecordText, everyTypeWritesTheBytesOfItsJsonValue) {
  std::size_t types = 0;
  for (const auto* registry : {&records::schemaTypes(), &records::modelTypes()}) {
    for (const auto& [index, reader] : registry->entries()) {
      // Skips the list readers, which share the type with an object reader, so that a type is not
      // tested twice.
      if (reader.kind != records::Reader::Kind::Object) continue;
      const records::TypeInfo& type = *reader.type;
      SCOPED_TRACE(type.name);
      ++types;
      // Starting over for each type makes its input independent of the order in which the registry
      // is walked.
      int salt = 0;
      // Empty (defaults, absent edges) unless a required field forbids it, and full.
      const bool required = std::any_of(type.fields, type.fields + type.fieldCount,
                                        [](const records::FieldInfo& f) { return (f.flags & records::kRequired) != 0; });
      std::vector<boost::json::value> inputs{fullObject(type, 2, salt)};
      // The empty object reaches the absent and default branches of the writer. A type with a
      // required field cannot be read from it.
      if (!required) inputs.emplace_back(boost::json::object{});
      for (const auto& in : inputs) {
        const auto record = records::readRecord(type, in.as_object());
        const boost::json::value value = records::writeRecord(type, record.get());
        // Both forms come from the same record, so dates defaulting to the time of reading agree
        // without a fixed clock.
        EXPECT_EQ(records::writeRecordText(type, record.get()), records::writeJson(value));
        EXPECT_EQ(records::logText(type, record.get()), records::writeJson(withoutSecrets(type, value)));
      }
    }
  }
  // Guards against passing on empty registries, where the loops would check nothing.
  EXPECT_GT(types, 100u);
}

TEST(RecordText, edgeCasesWriteTheBytesOfTheJsonValue) {
  struct Case {
    const char* name;
    const char* in;
  };
  const Case cases[] = {
      {"absent list edge", R"({"id":"u","edges":{}})"},
      {"null list edge", R"({"id":"u","edges":{"auth_tokens":null}})"},
      {"empty list edge", R"({"id":"u","edges":{"auth_tokens":[]}})"},
      {"null single edge and columns", R"({"id":null,"mail":null,"edges":{"language":null}})"},
      {"secret kept in the text", R"({"id":"u","edges":{"auth_tokens":[{"id":"t","token":"s3cr3t"}]}})"},
      {"reals", R"({"id":"u","goal_percentage":2.0})"},
      {"largest reals", R"({"id":"u","goal_percentage":8.988465674311579e307})"},
      {"escapes and unicode", R"({"id":"a\"\\\/\b\f\n\r\t\u0001\u001f\u00e9\u20ac\ud83d\ude97"})"},
  };
  for (const Case& c : cases) {
    const auto user = schemas::User::fromJson(object(c.in));
    EXPECT_EQ(user->toJsonText(), written(user->toJson())) << c.name;
  }
  const auto user = schemas::User::fromJson(object(R"({"edges":{"auth_tokens":[{"token":"s3cr3t"}]}})"));
  EXPECT_NE(user->toJsonText().find("s3cr3t"), std::string::npos);  // carried to the server
  EXPECT_NE(user->toJsonText().find(R"("auth_tokens":[)"), std::string::npos);
  // An absent list edge is written as null and not as an empty list, so the two states stay apart
  // in the text too.
  EXPECT_NE(schemas::User::fromJson(object(R"({"edges":{}})"))->toJsonText().find(R"("auth_tokens":null)"),
            std::string::npos);
  EXPECT_NE(schemas::User::fromJson(object(R"({"goal_percentage":2})"))->toJsonText().find(R"("goal_percentage":2.0)"),
            std::string::npos);

  // A weak back-link linked in place: the repeat is written as null, once, as the value has it.
  auto course = schemas::Course::fromJson(object(R"({"id":"c","edges":{"course_lessons":[{"id":"l"}]}})"));
  auto lesson = (*course->edges.courseLessons)[0];
  // Reading alone does not set the link back to the parent; it is made here, which gives a loop in
  // the data: course, lesson, course.
  lesson->edges.course.link(course);
  EXPECT_EQ(course->toJsonText(), written(course->toJson()));
  EXPECT_NE(course->toJsonText().find(R"("course":null)"), std::string::npos);
  // From the lesson up, the course is written and its list stops at the lesson.
  EXPECT_EQ(lesson->toJsonText(), written(lesson->toJson()));
  EXPECT_EQ(records::Ref(lesson).toJsonText(), lesson->toJsonText());
  std::string appended = "[";
  // Adds to the end of what the string holds; the bracket put there first must survive.
  records::appendText(appended, *lesson);
  EXPECT_EQ(appended, "[" + lesson->toJsonText());
}

TEST(RecordRef, reachesIdEdgesAndNamedEdgesWithoutTheType) {
  records::Ref signUp(
      schemas::SignUp::fromJson(object(R"({"id":"s","edges":{"student":{"id":"st"},"courses":[{"id":"c"}]}})")));
  // The id comes back as a JSON value, since it is a text in some types and an integer in others,
  // as with the weekday below.
  EXPECT_EQ(signUp.id(), boost::json::value("s"));
  EXPECT_EQ(signUp.edges().type()->name, std::string("SignUpEdges"));
  records::Ref student = signUp.edge("student");
  ASSERT_TRUE(student);
  EXPECT_EQ(student.id(), boost::json::value("st"));
  // An edge that was not sent gives an empty Ref, which tests false, and no exception.
  EXPECT_FALSE(signUp.edge("gender"));
  ASSERT_TRUE(signUp.edgeList("courses"));
  EXPECT_EQ(signUp.edgeList("courses")->size(), 1u);
  EXPECT_FALSE(signUp.edgeList("offering"));
  EXPECT_EQ(records::Ref(schemas::Weekday::fromJson(object(R"({"id":3})"))).id(), boost::json::value(3));
  EXPECT_EQ(signUp.toJson().at("id").as_string(), "s");
  EXPECT_TRUE(signUp.as<schemas::SignUp>());
  // Asking for the wrong type gives an empty result, so the cast is checked against the record's
  // own type.
  EXPECT_FALSE(signUp.as<schemas::User>());
}

// A localised text's back edges to the lookups share one store; they read, write and are reached
// like any single edge, from values and from text alike.
TEST(RecordReader, sparseEdgesReadWriteAndAreReachedByName) {
  const std::string text =
      R"({"id":1,"edges":{"weekday_designations":{"id":2},"topic_designations":{"id":4},"country_designations":null,)"
      R"("weekday_designations":{"id":3},"language":{"id":"de"}}})";
  for (const auto& loc : {schemas::Localization::fromJson(object(text)), records::fromText<schemas::Localization>(text)}) {
    ASSERT_TRUE(loc->edges.weekdayDesignations());
    EXPECT_EQ(loc->edges.weekdayDesignations()->id, 3);  // the last of a repeated key
    ASSERT_TRUE(loc->edges.topicDesignations());
    EXPECT_EQ(loc->edges.topicDesignations()->id, 4);
    EXPECT_FALSE(loc->edges.countryDesignations());
    EXPECT_EQ(loc->edges.language->id, "de");
    const auto edges = loc->toJson().at("edges").as_object();
    // All the declared edges are written, set or not, and in declaration order.
    EXPECT_EQ(edges.size(), 83u);
    EXPECT_EQ(edges.begin()->key(), "language");
    EXPECT_EQ(edges.at("topic_designations").at("id"), 4);
    EXPECT_TRUE(edges.at("country_designations").is_null());
    // Edges are looked up here by the field name in camel case, not by the JSON key with
    // underscores.
    EXPECT_EQ(records::Ref(loc).edge("weekdayDesignations").id(), boost::json::value(3));
    EXPECT_FALSE(records::Ref(loc).edge("countryDesignations"));
  }
  EXPECT_THROW(schemas::Localization::fromJson(object(R"({"edges":{"topic_designations":[]}})")), CastError);

  schemas::LocalizationEdges edges;
  edges.setTopicDesignations(schemas::Topic::fromJson(object(R"({"id":9})")));
  edges.setWeekdayDesignations(schemas::Weekday::fromJson(object(R"({"id":5})")));
  // Setting null clears the topic alone; the weekday kept in the same store must remain.
  edges.setTopicDesignations(nullptr);
  EXPECT_FALSE(edges.topicDesignations());
  EXPECT_EQ(edges.weekdayDesignations()->id, 5);
}

TEST(Registries, holdAnObjectAndAListReaderPerType) {
  const auto& entities = records::schemaTypes();
  // Counts readers, not types: Setting by itself takes up two entries, one for the object and one
  // for the list.
  EXPECT_EQ(entities.size(), 540u);
  const records::Reader* one = entities.find(typeid(schemas::Setting));
  const records::Reader* many = entities.find(typeid(records::List<schemas::Setting>));
  ASSERT_TRUE(one && many);
  EXPECT_EQ(one->kind, records::Reader::Kind::Object);
  EXPECT_EQ(many->kind, records::Reader::Kind::List);
  // The reader returns a pointer without the record's type and this cast checks nothing. It is
  // right because the reader was found under the type id of Setting.
  auto setting = std::static_pointer_cast<schemas::Setting>(one->readObject(records::parseJson(R"({"id":"x"})")));
  EXPECT_EQ(setting->id, "x");
  EXPECT_EQ(many->readList(records::parseJson("[]")).size(), 0u);
  EXPECT_EQ(records::List<schemas::Setting>(many->readList(records::parseJson(R"([{"id":"a"},{"id":"b"}])")))[1]->id, "b");
  EXPECT_THROW(many->readList(records::parseJson(R"([{"id":"a"},null])")), CastError);
  EXPECT_THROW(one->readObject(records::parseJson("[]")), CastError);
  EXPECT_FALSE(entities.find(typeid(std::string)));
  // Entities and models are registered apart, so a lookup in the wrong registry finds nothing.
  EXPECT_FALSE(entities.find(typeid(models::V2Student)));

  const auto& models = records::modelTypes();
  EXPECT_TRUE(models.find(typeid(models::V2Student)));
  EXPECT_TRUE(models.find(typeid(records::List<models::V2Student>)));
  EXPECT_FALSE(models.find(typeid(schemas::Setting)));
  for (const auto& [type, reader] : entities.entries()) EXPECT_FALSE(reader.type->stub) << reader.type->name;
}

TEST(GeneratedNames, keywordsAreEscaped) {
  // "requires" is a C++ keyword, so the member has a trailing underscore, while the JSON key stays
  // as the server knows it.
  schemas::FeatureEdges edges;
  EXPECT_TRUE(edges.requires_.has_value());
  auto feature = schemas::Feature::fromJson(object(R"({"edges":{"requires":[{"id":1}]}})"));
  EXPECT_EQ(feature->edges.requires_->size(), 1u);
  EXPECT_TRUE(feature->toJson().at("edges").as_object().contains("requires"));
}

}  // namespace

namespace {

TEST(RecordRef, readsAColumnByItsFieldName) {
  records::Ref weekday(schemas::Weekday::fromJson(object(R"({"id":1,"weekday":"monday"})")));
  EXPECT_EQ(weekday.field("weekday"), boost::json::value("monday"));
  // An unknown field name gives null, so a misspelt name cannot be told from an empty column.
  EXPECT_TRUE(weekday.field("nope").is_null());
}

TEST(Localize, prefersTheLanguageThenTheFirstEntry) {
  auto type = schemas::LocationType::fromJson(
      object(R"({"edges":{"designations":[{"language_id":"en","value":"Room"},{"language_id":"de","value":"Raum"}]}})"));
  EXPECT_EQ(records::localize(type->edges.designations, "de"), "Raum");
  // No entry is in "hr", so the first one in the list is used, whatever its language.
  EXPECT_EQ(records::localize(type->edges.designations, "hr"), "Room");
  // Covers the list without a value; the line after the next covers the empty list that a missing
  // "edges" leaves. Both give nullopt, not an empty text.
  EXPECT_EQ(records::localize(schemas::LocationType::fromJson(object(R"({"edges":{}})"))->edges.designations, "de"),
            std::nullopt);
  EXPECT_EQ(records::localize(schemas::LocationType::fromJson(object("{}"))->edges.designations, "de"), std::nullopt);
}

}  // namespace
