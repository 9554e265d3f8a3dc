// The typed side of the communication entities: enumerations, the signature image that the
// lesson screens build, comments reached without their type, and secrets kept out of log text.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <optional>
#include <string>

#include "fixed_clock.h"
#include "models/schemas/extensions/enum_text.h"
#include "models/schemas/extensions/communication_image.h"
#include "models/records/errors.h"
#include "models/records/instant.h"
#include "models/records/json.h"
#include "models/records/records.h"
#include "models/records/all.h"

namespace bj = boost::json;

namespace {

// Returned by value, so the object does not depend on the parsed document it is taken out of.
// as_object throws when the root is not an object, so a wrong literal fails the test at once.
bj::object object(std::string_view text) { return records::parseJson(text).as_object(); }

// Holds the clock still so that dates filled in by default can be compared exactly. The clock is
// shared beyond the fixture, so TearDown has to give it back or later tests would run at the fixed
// moment; gtest calls it even after a failed ASSERT in the test body.
class CommunicationClock : public ::testing::Test {
 protected:
  // Microseconds since the Unix epoch: 1714557600 whole seconds, then 123456. The six-digit
  // fraction would expose a writer that cuts dates to milliseconds.
  static constexpr std::int64_t kNow = 1714557600123456;  // 2024-05-01T10:00:00.123456Z
  void SetUp() override { fixed_clock::standAt(kNow); }
  void TearDown() override { fixed_clock::restoreClock(); }
};

TEST(CommunicationEnums, FromKeyMatchesKeysExactly) {
  using schemas::MessageType;
  struct Case {
    // Optional, because a missing key and an empty key are separate cases, though both must give
    // no value.
    std::optional<std::string> key;
    std::optional<MessageType> value;
  };
  // clang-format off
  const Case cases[] = {
      {"opener", MessageType::opener},         {"group_leave", MessageType::groupLeave},
      {"group_kicked", MessageType::groupKicked}, {"write_toggle", MessageType::writeToggle},
      {"groupLeave", std::nullopt},            {"GROUP_LEAVE", std::nullopt},
      {"", std::nullopt},                      {std::nullopt, std::nullopt},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.value_or("(null)"));
    std::optional<std::string_view> key;
    // The view borrows the string in the case table, which outlives the loop. A null key leaves
    // the optional empty.
    if (c.key) key = *c.key;
    EXPECT_EQ(records::fromKey<MessageType>(key), c.value);
  }
  EXPECT_EQ(records::fromKey<schemas::MessageStatus>("read"), schemas::MessageStatus::read);
  EXPECT_EQ(records::fromKey<schemas::MessageStatus>("Read"), std::nullopt);
  EXPECT_EQ(records::fromKey<schemas::VestragonDatabaseMailReason>("online"), schemas::VestragonDatabaseMailReason::online);
  EXPECT_EQ(records::key(MessageType::groupCreate), "group_create");
}

// The text form uses the C++ value name, not the wire key: groupLeave prints as
// "MessageType.groupLeave", while its key is "group_leave".
TEST(CommunicationEnums, TextFormIsEnumerationAndValueName) {
  EXPECT_EQ(schemas::toString(schemas::MessageType::groupLeave), "MessageType.groupLeave");
  EXPECT_EQ(schemas::toString(schemas::MessageStatus::received), "MessageStatus.received");
  EXPECT_EQ(schemas::toString(schemas::VestragonDatabaseMailReason::online), "VestragonDatabaseMailReason.online");
}

TEST(CommunicationEnums, MessageReadsEveryKindAndFallsBackToTheFirst) {
  const auto message = schemas::Message::fromJson(object(R"({"type":"group_join","status":"received"})"));
  EXPECT_EQ(message->type, schemas::MessageType::groupJoin);
  EXPECT_EQ(message->status, schemas::MessageStatus::received);
  // fromKey answers an unknown key with nullopt, but a record read must end with some value:
  // "sticker" becomes opener and a null status becomes sent, without an error.
  const auto unknown = schemas::Message::fromJson(object(R"({"type":"sticker","status":null})"));
  EXPECT_EQ(unknown->type, schemas::MessageType::opener);
  EXPECT_EQ(unknown->status, schemas::MessageStatus::sent);
}

