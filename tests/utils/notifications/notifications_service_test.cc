// The push glue on a desktop without push messaging: the token, the topics, the chat id and the
// hand-over of a message to its listeners.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/async/task.h"
#include "provider/api/api_provider.h"
#include "utils/notifications/notifications_service.h"

namespace {

using namespace notifications;

// The token is built as rtdb_, the machine id and the student id, joined by underscores. The file
// ends in a newline that must not reach the token. Without a student there is no token at all,
// even though the machine id is readable.
TEST(NotificationsService, thePushTokenJoinsMachineAndStudentAndNeedsAStudent) {
  // The process id in the name keeps test processes that run side by side from overwriting each
  // other's file.
  const auto path = std::filesystem::temp_directory_path() / ("machine-id-" + std::to_string(getpid()));
  { std::ofstream(path) << "0123456789abcdef0123456789abcdef\n"; }
  NotificationsService::setMachineIdPath(path.string());
  provider::ApiProvider provider;
  EXPECT_EQ(async::runUntilDone(NotificationsService::getFirebaseToken(provider)), std::nullopt);
  provider.student = std::make_shared<models::V2Student>();
  provider.student->id = "stu-7";
  EXPECT_EQ(async::runUntilDone(NotificationsService::getFirebaseToken(provider)),
            std::optional<std::string>("rtdb_0123456789abcdef0123456789abcdef_stu-7"));
  // With the file gone the next token says unknown in place of the id, which also shows that the
  // id read before is not remembered between calls.
  std::filesystem::remove(path);
  EXPECT_EQ(async::runUntilDone(NotificationsService::getFirebaseToken(provider)),
            std::optional<std::string>("rtdb_unknown_stu-7"));
}

TEST(NotificationsService, topicsCarryTheirWireTexts) {
  EXPECT_EQ(toCustomString(ParsedRemoteMessageTopic::learnReminder), "learn_reminder");
  EXPECT_EQ(toCustomString(ParsedRemoteMessageTopic::chatReadStatus), "chat_read_status");
  EXPECT_EQ(toCustomString(ParsedRemoteMessageTopic::presentationVote), "presentation_vote");
  EXPECT_EQ(toString(ParsedRemoteMessageTopic::deleteNotification), "ParsedRemoteMessageTopic.deleteNotification");
}

// Each row changes one thing against the first, which is the only one with an id: a JSON number
// instead of text, text with a trailing letter, a body that does not parse, no body, and another
// topic with a valid body.
TEST(NotificationsService, onlyAChatWhoseSenderIsTheTextOfAWholeNumberHasAnId) {
  const struct {
    ParsedRemoteMessageTopic type;
    std::optional<std::string> object;
    std::optional<long long> id;
  } cases[] = {
      {ParsedRemoteMessageTopic::chat, R"({"sender_unique_identifier": "4711"})", 4711},
      {ParsedRemoteMessageTopic::chat, R"({"sender_unique_identifier": 4711})", std::nullopt},
      {ParsedRemoteMessageTopic::chat, R"({"sender_unique_identifier": "47a"})", std::nullopt},
      {ParsedRemoteMessageTopic::chat, "not json", std::nullopt},
      {ParsedRemoteMessageTopic::chat, std::nullopt, std::nullopt},
      {ParsedRemoteMessageTopic::learnReminder, R"({"sender_unique_identifier": "4711"})", std::nullopt},
  };
  for (const auto& c : cases) {
    ParsedRemoteMessage message;
    message.type = c.type;
    message.messageObject = c.object;
    EXPECT_EQ(message.vestragonMessageID(), c.id) << c.object.value_or("(none)");
  }
}

}  // namespace

// What a push service hands in reaches the listeners of the message's topic and kind only, in
// the order they subscribed; a cancelled listener, also one cancelled by an earlier handler of
// the same message, gets nothing.
TEST(NotificationsService, aDeliveredMessageReachesTheListenersOfItsTopicAndKind) {
  std::vector<std::string> got;
  auto note = [&got](std::string who) {
    return [&got, who](const ParsedRemoteMessage& m) { got.push_back(who + ":" + m.round.value_or("-")); };
  };
  using T = ParsedRemoteMessageTopic;
  auto votes = NotificationsService::listenOnMessage({T::presentationVote}, note("votes"));
  auto chats = NotificationsService::listenOnMessage({T::chat, T::chatReadStatus}, note("chats"));
  auto opened = NotificationsService::listenOnMessageOpenedApp({T::presentationVote}, note("opened"));
  // Declared before the canceller because that handler captures it by reference, but filled after
  // it, so that its listener comes later in the order and is still waiting when the canceller
  // runs.
  async::Subscription later;
  auto canceller = NotificationsService::listenOnMessage({T::presentationVote}, [&](const ParsedRemoteMessage&) {
    got.push_back("canceller");
    later.cancel();
  });
  later = NotificationsService::listenOnMessage({T::presentationVote}, note("later"));
  // An empty topic list matches nothing; it does not mean all topics.
  auto none = NotificationsService::listenOnMessage({}, note("none"));

  ParsedRemoteMessage vote;
  vote.type = T::presentationVote;
  vote.round = "r-1";
  NotificationsService::deliverMessage(vote);
  // The handler named later is missing because it was cancelled during this very delivery; chats
  // waits for other topics and opened for the other kind of event.
  EXPECT_EQ(got, (std::vector<std::string>{"votes:r-1", "canceller"}));

  got.clear();
  ParsedRemoteMessage read;
  read.type = T::chatReadStatus;
  NotificationsService::deliverMessage(read);
  NotificationsService::deliverMessageOpenedApp(vote);
  // This message has no round, so note writes a dash. The vote delivered as opened reaches only
  // the opened listener, although votes has the same topic.
  EXPECT_EQ(got, (std::vector<std::string>{"chats:-", "opened:r-1"}));

  got.clear();
  votes.cancel();
  canceller.cancel();
  NotificationsService::deliverMessage(vote);
  EXPECT_TRUE(got.empty());
}
