// The one place the program meets push messaging. Messaging is off on this desktop: no push
// message arrives, no badge is set and no system notification shows; what stays is the push
// token registered with the server and the shape of a parsed message.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/subscription.h"
#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}

namespace notifications {

enum class ParsedRemoteMessageTopic {
  learnReminder,
  chat,
  chatReadStatus,
  updateNotification,
  deleteNotification,
  presentationVote
};

// The topic's text in the server's notifications ("learn_reminder", …).
std::string toCustomString(ParsedRemoteMessageTopic topic);
// "ParsedRemoteMessageTopic." followed by the value's name.
std::string toString(ParsedRemoteMessageTopic topic);

struct ParsedRemoteMessage {
  ParsedRemoteMessageTopic type = ParsedRemoteMessageTopic::learnReminder;
  std::optional<std::string> sender;
  std::optional<std::string> receiver;
  std::optional<std::string> messageObject;
  std::optional<std::string> round;
  // For a chat message: "sender_unique_identifier" of the payload when it is the text of a whole number.
  std::optional<long long> vestragonMessageID() const;
};

// "rtdb_" + machine id (or "unknown") + "_" + student id.
std::string pushToken(const std::optional<std::string>& machineId, const std::string& studentId);

class NotificationsService {
 public:
  static void init() {}
  // The push token of the student the provider holds at the call, or none without one.
  static async::Task<std::optional<std::string>> getFirebaseToken(provider::ApiProvider& provider);
  // The Linux machine id; none (logged) when it cannot be read.
  static async::Task<std::optional<std::string>> getDeviceId();
  // Where the machine id is read (tests point it elsewhere).
  static void setMachineIdPath(std::string path);
  using Handler = std::function<void(const ParsedRemoteMessage&)>;
  // The handler gets the messages of the listed topics: those that arrive while the program is
  // in front, and those through which the student opened it. Nothing delivers any here.
  static async::Subscription listenOnMessage(std::vector<ParsedRemoteMessageTopic> topics, Handler handler);
  static async::Subscription listenOnMessageOpenedApp(std::vector<ParsedRemoteMessageTopic> topics, Handler handler);
  // Where a push service would hand its messages in: every listener of the message's topic gets
  // it, in the order they subscribed. Only tests stand in for that service on this desktop.
  static void deliverMessage(const ParsedRemoteMessage& message);
  static void deliverMessageOpenedApp(const ParsedRemoteMessage& message);
};

}  // namespace notifications