TEST_F(CommunicationClock, SignatureImageFromAnUploadHoldsTheFileAndDefaults) {
  const auto upload = schemas::File::fromJson(
      object(R"({"id":"f1","cdn_path":"https://cdn.example.test/sig.png","edges":{"image":{"id":"i9","width":640}}})"));
  // Must hold before the next call, which gives null for an upload without an image edge.
  ASSERT_NE(upload->edges.image, nullptr);

  const auto signature = schemas::signatureImageFromUpload(upload);
  ASSERT_NE(signature, nullptr);
  // Only the id comes over from the uploaded image. Its width of 640 is not copied, so the
  // signature starts at 0.
  EXPECT_EQ(signature->id, "i9");
  EXPECT_EQ(signature->width, 0);
  EXPECT_EQ(signature->height, 0);
  EXPECT_EQ(signature->format, "");
  EXPECT_EQ(signature->filePath, "");
  EXPECT_EQ(signature->blurHash, std::nullopt);
  EXPECT_EQ(signature->createdAt.micros, kNow);
  EXPECT_EQ(signature->updatedAt.micros, kNow);
  // Compares pointers: the signature holds the very same File, not an equal copy. The in-place
  // change further down relies on this.
  EXPECT_EQ(signature->edges.file, upload);
  // An edge list can be absent or empty, and these are different states. Here it is present with
  // no items, so it is written as [] rather than null.
  ASSERT_TRUE(signature->edges.students.has_value());
  EXPECT_TRUE(signature->edges.students->empty());
  EXPECT_TRUE(signature->edges.comments.has_value());
  EXPECT_EQ(signature->edges.questionCatalog, nullptr);

  const bj::object written = signature->toJson();
  EXPECT_EQ(written.at("created_at").as_string(), "2024-05-01T10:00:00.123456Z");
  EXPECT_EQ(written.at("edges").at("file").at("cdn_path").as_string(), "https://cdn.example.test/sig.png");
  EXPECT_TRUE(written.at("edges").at("students").as_array().empty());

  // A shared file changed in place is seen by every holder.
  upload->cdnPath = "https://cdn.example.test/new.png";
  // Serialized again because the earlier JSON is a snapshot that still holds the old path.
  EXPECT_EQ(signature->toJson().at("edges").at("file").at("cdn_path").as_string(), "https://cdn.example.test/new.png");
}

TEST(CommunicationImages, UploadWithoutAnImageGivesNoSignature) {
  const auto upload = schemas::File::fromJson(object(R"({"id":"f1","edges":{"image":null}})"));
  EXPECT_EQ(schemas::signatureImageFromUpload(upload), nullptr);
  EXPECT_EQ(schemas::signatureImageFromUpload(nullptr), nullptr);
}

// The nine keys match the nine members checked on the signature above: id, two sizes, format,
// path, hash, two dates and edges. An unset file edge is written as null, not left out.
TEST_F(CommunicationClock, ImageWithEveryFieldDefaultedWritesNineKeys) {
  const schemas::Image image;
  const bj::object written = image.toJson();
  EXPECT_EQ(written.size(), 9u);
  EXPECT_EQ(written.at("updated_at").as_string(), "2024-05-01T10:00:00.123456Z");
  EXPECT_TRUE(written.at("edges").at("file").is_null());
}

TEST(CommunicationComments, EmptyCommentWritesEveryOwnerAndEdgeAsNull) {
  const auto comment = schemas::Comment::fromJson(bj::object());
  const bj::object written = comment->toJson();
  // 56 keys are the 53 nulls counted below plus id, text and edges, which are not null.
  ASSERT_EQ(written.size(), 56u);
  std::size_t nulls = 0;
  // is_null adds 1 or 0 for each key.
  for (const auto& [key, value] : written) nulls += value.is_null();
  EXPECT_EQ(nulls, 53u);  // 51 owners and the two dates
  EXPECT_EQ(written.at("id").as_string(), "");
  EXPECT_EQ(written.at("text").as_string(), "");
  const auto& edges = written.at("edges").as_object();
  ASSERT_EQ(edges.size(), 53u);
  for (const auto& [key, value] : edges) EXPECT_TRUE(value.is_null()) << key;
  // Boost.JSON objects keep insertion order, so the first and last keys pin the ends of the
  // written order.
  EXPECT_EQ(edges.begin()->key(), "created_by");
  EXPECT_EQ((edges.end() - 1)->key(), "video");
}

TEST(CommunicationComments, StudentEdgeIsReachableWithoutTheType) {
  const auto comment = schemas::Comment::fromJson(
      object(R"({"id":"c1","student_id":"s1","edges":{"student":{"id":"s1"}}})"));
  const records::Ref ref(comment);
  EXPECT_EQ(ref.id(), bj::value("c1"));
  // The edge is looked up by its wire key and comes back as another Ref, which carries the type of
  // the record found.
  const records::Ref student = ref.edges().edge("student");
  ASSERT_TRUE(student);
  EXPECT_STREQ(student.type()->name, "Student");
  EXPECT_EQ(student.id(), bj::value("s1"));
  // A known edge with no record behind it gives a Ref that tests false.
  EXPECT_FALSE(ref.edges().edge("employee"));

  // An owner id alone does not create the edge: student_id is kept as "s1" while the student
  // pointer stays null.
  const auto unlinked = schemas::Comment::fromJson(object(R"({"student_id":"s1"})"));
  EXPECT_EQ(unlinked->studentID, "s1");
  EXPECT_EQ(unlinked->edges.student, nullptr);
}

TEST(CommunicationRecords, UntypedAccessAnswersIdAndEdges) {
  const auto status = schemas::MessageReadStatus::fromJson(object(R"({"id":12})"));
  // A numeric id stays a number and is not turned into text.
  EXPECT_EQ(records::Ref(status).id(), bj::value(12));
  EXPECT_TRUE(records::Ref(status).edges());
  const auto log = schemas::MailLog::fromJson(object(R"({"id":"l1"})"));
  // A type without edges gives an empty Ref, yet the record can still be written.
  EXPECT_FALSE(records::Ref(log).edges());
  EXPECT_EQ(records::Ref(log).toJson().size(), 5u);
}

TEST(CommunicationRecords, ParseListKeepsOrderAndFailsOnANullItem) {
  const auto list = schemas::Notification::parseList(records::parseJson(R"([{"id":"b"},{"id":"a"}])").as_array());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->id, "b");
  EXPECT_EQ(list[1]->id, "a");
  // One null item fails the whole list; it is neither skipped nor kept as a null pointer.
  EXPECT_THROW(schemas::Notification::parseList(records::parseJson(R"([{"id":"b"},null])").as_array()), records::CastError);
}

TEST(CommunicationRecords, NotificationDataKeepsTheOrderItWasSent) {
  const auto n = schemas::Notification::fromJson(object(R"({"data":{"z":"1","a":"2"}})"));
  ASSERT_EQ(n->data.size(), 2u);
  // "z" is sent before "a", so a container sorted by key would fail here.
  EXPECT_EQ(n->data.begin()->first, "z");
  ASSERT_NE(n->data.find("a"), nullptr);
  EXPECT_EQ(*n->data.find("a"), "2");
}

TEST(CommunicationSecrets, SecretsTravelOnTheWireButNeverInLogText) {
  struct Case {
    const char* type;
    const char* json;
    const char* secret;
  };
  const Case cases[] = {
      {"MailAccount", R"({"username":"office","password":"pw-secret-1"})", "pw-secret-1"},
      {"ExamComputer", R"({"name":"PC 1","admin_password":"adm-secret-2"})", "adm-secret-2"},
      {"ExamComputer", R"({"name":"PC 1","connection_code":"code-secret-3"})", "code-secret-3"},
      {"ExamComputerAuth", R"({"id":"a1","token":"tok-secret-4"})", "tok-secret-4"},
      {"FcmToken", R"({"id":"t1","token":"tok-secret-5"})", "tok-secret-5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const records::Reader* reader = nullptr;
    // Kind is tested first, so the type name is read only for object readers.
    for (const auto& [type, r] : records::schemaTypes().entries())
      if (r.kind == records::Reader::Kind::Object && std::string_view(r.type->name) == c.type) reader = &r;
    // Stops the whole test, including the remaining cases, before a null reader is dereferenced.
    ASSERT_NE(reader, nullptr);
    const auto record = records::readRecord(*reader->type, object(c.json));
    // Shows that the secret was read and kept, so its absence from the log text comes from
    // redaction and not from a lost field.
    EXPECT_NE(records::writeJson(records::writeRecord(*reader->type, record.get())).find(c.secret), std::string::npos);
    const std::string log = records::logText(*reader->type, record.get());
    EXPECT_EQ(log.find(c.secret), std::string::npos) << log;
    // Guards against an empty log text passing the check above. The key is expected even in cases
    // whose JSON has no id.
    EXPECT_NE(log.find("\"id\""), std::string::npos) << log;
  }
  // Nested records are redacted too.
  const auto school = schemas::Mail::fromJson(object(R"({"edges":{"mail_account":{"password":"pw-secret-6"}}})"));
  // The password sits one edge below the Mail being logged, so redaction has to follow the type of
  // each nested record.
  EXPECT_EQ(records::logText(records::typeOf<schemas::Mail>(), school.get()).find("pw-secret-6"), std::string::npos);
}

}  // namespace
