#include "screens/public_learning/public_learning.h"

#include <glib/gstdio.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "frame/locked_modes.h"
#include "offline_db_support.h"
#include "offlinedb/local_database.h"
#include "platform/json/json.h"
#include "provider/api/api_provider.h"
#include "provider/api/question_pictures.h"
#include "provider/api/signature_image_cache.h"
#include "screens/exam_computer/exam.h"
#include "server_process.h"
#include "ui/platform/app_directories.h"
#include "ui/preferences/preference.h"
#include "ui/widgets/simple_network_image.h"
#include "ui_harness.h"
#include "utils/network/dio.h"
#include "utils/network/image_cache_manager.h"
#include "utils/offline/logbook_draft_store.h"
#include "utils/offline/offline_store.h"

namespace {

namespace fs = std::filesystem;
using public_learning::PublicLearningMode;

template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

const ui::StringPreference kAuthToken("auth_token");
const ui::IntPreference kThemeMode("theme_mode");

ui_test::UiHarness& display() {
  static auto* harness = new ui_test::UiHarness(320, 240);
  return *harness;
}

// A temporary home with the program's data directory inside; the marker lies beside it.
class PublicComputer : public ::testing::Test {
 protected:
  PublicComputer() {
    display();
    _oldData = g_getenv("XDG_DATA_HOME") ? g_getenv("XDG_DATA_HOME") : "";
    _oldCache = g_getenv("XDG_CACHE_HOME") ? g_getenv("XDG_CACHE_HOME") : "";
    g_setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), TRUE);
    g_setenv("XDG_CACHE_HOME", (home.path() + "/cache").c_str(), TRUE);
    support = ui::applicationSupportDirectory();
    fs::create_directories(fs::path(support).parent_path());
    database.setDirectory(support);
    database.setScriptLoader(offline_test::loaderOf(offline_test::sourceScripts()));
    openPreferences();
  }
  ~PublicComputer() override {
    frame::Exam::resetForTesting();
    ui::setNetworkPictureSource(nullptr);
    network::resetAppDioForTesting();
    offline::OfflineStore::enabled = false;
    offline::OfflineStore::databaseOpener = nullptr;
    if (_oldData.empty()) g_unsetenv("XDG_DATA_HOME");
    else g_setenv("XDG_DATA_HOME", _oldData.c_str(), TRUE);
    if (_oldCache.empty()) g_unsetenv("XDG_CACHE_HOME");
    else g_setenv("XDG_CACHE_HOME", _oldCache.c_str(), TRUE);
  }

  // A start of the program: the store opened from the file again.
  void openPreferences() {
    ui::Preference::resetForTesting({support + "/preferences.json", secrets});
    run(ui::Preference::init());
  }
  void placeMarker() { std::ofstream(public_learning::markerPath(support)) << ""; }
  void placeExamMarker() { std::ofstream(frame::Exam::markerPath(support, "exam")) << ""; }

  // Every file under the home (the data and cache folders), but the markers and the desktop
  // settings' own cache (dconf, opened by GTK, not by the program).
  std::vector<std::string> filesLeft() const {
    std::vector<std::string> files;
    const std::string desktopSettings = home.path() + "/cache/dconf/";
    for (const auto& entry : fs::recursive_directory_iterator(home.path()))
      if (entry.is_regular_file() && entry.path().string() != public_learning::markerPath(support) &&
          entry.path().string() != frame::Exam::markerPath(support, "exam") &&
          entry.path().string().rfind(desktopSettings, 0) != 0)
        files.push_back(entry.path().string());
    return files;
  }
  // Nothing of a student on disk: at most the emptied preference file.
  void expectNothingLeft() const {
    for (const auto& file : filesLeft()) {
      SCOPED_TRACE(file);
      ASSERT_EQ(fs::path(file).filename(), "preferences.json");
      EXPECT_EQ(json::parse(offline_test::readFile(file)), boost::json::value(boost::json::object{}));
    }
  }

  // Serves the seeded pictures; started before the test moves the homes.
  server_test::ServerProcess server;
  offline_test::TempDir home;
  std::string support;
  std::shared_ptr<ui::SecretStore> secrets = std::make_shared<ui::MemorySecretStore>();
  async::ManualClock clock;
  // The computer's own offline database and mode; the mode takes its switches back at the end.
  offlinedb::LocalDatabase database;
  provider::ApiProvider provider;
  PublicLearningMode mode{database, provider, clock};

 private:
  std::string _oldData, _oldCache;
};

