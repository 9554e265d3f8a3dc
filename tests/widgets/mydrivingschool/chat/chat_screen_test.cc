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
#include <gtkmm/viewport.h>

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
#include "screens/homepage/drivingschool_tab/chat_links.h"
#include "screens/homepage/drivingschool_tab/driving_school_tab.h"
#include "screens/homepage/drivingschool_tab/student_driving_lesson_screen.h"
#include "screens/homepage/drivingschool_tab/student_messages_tab.h"
#include "screens/homepage/home_page_screen.h"
#include "screens/homepage/home_services.h"
#include "widgets/tavik/mail_actions.h"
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
    savedOpener = tavik::linkOpener();
    tavik::linkOpener() = [this](const std::string& link) {
      opened.push_back(link);
      return mailProgram;
    };
  }

  void TearDown() override {
    async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::system));
    tavik::linkOpener() = savedOpener;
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

  void settle() { h->settle(TavikApp::navigator(), 10); }

  template <typename T>
  T* find() {
    return h->findShown<T>();
  }
  ChatScreen* chat() { return find<ChatScreen>(); }
  Gtk::Widget* named(const std::string& prefix, Gtk::Widget* within = nullptr) { return h->named(prefix, within); }
  bool shows(const std::string& text, int timeoutMs = 5000) { return h->shows(text, timeoutMs); }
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
  tavik::LinkOpener savedOpener;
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
  // Its lower edge stands at 15 % of the view's height, or lower where the row (the divider
  // and the date above its bubble) is taller: the divider stays in view.
  const double page = c.scroller().get_vadjustment()->get_page_size();
  const double height = c.rowOf(unread)->get_allocated_height();
  EXPECT_NEAR(lowerEdgeInView(unread), std::max(0.15 * page, height), 2.0);
  EXPECT_GE(lowerEdgeInView(unread) - height, -1.0) << "the divider is above the view";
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

// "Bestätigen" under a booking message: the lesson is confirmed and the chat stays where the
// student was, with the message in view (the jump to the first unread one is made once).
TEST_F(ChatWindow, aConfirmedLessonKeepsItsMessageInView) {
  openMessages(1024, 600);
  if (HasFatalFailure()) return;
  ChatScreen& c = *chat();
  showMessage("m-014");
  settle();
  Gtk::Widget* confirm = named(intl::intl("Bestätigen"), c.rowOf("m-014"));
  ASSERT_TRUE(confirm);
  const double before = lowerEdgeInView("m-014");
  const double page = c.scroller().get_vadjustment()->get_page_size();
  clickWidget(*confirm);
  ASSERT_TRUE(shows(intl::intl("Termin bestätigen?")));
  for (auto* widget : toolkit::descendants(h->window()))
    if (auto* button = dynamic_cast<Gtk::Button*>(widget); button && button->get_mapped() &&
                                                           toolkit::accessibleName(*button) == intl::intl("Bestätigen") &&
                                                           !button->is_ancestor(c)) {
      clickWidget(*button);
      break;
    }
  ASSERT_TRUE(h->waitUntil(
      [&] { return chat() && chat()->rowOf("m-014") && !named(intl::intl("Bestätigen"), chat()->rowOf("m-014")); }, 10000));
  settle();
  h->waitForFrame(20);
  ASSERT_EQ(chat(), &c) << "the chat was made again";
  ASSERT_TRUE(c.rowOf("m-014"));
  const double after = lowerEdgeInView("m-014");
  EXPECT_GT(after, 0);
  EXPECT_LE(after, page);
  EXPECT_NEAR(after, before, 80) << "the chat left the confirmed message";
  h->screenshot("confirmed-in-place");
}

