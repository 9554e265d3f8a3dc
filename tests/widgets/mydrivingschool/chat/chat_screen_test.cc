// The messages sub-tab in the program's root view against the platform server with the seeded
// student Lukas: the chat opens at the oldest unread message of the school, pictures open in the
// gallery, a lesson link opens the lesson's page, the answer goes by mail or, without a mail
// program, the address goes to the clipboard. Screenshots of every kind of bubble in light and
// dark at 1280×720 go to build/screenshots/.
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>

#include <cstdlib>

#include "brand_support.h"
#include "contrast.h"
#include "frame/appearance.h"
#include "frame/routes.h"
#include "frame/tavik_app.h"
#include "frame/theme.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "home_page_window.h"
#include "program_state.h"
#include "provider/api/api_provider.h"
#include "provider/api/question_pictures.h"
#include "screens/app_links/app_link_navigation.h"
#include "screens/fetcher/data_fetcher_screen.h"
#include "screens/homepage/drivingschool_tab/driving_school_tab.h"
#include "screens/homepage/drivingschool_tab/student_driving_lesson_screen.h"
#include "screens/homepage/drivingschool_tab/student_messages_tab.h"
#include "screens/homepage/home_page_screen.h"
#include "screens/homepage/home_services.h"
#include "screens/homepage/settings_tab/mail_actions.h"
#include "server_process.h"
#include "ui/preferences/preference.h"
#include "ui/widgets/simple_network_image.h"
#include "ui_harness.h"
#include "utils/env/environment.h"
#include "widgets/mydrivingschool/chat/chat_screen.h"
#include "widgets/tavik/image_views.h"

namespace {

namespace ds = homepage::drivingschool_tab;
using frame::TavikApp;
using mydrivingschool::ChatScreen;

const ui::StringPreference kAuthToken("auth_token");

class ChatWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplayWithBrand(); }

  void SetUp() override {
    state = std::make_unique<ui_test::ProgramState>("chat-window", server.url(""));
    app_links::AppLinkNavigationService::resetForTesting();
    async::runUntilDone(kAuthToken.set(server_test::kLukasToken));
    ui::setNetworkPictureSource(provider::cachedPictureSource());
    savedOpener = homepage::settings_tab::linkOpener();
    homepage::settings_tab::linkOpener() = [this](const std::string& link) {
      opened.push_back(link);
      return mailProgram;
    };
  }

  void TearDown() override {
    async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::system));
    homepage::settings_tab::linkOpener() = savedOpener;
    h.reset();
    ui::setNetworkPictureSource({});
    state.reset();
  }

  void openMessages(int width, int height) {
    h = std::make_unique<ui_test::UiHarness>(width, height);
    ASSERT_NO_FATAL_FAILURE(ui_test::showHomePage(*h, provider));
    settle();
    h->click(intl::intl("Ausbildung"));
    ASSERT_TRUE(
        h->waitUntil([&] { return find<ds::DrivingSchoolTab>() && !find<ds::DrivingSchoolTab>()->tabs().empty(); }, 15000));
    settle();
    h->click(intl::intl("Nachrichten"));
    settle();
    ASSERT_TRUE(h->waitUntil([&] { return chat() && chat()->jumpedToFirstUnread(); }, 15000));
    settle();
  }

  void settle() {
    h->waitUntil([] { return !TavikApp::navigator().isTransitioning(); });
    h->waitForFrame(10);
  }

  template <typename T>
  T* find() {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* found = dynamic_cast<T*>(widget); found && found->get_mapped()) return found;
    return nullptr;
  }
  ChatScreen* chat() { return find<ChatScreen>(); }
  Gtk::Widget* named(const std::string& prefix, Gtk::Widget* within = nullptr) {
    for (auto* widget : toolkit::descendants(within ? *within : static_cast<Gtk::Widget&>(h->window())))
      if (widget->get_mapped() && toolkit::accessibleName(*widget).rfind(prefix, 0) == 0) return widget;
    return nullptr;
  }
  bool shows(const std::string& text, int timeoutMs = 5000) {
    return h->waitUntil(
        [&] {
          for (auto* widget : toolkit::descendants(h->window()))
            if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_mapped() && label->get_text() == text)
              return true;
          return false;
        },
        timeoutMs);
  }
  int positionOf(const std::string& id) {
    const auto& messages = chat()->timeline().messages();
    for (std::size_t i = 0; i < messages.size(); ++i)
      if (messages.ptr(i)->id == id) return static_cast<int>(i);
    return -1;
  }
  // The lower edge of a message's row, counted from the view's top.
  double lowerEdgeInView(const std::string& id) {
    Gtk::Widget* row = chat()->rowOf(id);
    int x = 0, y = 0;
    row->translate_coordinates(chat()->scroller(), 0, 0, x, y);
    return y + row->get_allocated_height();
  }
  void showMessage(const std::string& id) {
    chat()->jumpTo(positionOf(id), 0.5);
    h->waitForFrame(10);
  }
  void clickWidget(Gtk::Widget& widget) {
    h->clickAt(widget, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2);
    settle();
  }
  std::string clipboardText() {
    auto clipboard = Gtk::Clipboard::get_for_display(h->window().get_display(), GDK_SELECTION_CLIPBOARD);
    return clipboard->wait_for_text();
  }

  server_test::ServerProcess server;
  std::unique_ptr<ui_test::ProgramState> state;
  provider::ApiProvider provider;
  std::vector<std::string> opened;
  bool mailProgram = true;
  homepage::settings_tab::LinkOpener savedOpener;
  std::unique_ptr<ui_test::UiHarness> h;
};

