/*
 * Turns text from outside into typed requests. A link is reduced to a path, the path is tested
 * against hand-written patterns, and the first match yields question numbers with two display
 * flags; those numbers then select catalogue positions in the order of the link. The quick action
 * half ranks what a user is offered from a set of flags and carries a chosen action through a
 * stream until it is consumed. The link functions keep no state between calls, while the stream
 * holds the pending action.
 */
#include "screens/app_links/app_links.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <set>

#include "intl/intl_localizations.h"
#include "ui/log/logger.h"

namespace app_links {

namespace {

const ui::Logger kAppLinksLog("app_links");

// Indexed by the numeric value of AppQuickAction, so the rows must stay in the order of the
// enumerators: practice is 0, employeeAppointments is 6. A new enumerator needs its row at the
// same place.
constexpr std::array<QuickActionInfo, 7> kActions{{
    {"action_practice", "ic_qa_practice", "Fragen üben", "Für dein Lernziel"},
    {"action_learn", "ic_qa_learn", "Lernen", nullptr},
    {"action_book", "ic_qa_book", "Fahrstunde buchen", nullptr},
    {"action_messages", "ic_qa_messages", "Nachrichten", nullptr},
    {"action_logbook_entry", "ic_qa_logbook", "Fahrt eintragen", nullptr},
    {"action_exam", "ic_qa_exam", "Prüfung simulieren", nullptr},
    {"action_appointments", "ic_qa_appointments", "Termine", nullptr},
}};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string sanitizeUriPath(const std::string& link, const std::string& makerAddress) {
  std::string rest = link;
  if (rest.starts_with("tavik://")) rest = rest.substr(8);
  else if (!makerAddress.empty() && rest.starts_with(makerAddress)) rest = rest.substr(makerAddress.size());
  // Decoding comes before trimming, so an encoded blank or slash at the end is stripped too. GLib
  // returns null for a malformed escape; otherwise the buffer belongs to this function and is
  // freed after the copy.
  if (char* decoded = g_uri_unescape_string(rest.c_str(), nullptr)) {
    rest = decoded;
    g_free(decoded);
  }
  std::size_t begin = 0, end = rest.size();
  while (begin < end && isBlank(rest[begin])) ++begin;
  while (end > begin && isBlank(rest[end - 1])) --end;
  rest = rest.substr(begin, end - begin);
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  // A link with nothing behind its prefix ends up as "/", which the question patterns reject.
  if (!rest.starts_with("/")) rest = "/" + rest;
  return rest;
}

// An empty maker address has to be ruled out first, because each argument would begin with it.
std::optional<std::string> linkAmongArguments(const std::vector<std::string>& arguments, const std::string& makerAddress) {
  for (const auto& argument : arguments)
    if (argument.starts_with("tavik://") || (!makerAddress.empty() && argument.starts_with(makerAddress))) return argument;
  return std::nullopt;
}

// Eats the path from the front, so the time grows with its length and nothing recurses. For
// "/fragen/12,7/ohneZusatz" the slash and the word go first, then the four characters "12,7", and
// "/ohneZusatz" must equal one of the endings.
bool matchesQuestionPath(std::string_view path, std::initializer_list<std::string_view> endings) {
  if (!path.starts_with('/')) return false;
  path.remove_prefix(1);
  // "questions" before "question" and "fragen" before "frage": each word must be followed by "/".
  bool word = false;
  for (std::string_view candidate : {"questions/", "question/", "fragen/", "frage/"}) {
    if (path.starts_with(candidate)) {
      path.remove_prefix(candidate.size());
      word = true;
      break;
    }
  }
  if (!word) return false;
  std::size_t digits = 0;
  while (digits < path.size() && ((path[digits] >= '0' && path[digits] <= '9') || path[digits] == ',')) ++digits;
  if (digits == 0) return false;
  path.remove_prefix(digits);
  for (std::string_view ending : endings)
    if (path == ending) return true;
  return false;
}

// The three patterns differ in their endings, so a path fits one of them at most. The bare form
// asks for reordering, "/ohneZusatz" for neither flag, "/richtigeAntworten" for the correct
// answers.
std::optional<QuestionLink> parseQuestionLink(const std::string& link, const std::string& makerAddress) {
  RouteHandler<QuestionLink> handler;
  auto numbers = [](const std::vector<std::string>& segments) {
    std::vector<std::string> out;
    if (segments.size() < 2) return out;
    std::string piece;
    // Segment 0 is the word, segment 1 the number list. The added comma flushes the last number:
    // "12,7" is read as "12,7," and gives "12" and "7". A doubled comma gives an empty entry.
    for (char c : segments[1] + ",") {
      if (c == ',') {
        out.push_back(piece);
        piece.clear();
      } else {
        piece += c;
      }
    }
    return out;
  };
  handler.registerRoute(
      [](std::string_view path) {
        return matchesQuestionPath(path, {"", "/"});
      },
      [numbers](const auto& segments) {
        return std::optional<QuestionLink>(QuestionLink{numbers(segments), true, false});
      });
  handler.registerRoute(
      [](std::string_view path) {
        return matchesQuestionPath(path, {"/ohneZusatz", "/withoutAddition"});
      },
      [numbers](const auto& segments) {
        return std::optional<QuestionLink>(QuestionLink{numbers(segments), false, false});
      });
  handler.registerRoute([](std::string_view path) { return matchesQuestionPath(path, {"/richtigeAntworten"}); },
                        [numbers](const auto& segments) {
                          return std::optional<QuestionLink>(QuestionLink{numbers(segments), false, true});
                        });
  return handler.handleRoute(sanitizeUriPath(link, makerAddress));
}

// With catalogue {7, 12, 30} and link {12, 7, 12} the pairs are (1,0) and (0,1); sorted by link
// position they return {1, 0}. The break keeps the first place of a repeated number.
std::vector<std::size_t> selectLinkedQuestions(const std::vector<std::string>& catalogueNumbers,
                                               const std::vector<std::string>& linkNumbers) {
  std::vector<std::pair<std::size_t, std::size_t>> found;  // (position in link, position in catalogue)
  for (std::size_t i = 0; i < catalogueNumbers.size(); ++i) {
    for (std::size_t j = 0; j < linkNumbers.size(); ++j) {
      if (catalogueNumbers[i] == linkNumbers[j]) {
        found.push_back({j, i});
        break;
      }
    }
  }
  kAppLinksLog.debug("Filtered questions amount: " + std::to_string(found.size()));
  std::stable_sort(found.begin(), found.end(), [](auto a, auto b) { return a.first < b.first; });
  std::vector<std::size_t> out;
  for (auto [link, catalogue] : found) out.push_back(catalogue);
  return out;
}

const QuickActionInfo& infoOf(AppQuickAction action) { return kActions[static_cast<std::size_t>(action)]; }

std::optional<AppQuickAction> quickActionFromType(const std::string& type) {
  for (std::size_t i = 0; i < kActions.size(); ++i)
    if (type == kActions[i].type) return static_cast<AppQuickAction>(i);
  return std::nullopt;
}

// The order of the pushes is the priority, since the cut to four drops from the back. An employee
// with exam models, booking, messages and logbook but no partner learning collects six and keeps
// appointments, practice, book and messages.
std::vector<AppQuickAction> availableQuickActions(const QuickActionInputs& in) {
  const bool practice = in.activeExamModels && !in.partnerLearning;
  std::vector<AppQuickAction> out;
  if (in.employee) out.push_back(AppQuickAction::employeeAppointments);
  if (practice) out.push_back(AppQuickAction::practice);
  if (in.partnerLearning) out.push_back(AppQuickAction::learnExternal);
  if (in.drivingSchoolTab && in.lessonBooking) out.push_back(AppQuickAction::book);
  if (in.drivingSchoolTab && in.messagesTab) out.push_back(AppQuickAction::messages);
  if (in.logbook && !in.partnerLearning) out.push_back(AppQuickAction::logbookEntry);
  if (practice) out.push_back(AppQuickAction::exam);
  if (out.size() > 4) out.resize(4);
  return out;
}

// The translated title is part of the text, so another translation changes the key even when the
// actions stay the same.
std::string shortcutKey(const std::vector<AppQuickAction>& actions) {
  std::string out;
  for (auto action : actions) {
    if (!out.empty()) out += ",";
    out += std::string(infoOf(action).type) + ":" +
           intl::IntlLocalizations::i18n(intl::IntlText(std::string_view(infoOf(action).title)));
  }
  return out;
}

void FrameQuickActions::deliver(std::string type) { _stream.add(std::move(type)); }

async::Subscription FrameQuickActions::listen(std::function<void(const std::string&)> listener) {
  return _stream.listen([listener = std::move(listener)](const std::optional<std::string>& value) {
    if (value && !value->empty()) listener(*value);
  });
}

// Replaces the remembered value, so a listener that joins later is not handed an action already
// carried out. Current listeners are not called, as the wrapper in listen drops the empty
// optional.
void FrameQuickActions::consume() { _stream.add(std::nullopt); }

}  // namespace app_links
