/*
 * Keeps two separate registries of listeners, one for messages that arrive and one for messages
 * through which the program was opened, and hands a delivered message to the listeners whose
 * topics include its type. Subscribing adds an entry, and the returned subscription carries the
 * function that removes it again. The registries and the number counter are shared static state
 * without a lock, so subscribing, cancelling and delivering belong on one thread. Apart from that,
 * the push token is built from the student's id and the machine id read from a file.
 */
#include "utils/notifications/notifications_service.h"

#include <boost/json.hpp>
#include <glib.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "platform/json/json.h"
#include "provider/api/api_provider.h"
#include "ui/log/logger.h"

namespace notifications {

namespace {

const ui::Logger kNotificationsServiceLog("notifications");

struct TopicNames {
  const char* name;
  const char* wire;
};
// Indexed by the enum's numeric value, so the rows must stay in the order of
// ParsedRemoteMessageTopic: chatReadStatus is 2 and finds "chat_read_status" in the third row. A
// new topic needs its row at the same position.
constexpr std::array<TopicNames, 6> kTopics{{{"learnReminder", "learn_reminder"},
                                             {"chat", "chat"},
                                             {"chatReadStatus", "chat_read_status"},
                                             {"updateNotification", "update_notification"},
                                             {"deleteNotification", "delete_notification"},
                                             {"presentationVote", "presentation_vote"}}};

// The listeners of one kind of message, by subscription number.
struct Listener {
  std::vector<ParsedRemoteMessageTopic> topics;
  NotificationsService::Handler handler;
};
using Listeners = std::map<int, std::shared_ptr<Listener>>;

Listeners& foregroundListeners() {
  static Listeners listeners;
  return listeners;
}
Listeners& openedAppListeners() {
  static Listeners listeners;
  return listeners;
}

// The rising number is the map's key, so walking the map visits listeners in the order they
// subscribed. Without a handler nothing is stored, and cancelling such a subscription erases
// nothing. The captured registry is a static, so the reference stays valid after this function
// returns.
async::Subscription listen(Listeners& listeners, std::vector<ParsedRemoteMessageTopic> topics,
                           NotificationsService::Handler handler) {
  static int next = 0;
  const int id = next++;
  if (handler) listeners[id] = std::make_shared<Listener>(Listener{std::move(topics), std::move(handler)});
  return async::Subscription([&listeners, id] { listeners.erase(id); });
}

void deliver(Listeners& listeners, const ParsedRemoteMessage& message) {
  // A handler may cancel its own or another subscription, or subscribe anew: a listener gone
  // meanwhile gets nothing, one added meanwhile waits for the next message.
  std::vector<std::pair<int, std::weak_ptr<Listener>>> now;
  // Handlers run over this copy because changing the map inside the loop could invalidate its
  // iterator. The weak pointers keep no cancelled listener alive.
  for (const auto& [id, listener] : listeners) now.emplace_back(id, listener);
  for (const auto& [id, weak] : now) {
    // Holds the listener for the length of its call, even if its handler erases its own entry. The
    // number is checked as well, because a nested delivery can meet a cancelled listener that the
    // outer delivery still holds.
    auto listener = weak.lock();
    if (!listener || !listeners.contains(id)) continue;
    if (std::find(listener->topics.begin(), listener->topics.end(), message.type) == listener->topics.end()) continue;
    listener->handler(message);
  }
}

std::string& machineIdPath() {
  static std::string path = "/etc/machine-id";
  return path;
}

}  // namespace

std::string toCustomString(ParsedRemoteMessageTopic topic) { return kTopics[static_cast<std::size_t>(topic)].wire; }
std::string toString(ParsedRemoteMessageTopic topic) {
  return std::string("ParsedRemoteMessageTopic.") + kTopics[static_cast<std::size_t>(topic)].name;
}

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
    // stoll stops at the first character that does not fit, so the count of used characters must
    // cover the whole text: "42" gives 42, while "42a" uses 2 of 3 characters and gives none.
    std::size_t used = 0;
    long long number = std::stoll(text, &used);
    if (used != text.size()) return std::nullopt;
    return number;
  } catch (...) {
    // stoll throws for a text without a number and for one too large for long long.
    return std::nullopt;
  }
}

std::string pushToken(const std::optional<std::string>& machineId, const std::string& studentId) {
  return "rtdb_" + machineId.value_or("unknown") + "_" + studentId;
}

void NotificationsService::setMachineIdPath(std::string path) { machineIdPath() = std::move(path); }

async::Task<std::optional<std::string>> NotificationsService::getDeviceId() {
  gchar* contents = nullptr;
  GError* error = nullptr;
  if (!g_file_get_contents(machineIdPath().c_str(), &contents, nullptr, &error)) {
    kNotificationsServiceLog.debug(std::string("Reading the machine id failed: ") + (error ? error->message : ""));
    if (error) g_error_free(error);
    co_return std::nullopt;
  }
  // g_strstrip trims in place and returns the same pointer, so the text is copied before the
  // buffer is freed. A file of blanks only counts as no id.
  std::string id = g_strstrip(contents);
  g_free(contents);
  if (id.empty()) co_return std::nullopt;
  co_return id;
}

async::Task<std::optional<std::string>> NotificationsService::getFirebaseToken(provider::ApiProvider& provider) {
  std::optional<std::string> studentId;
  // Copied before the wait, so a change of student in the provider meanwhile does not alter the
  // token.
  if (provider.student) studentId = provider.student->id;
  auto machineId = co_await getDeviceId();
  if (!studentId) co_return std::nullopt;
  co_return pushToken(machineId, *studentId);
}

async::Subscription NotificationsService::listenOnMessage(std::vector<ParsedRemoteMessageTopic> topics, Handler handler) {
  return listen(foregroundListeners(), std::move(topics), std::move(handler));
}

async::Subscription NotificationsService::listenOnMessageOpenedApp(std::vector<ParsedRemoteMessageTopic> topics,
                                                                   Handler handler) {
  return listen(openedAppListeners(), std::move(topics), std::move(handler));
}

void NotificationsService::deliverMessage(const ParsedRemoteMessage& message) { deliver(foregroundListeners(), message); }

void NotificationsService::deliverMessageOpenedApp(const ParsedRemoteMessage& message) {
  deliver(openedAppListeners(), message);
}

}  // namespace notifications