TEST_F(ChatWindow, theChatOpensAtTheOldestUnreadMessageAndLeadsToPicturesLessonsAndMail) {
  openMessages(1280, 720);
  if (HasFatalFailure()) return;
  ChatScreen& c = *chat();

  // The oldest unread message of the school stands near the top, the newer ones under it.
  const auto& messages = c.timeline().messages();
  ASSERT_GE(c.timeline().firstUnread(), 0);
  const std::string unread = messages.ptr(static_cast<std::size_t>(c.timeline().firstUnread()))->id;
  EXPECT_EQ(unread, "m-018");
  EXPECT_TRUE(shows("Neue Nachrichten"));
  const double page = c.scroller().get_vadjustment()->get_page_size();
  EXPECT_NEAR(lowerEdgeInView(unread), 0.15 * page, 2.0);
  EXPECT_LT(c.builtRange().second - c.builtRange().first + 1, 2 * ChatScreen::kRowsAround + 2);
  h->screenshot("opened-at-unread");

  // A picture opens the gallery on itself; paging the gallery moves the chat along.
  const int picture = positionOf("m-020");
  showMessage("m-020");
  Gtk::Widget* open = named(intl::intl("Bild öffnen"), c.rowOf("m-020"));
  ASSERT_TRUE(open);
  clickWidget(*open);
  auto* gallery = find<tavik::PhotoGallery>();
  ASSERT_TRUE(gallery);
  EXPECT_EQ(gallery->currentIndex(), c.indexToImageIndex(picture));
  h->screenshot("gallery");
  gallery->scrollTo(gallery->currentIndex() + 1);
  h->waitForFrame(20);
  const int shownPicture = c.imageIndexToMessageIndex(gallery->currentIndex());
  EXPECT_LE(c.builtRange().first, shownPicture);
  EXPECT_GE(c.builtRange().second, shownPicture);
  toolkit::Navigator::of(*gallery)->pop();
  settle();
  ASSERT_TRUE(chat());

  // A booking message links its lesson: its page opens; its confirmation is offered.
  showMessage("m-014");
  EXPECT_TRUE(named(intl::intl("Bestätigen"), c.rowOf("m-014")));
  Gtk::Widget* lesson = named("Fahrstunde 3: Kreisverkehr und Vorrang, ", c.rowOf("m-014"));
  ASSERT_TRUE(lesson);
  clickWidget(*lesson);
  ASSERT_TRUE(h->waitUntil([&] { return find<ds::StudentDrivingLessonScreen>() != nullptr; }));
  h->screenshot("lesson-page");
  toolkit::Navigator::of(*find<ds::StudentDrivingLessonScreen>())->pop();
  settle();
  ASSERT_TRUE(chat());
  // The lesson the student confirmed says so and offers nothing more.
  showMessage("m-015");
  EXPECT_TRUE(named("Kreisverkehr und Vorrang, ", c.rowOf("m-015")));
  EXPECT_FALSE(named(intl::intl("Bestätigen"), c.rowOf("m-015")));

  // An address of another scheme is copied, not opened.
  showMessage("m-019");
  Gtk::Label* text = nullptr;
  for (auto* widget : toolkit::descendants(*c.rowOf("m-019")))
    if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_selectable()) text = label;
  ASSERT_TRUE(text);
  const std::size_t before = opened.size();
  gboolean handled = FALSE;
  g_signal_emit_by_name(text->gobj(), "activate-link", "ftp://files.wenlow.example.at/pruefung.pdf", &handled);
  EXPECT_EQ(opened.size(), before);
  EXPECT_EQ(clipboardText(), "ftp://files.wenlow.example.at/pruefung.pdf");
  EXPECT_TRUE(shows(intl::intl("Link kopiert")));
  g_signal_emit_by_name(text->gobj(), "activate-link", "https://www.wenlow.example.at/anmeldung", &handled);
  ASSERT_EQ(opened.size(), before + 1);
  EXPECT_EQ(opened.back(), "https://www.wenlow.example.at/anmeldung");

  // The answer by mail: the prepared mail, or without a mail program the address copied. (The
  // snack bar may still float over the bar: the button is pressed as the keyboard would.)
  auto pressMail = [&] {
    auto* button = dynamic_cast<Gtk::Button*>(&h->find(intl::intl("Per E-Mail antworten")));
    ASSERT_TRUE(button);
    button->clicked();
    h->waitForFrame(5);
  };
  pressMail();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back().substr(0, opened.back().find("&body=")),
            "mailto:office@wenlow.example.at?subject=Nachricht%20von%20Lukas%20Gruber");
  mailProgram = false;
  pressMail();
  EXPECT_EQ(clipboardText(), "office@wenlow.example.at");
  EXPECT_TRUE(shows(intl::intl("Konnte Mail Client nicht öffnen")));
  h->screenshot("mail-fallback");

  // The keyboard reaches the pictures, the lesson and the mail bar.
  for (const std::string& control :
       {intl::intl("Per E-Mail antworten"), intl::intl("Bild öffnen"), intl::intl("Bestätigen")}) {
    h->window().unset_focus();
    h->tabTo(control, 200);
    ASSERT_TRUE(h->focused());
    EXPECT_TRUE(gtk_widget_has_visible_focus(h->focused()->gobj())) << control;
    h->screenshot("focus-" + control);
  }
}

