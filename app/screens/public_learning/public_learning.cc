#include "screens/public_learning/public_learning.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "frame/locked_modes.h"
#include "frame/routes.h"
#include "offlinedb/local_database.h"
#include "provider/api/api_provider.h"
#include "provider/auth/auth_token.h"
#include "screens/exam_computer/exam.h"
#include "screens/fetcher/sign_out.h"
#include "ui/log/logger.h"
#include "ui/preferences/preference.h"
#include "utils/network/dio.h"
#include "utils/network/image_cache_manager.h"
#include "utils/offline/logbook_draft_store.h"

namespace public_learning {

namespace {

const ui::Logger kPublicLearningLog("publicLearning");
// The exam computer's own state: its link to the school, the administrator's password and the
// mode flag. No student's data, and an exam computer must start linked again.
const std::set<std::string> kExamComputerKeys = {"exam_activated", "exam_password", "exam_code"};

bool defaultTokenStored() {
  try {
    return provider::authToken().has_value();
  } catch (const std::exception&) {
    return false;
  }
}

async::Task<void> defaultSignOut(provider::ApiProvider& provider) {
  auto failure = [](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      kPublicLearningLog.debug(std::string("Sign-out after idle time: ") + e.what());
    }
  };
  auto openFetcher = [] { frame::AppNavigator::clearAllAndNavigateNamed(frame::NavigationRoute::fetcher); };
  // Nobody is there to ask: public learning keeps nothing beyond the run anyway.
  co_await fetcher::logout(provider, failure, openFetcher);
}

// The toolkit's own handling, as before the mode installed its recorder.
void passToToolkit(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

}  // namespace

std::string markerPath(const std::string& supportDirectory) { return supportDirectory + "\\public"; }

bool markerExists(const std::string& supportDirectory) {
  return g_file_test(markerPath(supportDirectory).c_str(), G_FILE_TEST_EXISTS);
}

bool countsAsActivity(const GdkEvent& event) {
  switch (event.type) {
    case GDK_BUTTON_RELEASE:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_TOUCH_END: return true;
    case GDK_MOTION_NOTIFY: {
      constexpr guint buttons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK;
      return (event.motion.state & buttons) == 0;
    }
    default: return false;
  }
}

PublicLearningMode::PublicLearningMode(offlinedb::LocalDatabase& database, provider::ApiProvider& provider,
                                       async::Clock& clock)
    : _database(database), _provider(provider), _clock(&clock) {}

PublicLearningMode::~PublicLearningMode() {
  if (_timer) _clock->cancel(_timer);
  if (_recording) gdk_event_handler_set(&passToToolkit, nullptr, nullptr);
  if (!_entered) return;
  frame::PublicLearning::setEnabled(false);
  network::CustomDioCacheInterceptor::setMemoryOnly(false);
  network::ImageCacheManager::instance().setMemoryOnly(false);
  _database.setMemoryOnly(false);
  offline::LogbookDraftStore::instance().setMemoryOnly(false);
}

void PublicLearningMode::_recordActivity(GdkEvent* event, gpointer mode) {
  if (event && countsAsActivity(*event)) static_cast<PublicLearningMode*>(mode)->addActivity();
  gtk_main_do_event(event);
}

async::Task<void> PublicLearningMode::initialize(std::string supportDirectory) {
  const bool enabled = markerExists(supportDirectory);
  frame::PublicLearning::setEnabled(enabled);
  if (!enabled) co_return;
  _entered = true;
  // A public computer that is also an exam computer runs both modes, but the exam computer's
  // state stays stored: no start and no sign-out of public learning wipes it.
  std::error_code unknown;
  if (std::filesystem::exists(frame::Exam::markerPath(supportDirectory, "exam"), unknown))
    ui::Preference::keepStored(kExamComputerKeys);
  // The clearing reaches the stored file before the switch, so it always applies to it.
  co_await ui::Preference::clearStorage();
  ui::Preference::switchToRamOnly();
  network::CustomDioCacheInterceptor::setMemoryOnly(true);
  network::ImageCacheManager::instance().setMemoryOnly(true);
  _database.setMemoryOnly(true);
  offline::LogbookDraftStore::instance().setMemoryOnly(true);
  _startGlobalObserver();
  addActivity();
}

void PublicLearningMode::configure(std::function<async::Task<void>()> signOut) { _signOut = std::move(signOut); }
void PublicLearningMode::setTokenCheck(std::function<bool()> tokenStored) { _tokenStored = std::move(tokenStored); }

void PublicLearningMode::addActivity() { _lastActivity = _clock->now(); }

void PublicLearningMode::idleCheck() {
  if (!_lastActivity) return;
  if (_clock->now() - *_lastActivity <= kIdleLimit) return;
  const bool signedIn = _tokenStored ? _tokenStored() : defaultTokenStored();
  // One sign-out at a time: the token stays stored until it is over.
  if (!signedIn || _signingOut) return;
  ++_signOuts;
  _signingOut = true;
  // The sign-out empties the preferences itself in this mode; once more when it is over, so a
  // write that came in meanwhile goes too. Not awaited by the timer.
  async::spawn([](PublicLearningMode& mode, async::LivenessGuard alive, std::function<async::Task<void>()> signOut,
                  provider::ApiProvider& provider) -> async::Task<void> {
    if (signOut) co_await signOut();
    else co_await defaultSignOut(provider);
    co_await ui::Preference::clearStorage();
    if (alive) mode._signingOut = false;
  }(*this, _liveness.guard(), _signOut, _provider));
}

void PublicLearningMode::_startGlobalObserver() {
  _installActivityRecorder();
  if (_timer) return;
  _scheduleTick();
}

void PublicLearningMode::_scheduleTick() {
  _timer = _clock->schedule(_clock->now() + kIdleCheckInterval, [this] {
    _timer = 0;
    _scheduleTick();
    idleCheck();
  });
}

void PublicLearningMode::_installActivityRecorder() {
  if (_recording) return;
  _recording = true;
  gdk_event_handler_set(&PublicLearningMode::_recordActivity, this, nullptr);
}

}  // namespace public_learning
