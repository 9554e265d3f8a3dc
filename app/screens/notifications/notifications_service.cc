/*
 * Names the message topics, reads the number of a chat message from its payload, and builds the
 * token for this machine and student. getFirebaseToken takes the student from the provider, awaits
 * getDeviceId and joins both through pushToken. The machine id comes from a file whose path is one
 * setting for the whole process.
 */
#include "screens/notifications/notifications_service.h"

#include <boost/json.hpp>
#include <glib.h>

#include <array>

#include "platform/json/json.h"
#include "provider/api/api_provider.h"
#include "ui/log/logger.h"

namespace notifications {

namespace {

const ui::Logger kLog("notifications");

struct TopicNames {
  const char* name;
  const char* wire;
};
// Indexed by the numeric value of ParsedRemoteMessageTopic without a check, so the rows must keep
// the enum's order and a new topic needs its row and a larger count.
constexpr std::array<TopicNames, 6> kTopics{{{"learnReminder", "learn_reminder"},
                                             {"chat", "chat"},
                                             {"chatReadStatus", "chat_read_status"},
                                             {"updateNotification", "update_notification"},
                                             {"deleteNotification", "delete_notification"},
                                             {"presentationVote", "presentation_vote"}}};

std::string& machineIdPath() {
  static std::string path = "/etc/machine-id";
  return path;
}

}  // namespace

std::string toCustomString(ParsedRemoteMessageTopic topic) { return kTopics[static_cast<std::size_t>(topic)].wire; }
std::string toString(ParsedRemoteMessageTopic topic) {
  return std::string("ParsedRemoteMessageTopic.") + kTopics[static_cast<std::size_t>(topic)].name;
}

// Yields a number only for a chat message whose payload is a JSON object with the id as a string:
// "42" gives 42, while a bare JSON number gives none.
std::optional<long long> ParsedRemoteMessage::vestragonMessageID() const {
  if (type != ParsedRemoteMessageTopic::chat || !messageObject) return std::nullopt;
  boost::json::value value;
  try {
    value = json::parse(*messageObject);
  } catch (const json::ParseError&) {
    return std::nullopt;
  }
  if (!value.is_object()) return std::nullopt;
  auto* id = value.as_object().if_contains("sender_unique_identifier");
  if (!id || !id->is_string()) return std::nullopt;
  const std::string text(id->as_string());
  try {
    std::size_t used = 0;
    long long number = std::stoll(text, &used);
    // stoll stops at the first character that does not fit: "42abc" yields 42 with 2 of 5
    // characters used and is refused here.
    if (used != text.size()) return std::nullopt;
    return number;
  } catch (...) {
    // Reached for text without digits and for numbers beyond long long.
    return std::nullopt;
  }
}

// Machine "ab12" and student "7" give "rtdb_ab12_7"; without a machine id it is "rtdb_unknown_7".
std::string pushToken(const std::optional<std::string>& machineId, const std::string& studentId) {
  return "rtdb_" + machineId.value_or("unknown") + "_" + studentId;
}

void NotificationsService::setMachineIdPath(std::string path) { machineIdPath() = std::move(path); }

async::Task<std::optional<std::string>> NotificationsService::getDeviceId() {
  gchar* contents = nullptr;
  GError* error = nullptr;
  if (!g_file_get_contents(machineIdPath().c_str(), &contents, nullptr, &error)) {
    kLog.debug(std::string("Reading the machine id failed: ") + (error ? error->message : ""));
    if (error) g_error_free(error);
    co_return std::nullopt;
  }
  // g_strstrip trims in place and returns the same pointer, so contents is still the one to free.
  // Without the trim, the file's closing newline would end up in the token.
  std::string id = g_strstrip(contents);
  g_free(contents);
  if (id.empty()) co_return std::nullopt;
  co_return id;
}

async::Task<std::optional<std::string>> NotificationsService::getFirebaseToken(provider::ApiProvider& provider) {
  std::optional<std::string> studentId;
  // Copied before the await, so a change of student in the meantime cannot alter the token.
  if (provider.student) studentId = provider.student->id;
  auto machineId = co_await getDeviceId();
  if (!studentId) co_return std::nullopt;
  co_return pushToken(machineId, *studentId);
}

async::Subscription NotificationsService::listenOnMessage(std::vector<ParsedRemoteMessageTopic>, Handler) {
  return async::Subscription([] {});
}

async::Subscription NotificationsService::listenOnMessageOpenedApp(std::vector<ParsedRemoteMessageTopic>, Handler) {
  return async::Subscription([] {});
}

}  // namespace notifications