TEST_F(ChatWindow, everyKindOfBubbleInLightAndDark) {
  openMessages(1280, 720);
  if (HasFatalFailure()) return;
  const struct {
    const char *id, *shot;
  } places[] = {
      // clang-format off
      {"m-001", "system-notice-and-opener"}, {"m-007", "html-list-and-link"},   {"m-009", "own-text-read-marks"},
      {"m-011", "file-and-picture"},         {"m-014", "lesson-footer-actions"}, {"m-016", "own-picture"},
      {"m-019", "links"},                    {"m-023", "newest"},
      // clang-format on
  };
  for (const auto mode : {frame::AppThemeMode::light, frame::AppThemeMode::dark}) {
    async::runUntilDone(frame::themePreferenceProvider().setPreference(mode));
    ASSERT_TRUE(h->waitUntil([&] { return chat() != nullptr; }));
    settle();
    const std::string suffix = mode == frame::AppThemeMode::dark ? "-dark" : "-light";
    for (const auto& place : places) {
      showMessage(place.id);
      ASSERT_TRUE(chat()->rowOf(place.id)) << place.id;
      h->screenshot(std::string(place.shot) + suffix);
    }
  }
}

// Messages from outside that would hang or break a chat, each in a real bubble: the chat opens,
// every row gets a bounded height, and a script address in a link is copied, never opened.
TEST(ChatHostileMessages, eachShowsInABoundedBubble) {
  ui_test::openDisplayWithBrand();
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  env::loadEnvironmentFromText("BASE_URL=http://127.0.0.1:9/\n");  // the history load fails at once
  std::string longAddress = "https://example.at/" + std::string(200'000, 'x');
  std::string nested;
  for (int i = 0; i < 300'000; ++i) nested += "<b>";
  std::string lines;
  while (lines.size() < (1 << 20)) lines += "Zeile\n";
  // clang-format off
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"mega", std::string(1 << 20, 'a')},
      {"lines", lines},
      {"nested", nested},
      {"address", longAddress},
      {"markup", "<script>alert(1)</script><img src=x onerror=alert(2)><iframe src=\"https://evil.example\"></iframe>"
                 "<a href=\"javascript:alert(3)\">klick</a>"},
      {"schemes", "<a href=\"file:///etc/passwd\">a</a> <a href=\"smb://h/s\">b</a> <a href=\"mailto:x@y.at?attach=/etc/passwd\">c</a>"},
  };
  // clang-format on
  provider::ApiProvider provider;
  provider.student = std::make_shared<models::V2Student>();
  provider.student->messageSenderID = "ms-anna";
  auto chat = std::make_shared<models::V2Chat>();
  chat->receiver = std::make_shared<models::V2ChatMessageSender>();
  chat->receiver->id = "ms-school";
  chat->participants.push_back(chat->receiver);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto m = std::make_shared<models::V2ChatMessage>();
    m->id = texts[i].first;
    m->senderID = "ms-school";
    m->type = schemas::MessageType::message;
    m->message = texts[i].second;
    m->status = schemas::MessageStatus::read;
    m->createdAt = records::Instant::utc(records::now().micros - std::int64_t(i) * 600'000'000);
    chat->latestMessages.push_back(m);
  }
  provider.chats.push_back(chat);
  std::vector<std::string> opened;
  const auto savedOpener = homepage::settings_tab::linkOpener();
  homepage::settings_tab::linkOpener() = [&](const std::string& link) {
    opened.push_back(link);
    return true;
  };
  {
    ui_test::UiHarness h(1280, 720);
    auto* screen = Gtk::manage(new ChatScreen(provider, chat, 0, nullptr));
    h.show(*screen);
    h.waitForFrame(5);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string& id = texts[i].first;
      screen->jumpTo(static_cast<int>(i), 0.5);
      h.waitForFrame(5);
      Gtk::Widget* row = screen->rowOf(id);
      ASSERT_TRUE(row) << id;
      EXPECT_GT(row->get_allocated_height(), 20) << id;
      EXPECT_LT(row->get_allocated_height(), 20000) << id;
      h.screenshot("hostile-" + id);
    }
    for (auto* widget : toolkit::descendants(*screen->rowOf("markup")))
      if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_selectable()) {
        EXPECT_EQ(label->get_text().raw().find("alert"), std::string::npos);
        gboolean handled = FALSE;
        g_signal_emit_by_name(label->gobj(), "activate-link", "javascript:alert(3)", &handled);
      }
    EXPECT_TRUE(opened.empty());
    auto clipboard = Gtk::Clipboard::get_for_display(h.window().get_display(), GDK_SELECTION_CLIPBOARD);
    EXPECT_EQ(clipboard->wait_for_text(), "javascript:alert(3)");
  }
  homepage::settings_tab::linkOpener() = savedOpener;
}

