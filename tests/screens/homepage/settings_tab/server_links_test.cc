// Every road that opens a link from server data (a chat message, the contact page's opening times,
// website, social and map links, the employee's page of a student) answers a target the same
// way: web, phone and plain mail links open, anything that could choose a program or a file is
// copied instead. The desktop's opener is a recording one.
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/html/server_html.h"
#include "widgets/tavik/mail_actions.h"
#include "screens/teacher/student_view_rules.h"
#include "ui/widgets/external_links.h"
#include "ui_harness.h"
#include "widgets/mydrivingschool/chat/chat_bubble.h"

namespace {

// The outcome `nothing` also stands for a road that did two things at once: answerOf() returns it
// when a link was both opened and copied, so such a road matches no expectation in the table.
enum class Answer { opened, copied, nothing };

// Turns an outcome into a word, so that a failed comparison prints "copied" rather than a number.
const char* nameOf(Answer answer) {
  switch (answer) {
    case Answer::opened: return "opened";
    case Answer::copied: return "copied";
    case Answer::nothing: return "nothing";
  }
  return "?";
}

class ServerLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    saved = ui::desktopLinkOpener();
    // The desktop's opener is shared by the whole process and this replacement captures the
    // fixture. TearDown() therefore has to put the saved one back before the fixture is gone.
    ui::desktopLinkOpener() = [this](const std::string& link) {
      opened.push_back(link);
      return true;
    };
    h.show(context);
  }
  void TearDown() override { ui::desktopLinkOpener() = saved; }

  // What one road did with a link: opened it (and with which target), copied it, or neither.
  Answer answerOf(const std::function<void()>& road) {
    opened.clear();
    copied.clear();
    // The clipboard outlives a single road. Emptying it first keeps a link copied by the previous
    // road from being counted for this one.
    clipboard()->set_text("");
    road();
    h.waitForFrame(1);
    const std::string onClipboard = clipboard()->wait_for_text();
    if (!onClipboard.empty()) copied = onClipboard;
    // Reached when the opener was called; a copy beside it spoils the answer. Further down the
    // opener was not called, and the clipboard alone decides between `copied` and `nothing`.
    if (!opened.empty()) return copied.empty() ? Answer::opened : Answer::nothing;
    return copied.empty() ? Answer::nothing : Answer::copied;
  }
  Glib::RefPtr<Gtk::Clipboard> clipboard() {
    return Gtk::Clipboard::get_for_display(context.get_display(), GDK_SELECTION_CLIPBOARD);
  }

  // Members are destroyed in reverse order, so the label goes before the harness whose window
  // shows it.
  ui_test::UiHarness h{320, 240};
  Gtk::Label context{"Links"};
  ui::DesktopLinkOpener saved;
  std::vector<std::string> opened;
  std::string copied;
};

// Runs nine targets through three roads, 27 combinations, each with a cleared record and
// clipboard.
TEST_F(ServerLinks, everyRoadOpensOnlyWebPhoneAndPlainMailLinks) {
  // The two mail links with a query differ in the key: `attach` would name a local file and is
  // copied, `subject` merely fills in a line and opens. The phone number keeps its blanks, and so
  // must the opened target.
  const struct {
    const char* target;
    Answer answer;
  } cases[] = {
      {"file:///etc/passwd", Answer::copied},
      {"wenlow://ticket/abc", Answer::copied},  // the program's own scheme
      {"smb://fileserver/share/setup.exe", Answer::copied},
      {"javascript:alert(1)", Answer::copied},
      {"mailto:office@wenlow.example.at?attach=/etc/passwd", Answer::copied},
      {"mailto:office@wenlow.example.at?subject=Termin", Answer::opened},
      {"mailto:office@wenlow.example.at", Answer::opened},
      {"tel:+43 316 123456", Answer::opened},
      {"https://www.wenlow.example.at/kontakt", Answer::opened},
  };
  auto* contact = &context;
  const struct {
    const char* name;
    std::function<void(const std::string&)> open;
  } roads[] = {
      {"chat message", [contact](const std::string& link) { mydrivingschool::openChatLink(*contact, link); }},
      {"contact page", [contact](const std::string& link) { tavik::openExternalLink(*contact, link); }},
      {"student page",
       [contact](const std::string& link) {
         // This road gets no widget. It hands a refused link to the callback, which here writes to
         // the same clipboard that answerOf() reads.
         teacher::openEmployeeAreaLink(link, [contact](const std::string& text) {
           Gtk::Clipboard::get_for_display(contact->get_display(), GDK_SELECTION_CLIPBOARD)->set_text(text);
         });
       }},
  };
  for (const auto& c : cases)
    for (const auto& road : roads) {
      // After the call `opened` and `copied` still hold what this road did, until the next call
      // clears them; the checks below depend on that.
      const Answer answer = answerOf([&] { road.open(c.target); });
      EXPECT_STREQ(nameOf(answer), nameOf(c.answer)) << road.name << ": " << c.target;
      if (answer == Answer::opened) {
        // The whole list is compared, so a link opened twice or altered on the way fails too.
        EXPECT_EQ(opened, std::vector<std::string>{c.target}) << road.name;
      }
      if (answer == Answer::copied) {
        EXPECT_EQ(copied, c.target) << road.name;
      }
    }
}

