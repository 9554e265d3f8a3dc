// Two small entry points into the signed-in program: question links ("tavik://fragen/12,7") and
// the launcher's quick actions. The launcher offers no shortcuts on this desktop and nothing
// reports a chosen one; links are handled as the platform's app-link facility delivers them.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/broadcast_stream.h"
#include "platform/async/subscription.h"

namespace app_links {

// The link's path: without "tavik://" or the maker's web address, percent-decoded (undecoded
// when an escape is malformed), trimmed, without trailing "/", with a leading "/".
std::string sanitizeUriPath(const std::string& link, const std::string& makerAddress);

// The link among the arguments the program was started with: the first that begins with
// "tavik://" or with the maker's web address; none when no argument does.
std::optional<std::string> linkAmongArguments(const std::vector<std::string>& arguments, const std::string& makerAddress);

// What a question link opens: the question numbers in the link's order, whether the learning
// state orders them, and whether the correct answers show.
struct QuestionLink {
  std::vector<std::string> numbers;
  bool reorder = false;
  bool correctPreview = false;
  bool operator==(const QuestionLink&) const = default;
};

// Patterns in registration order; the first that matches the path wins. A pattern is a test of
// the whole path written by hand: links are outside text, and a backtracking matcher recurses
// once per character, so a long link would end the program.
template <typename Screen>
class RouteHandler {
 public:
  using Pattern = std::function<bool(std::string_view path)>;
  using Builder = std::function<std::optional<Screen>(const std::vector<std::string>& segments)>;
  void registerRoute(Pattern pattern, Builder builder) { _routes.push_back({std::move(pattern), std::move(builder)}); }
  std::optional<Screen> handleRoute(const std::string& path) const {
    for (const auto& route : _routes) {
      if (!route.pattern(path)) continue;
      std::vector<std::string> segments;
      std::string piece;
      for (char c : path) {
        if (c == '/') {
          if (!piece.empty()) segments.push_back(piece);
          piece.clear();
        } else {
          piece += c;
        }
      }
      if (!piece.empty()) segments.push_back(piece);
      return route.builder(segments);
    }
    return std::nullopt;
  }

 private:
  struct Entry {
    Pattern pattern;
    Builder builder;
  };
  std::vector<Entry> _routes;
};

// "/" + one of "question", "frage", "fragen", "questions" + "/" + digits and commas (at least one)
// + one of `endings`, case-sensitive, the whole path.
bool matchesQuestionPath(std::string_view path, std::initializer_list<std::string_view> endings);

// The three question patterns; none for a link that matches none.
std::optional<QuestionLink> parseQuestionLink(const std::string& link, const std::string& makerAddress);

// The positions of the catalogue questions the link names (by their number in decimal), in the
// order of the link; a number given twice or without a question adds nothing.
std::vector<std::size_t> selectLinkedQuestions(const std::vector<std::string>& catalogueNumbers,
                                               const std::vector<std::string>& linkNumbers);

enum class AppQuickAction { practice, learnExternal, book, messages, logbookEntry, exam, employeeAppointments };

struct QuickActionInfo {
  const char* type;
  const char* icon;
  const char* title;     // German, looked up when shown
  const char* subtitle;  // or null
};
const QuickActionInfo& infoOf(AppQuickAction action);
std::optional<AppQuickAction> quickActionFromType(const std::string& type);

struct QuickActionInputs {
  bool partnerLearning = false;
  bool activeExamModels = false;
  bool drivingSchoolTab = false;
  bool messagesTab = false;
  bool lessonBooking = false;
  bool logbook = false;
  bool employee = false;
};

// At most four, in the fixed order.
std::vector<AppQuickAction> availableQuickActions(const QuickActionInputs& inputs);
// The text whose change hands new shortcuts to the launcher: type ":" title, joined with ",".
std::string shortcutKey(const std::vector<AppQuickAction>& actions);

// The pending quick action of the program: remembers its latest value for each new listener.
// The program builds one at start and hands it to the home page.
class FrameQuickActions {
 public:
  void deliver(std::string type);
  // Empty values are left out.
  async::Subscription listen(std::function<void(const std::string&)> listener);
  void consume();

 private:
  async::BroadcastStream<std::optional<std::string>> _stream;
};

}  // namespace app_links