TEST_F(PublicComputer, withoutTheMarkerNothingChangesAndPreferencesPersist) {
  run(mode.initialize(support));
  EXPECT_FALSE(frame::PublicLearning::enabled());
  EXPECT_FALSE(frame::isKioskMode());
  run(kThemeMode.set(2));
  openPreferences();
  EXPECT_EQ(kThemeMode.value(), 2);
  clock.advance(std::chrono::minutes(20));
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(PublicComputer, preferencesStoredBeforeAreGoneAndNewOnesLiveOnlyForTheRun) {
  run(kThemeMode.set(2));
  run(kAuthToken.set("earlier-student"));
  openPreferences();
  placeMarker();
  run(mode.initialize(support));
  EXPECT_TRUE(frame::PublicLearning::enabled());
  EXPECT_TRUE(frame::isKioskMode());
  EXPECT_FALSE(kThemeMode.value().has_value());
  EXPECT_FALSE(kAuthToken.value().has_value());

  run(kThemeMode.set(1));
  run(kAuthToken.set("this-student"));
  EXPECT_EQ(kThemeMode.value(), 1);
  EXPECT_EQ(kAuthToken.value(), "this-student");
  openPreferences();  // the next start
  EXPECT_FALSE(kThemeMode.value().has_value());
  EXPECT_FALSE(kAuthToken.value().has_value());
}

// A whole session on the public computer: sign-in token, preferences, answers in the offline
// store, answers in the response cache, then the student walks away.
TEST_F(PublicComputer, aStudentWhoLeavesIsSignedOutAfterTheIdleTimeAndNoFileIsLeft) {
  placeMarker();
  int signOuts = 0;
  mode.configure([&]() -> async::Task<void> {
    ++signOuts;
    co_return;
  });
  run(mode.initialize(support));
  ASSERT_TRUE(frame::PublicLearning::enabled());

  run(kAuthToken.set("this-student"));
  run(kThemeMode.set(1));
  run(database.warmUp());
  ASSERT_TRUE(offline::OfflineStore::enabled);
  run(offline::OfflineStore().insertQuestionAnswer("answer-1", std::nullopt, boost::json::object{{"question_id", 10001}}));
  auto options = run(network::CustomDioCacheInterceptor::buildCacheOptions(support));
  ASSERT_TRUE(options.store->memoryOnly());
  run(options.store->put("student", http::CacheEntry{"http://127.0.0.1/v2/student", 200, {}, "{\"id\": 7}"}));
  EXPECT_TRUE(run(options.store->get("student")).has_value());
  auto& drafts = offline::LogbookDraftStore::instance();
  offline::LogbookDraft draft;
  draft.entry = std::make_shared<models::V2LogbookEntryPut>();
  draft.studentID = "7";
  drafts.save(draft);
  run(drafts.flush());
  auto kept = run(drafts.load());
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->studentID, "7");
  // A question's picture and a signature of the student's logbook, both through the picture cache.
  EXPECT_FALSE(run(network::ImageCacheManager::instance().getBytes(server.url("files/rettungsgasse.png"))).empty());
  auto signature = run(provider::SignatureImageCache::instance().load(server.url("files/warndreieck.png")));
  ASSERT_TRUE(signature.has_value());
  EXPECT_FALSE(signature->empty());

  // Input now and then keeps the student signed in.
  clock.advance(std::chrono::minutes(10));
  mode.addActivity();
  clock.advance(std::chrono::seconds(900));
  EXPECT_EQ(signOuts, 0);
  // Within the fifteen minutes and a second of the last input.
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(signOuts, 1);
  ui_test::drainPending();
  EXPECT_FALSE(kAuthToken.value().has_value());
  EXPECT_FALSE(kThemeMode.value().has_value());
  // No token, no further sign-out however long the machine stays idle.
  clock.advance(std::chrono::minutes(30));
  EXPECT_EQ(signOuts, 1);

  expectNothingLeft();
  EXPECT_FALSE(fs::exists(database.databasePath()));
  EXPECT_FALSE(fs::exists(fs::path(support) / "http_cache"));
  run(drafts.clear());
}