// The chat's colours against what they stand on, in both themes of the default scheme.
TEST(ChatColours, textsReadAtFourAndAHalfToOne) {
  auto rgb = [](toolkit::Color c) { return ui_test::Rgb{c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0}; };
  for (const auto& theme : {frame::buildLightTheme(), frame::buildDarkTheme()}) {
    const auto c = mydrivingschool::chatColorsOf(theme);
    const toolkit::Color dividerChip = toolkit::lerpColor(c.card, c.error, 0.10);
    const struct {
      toolkit::Color text, background;
      const char* what;
    } pairs[] = {
        {c.onSurface, c.card, "bubble text"},
        {c.accentOnCard, c.card, "link"},
        {c.accentOnCard, c.footerSurface, "link in a lesson footer"},
        {c.muted, c.scaffold, "time"},
        {c.muted, c.card, "file size"},
        {c.onSurface, c.footerSurface, "lesson title"},
        {c.muted, c.footerSurface, "lesson date"},
        {c.error, dividerChip, "unread divider"},
        {c.error, c.scaffold, "unread divider rule"},
        {c.accentOnCard, c.card, "mail bar"},
        {c.accentOnScaffold, c.scaffold, "contact action"},
        {mydrivingschool::readableTint(toolkit::Color(0xFF1F7A4D), c.card), c.card, "sender colour"},
        {mydrivingschool::readableTint(toolkit::Color(0xFFFFEB3B), c.card), c.card, "a pale sender colour"},
    };
    for (const auto& p : pairs)
      EXPECT_GE(ui_test::contrast(rgb(p.text), rgb(p.background)), 4.5) << p.what << (c.dark ? " dark" : " light");
    if (c.dark) {
      EXPECT_GE(ui_test::contrast(rgb(c.textOnPrimary), rgb(c.primary)), 4.5) << "own bubble";
    }
  }
}

}  // namespace