// A thousand messages: the oldest is reached by the scroller's adjustment and by Home, the wheel
// goes past the rows first built, End returns to the newest; each way builds the rows it
// passes, never the whole history.
TEST(ChatLongHistory, everyMessageIsReachedByScrollingAndHomeAndEnd) {
  ui_test::openDisplayWithBrand();
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  env::loadEnvironmentFromText("BASE_URL=http://127.0.0.1:9/\n");  // the history load fails at once
  provider::ApiProvider provider;
  provider.student = std::make_shared<models::V2Student>();
  provider.student->messageSenderID = "ms-anna";
  auto chat = std::make_shared<models::V2Chat>();
  chat->receiver = std::make_shared<models::V2ChatMessageSender>();
  chat->receiver->id = "ms-school";
  chat->participants.push_back(chat->receiver);
  constexpr int kMessages = 1000;
  const std::int64_t newest = records::now().micros;
  for (int i = 0; i < kMessages; ++i) {
    auto m = std::make_shared<models::V2ChatMessage>();
    m->id = "m" + std::to_string(i);
    m->senderID = i % 3 == 0 ? "ms-anna" : "ms-school";
    m->type = schemas::MessageType::message;
    m->message = i % 5 == 0 ? "Eine längere Nachricht\nüber zwei Zeilen, Nummer " + std::to_string(i)
                            : "Nachricht " + std::to_string(i);
    m->status = schemas::MessageStatus::read;
    m->createdAt = records::Instant::utc(newest - std::int64_t(i) * 3'600'000'000);
    chat->latestMessages.push_back(m);
  }
  provider.chats.push_back(chat);
  ui_test::UiHarness h(1024, 600);
  auto* screen = Gtk::manage(new ChatScreen(provider, chat, 0, nullptr, homepage::drivingschool_tab::chatLinksOf(provider)));
  h.show(*screen);
  h.waitForFrame(5);
  auto adjustment = screen->scroller().get_vadjustment();
  const std::string oldest = "m" + std::to_string(kMessages - 1);
  auto oldestShown = [&] {
    Gtk::Widget* row = screen->rowOf(oldest);
    if (!row || adjustment->get_value() > 1) return false;
    int x = 0, y = 0;
    row->translate_coordinates(screen->scroller(), 0, 0, x, y);
    return y + row->get_allocated_height() > 0 && y < adjustment->get_page_size();
  };
  auto toNewest = [&] {
    screen->scroller().grab_focus();
    h.pressKey(GDK_KEY_End);
    h.waitForFrame(10);
    ASSERT_TRUE(screen->rowOf("m0"));
    EXPECT_NEAR(adjustment->get_value(), adjustment->get_upper() - adjustment->get_page_size(), 30);
    EXPECT_LE(screen->builtRange().second - screen->builtRange().first + 1, ChatScreen::kMaxRows);
  };
  ASSERT_TRUE(screen->rowOf("m0"));

  // By the adjustment, a screenful at a time.
  int steps = 0;
  for (; steps < 3000 && !oldestShown(); ++steps) {
    adjustment->set_value(std::max(0.0, adjustment->get_value() - 300));
    h.waitForFrame(1);
  }
  EXPECT_TRUE(oldestShown()) << "after " << steps << " steps the rows reach " << screen->builtRange().second;
  EXPECT_LE(screen->builtRange().second - screen->builtRange().first + 1, ChatScreen::kMaxRows);
  h.screenshot("oldest-by-adjustment");
  toNewest();

  // By the wheel over the list: sixty turns pass the rows first built (they stopped there).
  Gtk::Widget* viewport = screen->scroller().get_child();
  ASSERT_TRUE(viewport);
  GdkWindow* bin = gtk_viewport_get_bin_window(GTK_VIEWPORT(viewport->gobj()));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(bin)));
  for (int turn = 0; turn < 60; ++turn) {
    GdkEvent* wheel = gdk_event_new(GDK_SCROLL);
    wheel->scroll.window = GDK_WINDOW(g_object_ref(bin));
    wheel->scroll.send_event = TRUE;
    wheel->scroll.direction = GDK_SCROLL_UP;
    wheel->scroll.x = 100;
    wheel->scroll.y = adjustment->get_value() + 100;
    wheel->scroll.time = GDK_CURRENT_TIME;
    gdk_event_set_device(wheel, pointer);
    gtk_main_do_event(wheel);
    gdk_event_free(wheel);
    h.waitForFrame(1);
  }
  EXPECT_GT(screen->builtRange().first, 2 * ChatScreen::kRowsAround) << "the wheel stopped at the rows first built";
  h.screenshot("older-by-wheel");
  toNewest();

  // Home goes to the oldest message at once.
  screen->scroller().grab_focus();
  h.pressKey(GDK_KEY_Home);
  EXPECT_TRUE(h.waitUntil(oldestShown, 3000));
  // The picture once the rows around it have grown: a window still laying out new rows draws
  // nothing into a snapshot.
  for (int frames = 0; frames < 60; frames += 2) {
    const auto before = screen->builtRange();
    h.waitForFrame(2);
    if (screen->builtRange() == before) break;
  }
  h.screenshot("oldest-by-home");
  toNewest();

  // Home pressed on a control of a row (as a lesson's button under the newest message) drops
  // that row: the list takes the keyboard focus, and End brings the newest message back, with
  // rows that fill the view even when End comes while a step of growth around the oldest waits.
  Gtk::Widget* newestRow = screen->rowOf("m0");
  newestRow->set_can_focus(true);
  newestRow->grab_focus();
  h.pressKey(GDK_KEY_Home);
  EXPECT_TRUE(h.waitUntil(oldestShown, 3000));
  EXPECT_EQ(h.focused(), &screen->scroller());
  h.pressKey(GDK_KEY_End);
  EXPECT_TRUE(h.waitUntil([&] { return screen->rowOf("m0") && adjustment->get_value() > 1; }, 3000))
      << "the view stands at " << adjustment->get_value() << " of " << adjustment->get_upper() << " with rows "
      << screen->builtRange().first << "–" << screen->builtRange().second;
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
  const auto savedOpener = tavik::linkOpener();
  tavik::linkOpener() = [&](const std::string& link) {
    opened.push_back(link);
    return true;
  };
  {
    ui_test::UiHarness h(1280, 720);
    auto* screen = Gtk::manage(
        new ChatScreen(provider, chat, 0, nullptr, homepage::drivingschool_tab::chatLinksOf(provider)));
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
  tavik::linkOpener() = savedOpener;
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
