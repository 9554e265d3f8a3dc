// Every field of server HTML, fed what a hostile or broken school server could send: each row
// runs in a child process whose address space is capped, so a conversion whose cost grows with
// the nesting ends the child instead of the machine, and the child must finish within seconds
// showing text that ends in the cut mark.
#include <gtest/gtest.h>
#include <pango/pango.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>

#include <chrono>
#include <functional>
#include <string>

#include "models/records/json.h"
#include "platform/html/server_html.h"
#include "screens/homepage/settings_tab/driving_school_info.h"
#include "widgets/mydrivingschool/chat/chat_rules.h"

namespace {

using namespace homepage::settings_tab;

std::shared_ptr<models::V2DrivingSchool> schoolWithOpeningTimes(const std::string& html) {
  boost::json::object object = records::parseJson(R"({"id":"ds-1","name":"Fahrschule Wenlow"})").as_object();
  object["learning_algorithm"] = boost::json::object{};
  object["opening_times"] = html;
  return models::V2DrivingSchool::fromJson(object);
}

// The markup a field's page shows for a server text.
struct Field {
  const char* name;
  std::function<std::string(const std::string&)> markup;
};

const Field kFields[] = {
    {"chat message", [](const std::string& text) { return mydrivingschool::bubbleMarkup(text); }},
    {"opening times",
     [](const std::string& text) {
       const auto values = drivingSchoolInfoValues(schoolWithOpeningTimes(text).get(), false);
       return values.openingTimesHtml ? html::serverHtml(*values.openingTimesHtml)->markup : std::string();
     }},
};

std::string repeated(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

long residentKiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long addressSpaceBytes() {
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * sysconf(_SC_PAGESIZE);
}

// The child's verdict: 0 shown and cut, 1 markup Pango refuses, 2 not ending in the cut mark.
int showInChild(const Field& field, const std::string& text) {
  const std::string markup = field.markup(text);
  char* shown = nullptr;
  if (!pango_parse_markup(markup.data(), static_cast<int>(markup.size()), 0, nullptr, &shown, nullptr, nullptr)) return 1;
  const std::string visible(shown);
  g_free(shown);
  const std::string mark(html::kCutMark);
  return visible.size() >= mark.size() && visible.compare(visible.size() - mark.size(), mark.size(), mark) == 0 ? 0 : 2;
}

TEST(ServerHtmlFields, hostileTextIsCutBeforeItIsParsedInEveryField) {
  const struct {
    const char* name;
    std::string text;
  } inputs[] = {
      {"10,000 nested <div>", repeated("<div>", 10'000) + "Montag 8-12"},
      {"30,000 nested <b>", repeated("<b>", 30'000) + "Dienstag 8-12"},
      {"1 MB of text", "<p>" + repeated("Mo-Fr 08:00 bis 12:00 ", (1 << 20) / 22) + "</p>"},
  };
  // Room for the conversion itself; the unbounded parse took 800 MB and more.
  constexpr long kHeadroom = 192L << 20;
  constexpr long kLargestGrowthKiB = 50L << 10;
  for (const Field& field : kFields)
    for (const auto& input : inputs) {
      SCOPED_TRACE(std::string(field.name) + ", " + input.name);
      const long before = residentKiB();
      const auto started = std::chrono::steady_clock::now();
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const rlimit cap{static_cast<rlim_t>(addressSpaceBytes() + kHeadroom),
                         static_cast<rlim_t>(addressSpaceBytes() + kHeadroom)};
        setrlimit(RLIMIT_AS, &cap);
        alarm(10);
        _exit(showInChild(field, input.text));
      }
      int status = 0;
      struct rusage usage {};
      ASSERT_EQ(wait4(child, &status, 0, &usage), child);
      const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << " after "
                                     << seconds << " s";
      EXPECT_EQ(WEXITSTATUS(status), 0) << "1: markup refused, 2: no cut mark at the end";
      EXPECT_LT(usage.ru_maxrss - before, kLargestGrowthKiB);
    }
}

TEST(ServerHtmlFields, theContactPageConvertsEachDistinctOpeningTimesOnce) {
  const std::string times = "<p>Mo-Fr <b>8-12</b></p><p>" + std::to_string(getpid()) + "</p>";
  const std::size_t before = html::serverHtmlConversions();
  for (int rebuild = 0; rebuild < 3; ++rebuild) {
    const auto values = drivingSchoolInfoValues(schoolWithOpeningTimes(times).get(), false);
    ASSERT_TRUE(values.openingTimesHtml);
    EXPECT_EQ(html::serverHtml(*values.openingTimesHtml)->markup, "Mo-Fr <b>8-12</b>\n\n" + std::to_string(getpid()));
  }
  EXPECT_EQ(html::serverHtmlConversions() - before, 1u);
  // Blanks and no-break spaces alone show nothing: no section.
  EXPECT_FALSE(drivingSchoolInfoValues(schoolWithOpeningTimes("<p>&nbsp;</p><br>").get(), false).openingTimesHtml);
}

}  // namespace