// Pictures show as anywhere else, from memory: none is written to the data or cache folders.
TEST_F(PublicComputer, picturesShowButNoneIsWrittenToDisk) {
  placeMarker();
  run(mode.initialize(support));
  ui::setNetworkPictureSource(provider::cachedPictureSource());
  auto& harness = display();
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 8);
  std::vector<std::unique_ptr<ui::SimpleNetworkImage>> pictures;
  // The second warning triangle is the first one again: served from memory.
  for (const char* name : {"files/rettungsgasse.png", "files/warndreieck.png", "files/warndreieck.png"}) {
    ui::SimpleNetworkImageOptions options;
    options.width = 96;
    options.height = 64;
    options.fit = ui::ImageFit::cover;
    pictures.push_back(std::make_unique<ui::SimpleNetworkImage>(server.url(name), options));
    row.pack_start(*pictures.back(), false, false);
  }
  harness.show(row);
  const bool shown = harness.waitUntil([&] {
    for (const auto& picture : pictures)
      if (picture->phase() != ui::SimpleNetworkImage::Phase::shown) return false;
    return true;
  });
  harness.screenshot("public_computer_pictures");
  ASSERT_TRUE(shown);
  EXPECT_EQ(network::ImageCacheManager::instance().size(), 2u);

  ui_test::drainPending();
  g_usleep(1'100'000);  // past the picture cache's delayed index write
  ui_test::drainPending();
  expectNothingLeft();
  EXPECT_FALSE(fs::exists(fs::path(support) / "imageCache"));
}

// A computer that is an exam computer and public too runs both modes; the exam computer stays
// linked with its password across starts and sign-outs, in the real preference file and the
// session keyring, while everything else still lives for one run only.
TEST_F(PublicComputer, anExamComputerThatIsAlsoPublicKeepsItsLinkAndPassword) {
  if (!g_getenv("TAVIK_TEST_SESSION")) GTEST_SKIP() << "needs the keyring of scripts/test";
  auto keyring = std::make_shared<ui::LibsecretStore>("wenlow-test-" + std::to_string(getpid()));
  secrets = keyring;
  openPreferences();
  const std::string digest = exam_computer::passwordDigestOf("aufsicht");
  run(ui::StringPreference("exam_code").set("exam-pc-token-1"));
  run(ui::StringPreference("exam_password").set(digest));
  run(kAuthToken.set("earlier-student"));
  run(kThemeMode.set(2));
  placeMarker();
  placeExamMarker();

  struct Start {
    const char* name;
    const char* codeStored;  // what the start finds
    const char* codeLinked;  // linked anew during the run, when given
  } starts[] = {
      {"first start", "exam-pc-token-1", "exam-pc-token-2"},
      {"next start", "exam-pc-token-2", nullptr},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    openPreferences();
    run(mode.initialize(support));
    run(frame::Exam::initialize(support));
    EXPECT_TRUE(frame::PublicLearning::enabled());
    EXPECT_TRUE(frame::Exam::activated());
    EXPECT_TRUE(frame::isKioskMode());
    EXPECT_EQ(frame::Exam::code(), start.codeStored);
    EXPECT_EQ(frame::Exam::passwordDigest(), digest);
    EXPECT_TRUE(run(frame::Exam::checkPassword("aufsicht")));
    EXPECT_FALSE(kAuthToken.value().has_value());
    EXPECT_FALSE(kThemeMode.value().has_value());

    run(kThemeMode.set(1));
    run(kAuthToken.set("this-student"));
    if (start.codeLinked) {
      frame::Exam::setCode(start.codeLinked);
      run(frame::Exam::saveCode());
    }
    // What the idle sign-out clears.
    run(ui::Preference::clearStorage());
    EXPECT_EQ(ui::StringPreference("exam_code").value(), start.codeLinked ? start.codeLinked : start.codeStored);
    EXPECT_FALSE(kThemeMode.value().has_value());
  }

  EXPECT_EQ(run(keyring->lookup("exam_code")), "exam-pc-token-2");
  EXPECT_EQ(run(keyring->lookup("auth_token")), std::nullopt);
  const auto stored = json::parse(offline_test::readFile(support + "/preferences.json"));
  EXPECT_EQ(stored, boost::json::value(boost::json::object{{"exam_password", digest}}));
  run(keyring->clear("exam_code"));
}