// An address becomes a link only if it cannot carry extra mail fields. The third one has no
// question mark, yet its `&cc=` is refused as well. An empty value gives no link instead of a bare
// `mailto:` or `tel:`.
TEST_F(ServerLinks, aStudentsMailAndPhoneBecomeLinksOnlyWhenTheyAreSafe) {
  EXPECT_EQ(teacher::studentMailLink("anna.huber@wenlow.example.at"), "mailto:anna.huber@wenlow.example.at");
  EXPECT_EQ(teacher::studentMailLink("anna@x.at?attach=/home/student/.ssh/id_rsa"), std::nullopt);
  EXPECT_EQ(teacher::studentMailLink("anna@x.at&cc=b@y.at"), std::nullopt);
  EXPECT_EQ(teacher::studentMailLink(""), std::nullopt);
  EXPECT_EQ(teacher::studentPhoneLink("+43 664 1234567"), "tel:+43 664 1234567");
  EXPECT_EQ(teacher::studentPhoneLink(""), std::nullopt);
}

TEST(ServerLinkTitles, eachLinkShowsItsTargetAndAForeignHostAfterAnAddressText) {
  const struct {
    const char *html, *markup;
  } cases[] = {
      {R"(<a href="https://evil.example/login">https://www.wenlow.example.at/zahlen</a>)",
       R"(<a href="https://evil.example/login" title="https://evil.example/login">https://www.wenlow.example.at/zahlen</a> (evil.example))"},
      {R"(<a href="https://www.wenlow.example.at/zahlen">wenlow.example.at/zahlen</a>)",
       R"(<a href="https://www.wenlow.example.at/zahlen" title="https://www.wenlow.example.at/zahlen">wenlow.example.at/zahlen</a>)"},
      {R"(<a href="https://wenlow.example.at/a">www.wenlow.example.at</a>)",
       R"(<a href="https://wenlow.example.at/a" title="https://wenlow.example.at/a">www.wenlow.example.at</a>)"},
      {R"(<a href="https://evil.example/login">paypal.example/login</a>)",
       R"(<a href="https://evil.example/login" title="https://evil.example/login">paypal.example/login</a> (evil.example))"},
      {R"(<a href="mailto:office@wenlow.example.at">office@wenlow.example.at</a>)",
       R"(<a href="mailto:office@wenlow.example.at" title="mailto:office@wenlow.example.at">office@wenlow.example.at</a>)"},
      {R"(<a href="https://evil.example/">Hier zahlen</a>)",
       R"(<a href="https://evil.example/" title="https://evil.example/">Hier zahlen</a>)"},
      {R"(<a href="mailto:a@evil.example">www.wenlow.example.at</a>)",
       R"(<a href="mailto:a@evil.example" title="mailto:a@evil.example">www.wenlow.example.at</a> (mailto:a@evil.example))"},
  };
  // Long words get places to break (zero-width spaces), which the comparison leaves out.
  auto unbroken = [](std::string markup) {
    // U+200B takes three bytes in UTF-8, hence the 3. The search starts over after each removal
    // until no such space is left.
    for (std::size_t at; (at = markup.find("\u200B")) != std::string::npos;) markup.erase(at, 3);
    return markup;
  };
  for (const auto& c : cases) EXPECT_EQ(unbroken(html::convertServerHtml(c.html).markup), c.markup) << c.html;
}

}  // namespace