// The sign-out's own requests (the push token's removal) still carry the student's token: the
// preferences are cleared once more only after it.
TEST_F(PublicComputer, theIdleSignOutRunsWhileTheTokenIsStillStored) {
  placeMarker();
  std::vector<bool> tokenStored;
  mode.configure([&]() -> async::Task<void> {
    tokenStored.push_back(kAuthToken.value().has_value());
    co_await async::nextTurn();
    tokenStored.push_back(kAuthToken.value().has_value());
  });
  run(mode.initialize(support));
  run(kAuthToken.set("this-student"));
  clock.advance(std::chrono::seconds(902));
  ui_test::drainPending();
  EXPECT_EQ(tokenStored, (std::vector<bool>{true, true}));
  EXPECT_FALSE(kAuthToken.value().has_value()) << "cleared once the sign-out is over";
}

// The idle time counts from the last input, also across a sign-in made without any.
TEST_F(PublicComputer, aSignInAfterALongIdleTimeIsSignedOutAtTheNextTick) {
  placeMarker();
  int signOuts = 0;
  bool token = false;
  mode.configure([&]() -> async::Task<void> {
    ++signOuts;
    co_return;
  });
  mode.setTokenCheck([&] { return token; });
  run(mode.initialize(support));
  clock.advance(std::chrono::minutes(40));
  EXPECT_EQ(signOuts, 0);
  token = true;
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(signOuts, 1);
}

TEST_F(PublicComputer, releasesHoveringAndKeysCountAsInputButPressesDragsAndTheWheelDoNot) {
  placeMarker();
  run(mode.initialize(support));
  auto& harness = display();
  Gtk::Label label("Öffentlicher PC");
  harness.show(label);
  GdkWindow* window = harness.window().get_window()->gobj();
  struct Case {
    const char* name;
    GdkEventType type;
    guint state;
    bool counts;
  } cases[] = {
      // clang-format off
      {"release", GDK_BUTTON_RELEASE, 0, true},
      {"press", GDK_BUTTON_PRESS, 0, false},
      {"hover", GDK_MOTION_NOTIFY, 0, true},
      {"drag", GDK_MOTION_NOTIFY, GDK_BUTTON1_MASK, false},
      {"wheel", GDK_SCROLL, 0, false},
      {"key", GDK_KEY_PRESS, 0, true},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clock.advance(std::chrono::seconds(5));
    const auto before = mode.lastActivity();
    GdkEvent* event = gdk_event_new(c.type);
    event->any.window = GDK_WINDOW(g_object_ref(window));
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window))));
    if (c.type == GDK_MOTION_NOTIFY) event->motion.state = c.state;
    if (c.type == GDK_SCROLL) event->scroll.direction = GDK_SCROLL_DOWN;
    if (c.type == GDK_KEY_PRESS) event->key.keyval = GDK_KEY_a;
    EXPECT_EQ(public_learning::countsAsActivity(*event), c.counts);
    gdk_display_put_event(gdk_window_get_display(window), event);
    gdk_event_free(event);
    // Pointer motion is held for the frame clock's event flush.
    gdk_frame_clock_request_phase(gdk_window_get_frame_clock(window), GDK_FRAME_CLOCK_PHASE_FLUSH_EVENTS);
    harness.waitForFrame(2);
    ui_test::drainPending();
    EXPECT_EQ(mode.lastActivity() != before, c.counts);
  }
  harness.screenshot("public_computer");
}

}  // namespace
