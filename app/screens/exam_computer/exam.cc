/*
 * Keeps the state of a computer locked to exams: its code, the digest of the administrator
 * password and the sessions started on it. One process-wide object backs the static members, and
 * initialize fills it from the preferences and the marker file before anything relies on stored
 * values. Passwords are hashed and verified on a worker thread, and the outcome is written to the
 * state after the await. connect ties the state to the provider: it records started sessions,
 * takes over new passwords and decides whether the window may close.
 */
#include "screens/exam_computer/exam.h"

#include <glib.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "frame/locked_modes.h"
#include "frame/routes.h"
#include "platform/async/gio_async.h"
#include "provider/api/api_provider.h"
#include "provider/auth/auth_token.h"
#include "screens/exam_computer/password_dialog.h"
#include "screens/question/question_screen.h"
#include "ui/log/logger.h"
#include "ui/platform/app_directories.h"
#include "ui/preferences/preference.h"

namespace exam_computer {

namespace {

const ui::Logger kExamLog("exam_computer");
const ui::BoolPreference kActivated("exam_activated");
const ui::StringPreference kPassword("exam_password");
const ui::StringPreference kCode("exam_code");
// "<digest of the token>\n<id>\n<id>…": the token itself stays with the secrets.
const ui::StringPreference kStartedSessions("exam_started_sessions");

struct State {
  std::string code;
  std::string passwordDigest;
  std::string supportDirectory;
  // Raised by every take-over, so that of two digests in the making the later one wins.
  std::uint64_t passwordGeneration = 0;
  // Wrong passwords in a row, and until when a check fails without looking.
  int wrongPasswords = 0;
  async::MonotonicTime passwordLockedUntil{};
  // Not owned; null means the default clock.
  async::Clock* clock = nullptr;
  // The exams started here and the digest of the token they were started under.
  std::set<std::string> started;
  // Hex digest of the code that `started` belongs to.
  std::string startedUnder;
  async::Subscription startedWatch;
};

State& state() {
  static State value;
  return value;
}

// The static makes the first caller run sodium_init and later ones reuse its result. A negative
// value is a failure; 1 only means the library was already set up.
void initSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

// A failed read is logged and comes back as none, so start-up goes on with an empty string.
template <typename T>
std::optional<T> readPreference(const ui::TypedPreference<T>& preference) {
  try {
    return preference.value();
  } catch (const std::exception& error) {
    kExamLog.debug(std::string("Reading ") + preference.key() + " failed: " + error.what());
    return std::nullopt;
  }
}

// The error_code overload does not throw; a path that cannot be examined counts as no marker.
bool markerExists(const std::string& path) {
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  return exists && !error;
}

// Argon2 is slow on purpose, so the hashing leaves the calling thread.
async::Task<std::string> digestOnWorker(std::string password) {
  auto work = [password = std::move(password)] { return passwordDigestOf(password); };
  co_return co_await async::runOnWorker(std::move(work));
}

}  // namespace

// The string carries its own random salt and cost settings, so hashing one password twice gives
// two different strings. Compare through digestMatches, not with ==.
std::string passwordDigestOf(const std::string& password) {
  initSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("the password digest could not be computed");
  return std::string(out);
}

bool isPasswordDigest(const std::string& text) {
  initSodium();
  // -1: not a digest string libsodium knows; 0 or 1: a digest (maybe of other cost).
  return text.rfind("$argon2", 0) == 0 && crypto_pwhash_str_needs_rehash(text.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                                         crypto_pwhash_MEMLIMIT_INTERACTIVE) >= 0;
}

std::string tokenDigest(const std::string& token) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, token.c_str(), -1);
  std::string out = digest;
  g_free(digest);
  return out;
}

// The first line is the token digest, each further non-empty line a session id. With nothing
// stored `startedUnder` stays empty and equals no real digest, which has 64 hex digits.
void readStartedSessions() {
  auto& s = state();
  s.started.clear();
  s.startedUnder.clear();
  std::istringstream lines(readPreference(kStartedSessions).value_or(""));
  std::getline(lines, s.startedUnder);
  for (std::string id; std::getline(lines, id);)
    if (!id.empty()) s.started.insert(id);
}

bool digestMatches(const std::string& digest, const std::string& typed) {
  // Without a usable digest no password is right, not even an empty one.
  if (digest.empty() || !isPasswordDigest(digest)) return false;
  return crypto_pwhash_str_verify(digest.c_str(), typed.data(), typed.size()) == 0;
}

}  // namespace exam_computer

// The exam computer's members of the shell's Exam.
namespace frame {

using namespace exam_computer;

async::Task<void> Exam::initialize(std::string supportDirectory) {
  auto& s = state();
  // Set before the marker is looked up below, since examMarkerPath would otherwise fall back to
  // the default directory.
  s.supportDirectory = supportDirectory.empty() ? ui::applicationSupportDirectory() : std::move(supportDirectory);
  s.code = readPreference(kCode).value_or("");
  s.passwordDigest = readPreference(kPassword).value_or("");
  readStartedSessions();
  // The marker decides, whatever "exam_activated" says. Switching the mode on ends a student's
  // sign-in left on the machine.
  Exam::setActivated(markerExists(examMarkerPath()));
  if (Exam::activated()) {
    try {
      co_await provider::setAuthToken(std::nullopt);
    } catch (const std::exception& error) {
      kExamLog.debug(std::string("Forgetting the student's sign-in failed: ") + error.what());
    }
  }
  // A stored value that is no digest is taken as the password itself, hashed and written back.
  if (!s.passwordDigest.empty() && !isPasswordDigest(s.passwordDigest)) {
    kExamLog.info("Replacing the stored exam password by its digest");
    co_await takeOverPassword(s.passwordDigest);
  }
}

const std::string& Exam::code() { return state().code; }
void Exam::setCode(std::string code) { state().code = std::move(code); }
// Only fills a gap: a code already in memory wins over the stored one.
void Exam::reloadCode() {
  if (state().code.empty()) state().code = readPreference(kCode).value_or("");
}
const std::string& Exam::passwordDigest() { return state().passwordDigest; }

std::string Exam::markerPath(const std::string& supportDirectory, const std::string& name) {
  return supportDirectory + "\\" + name;
}

std::string Exam::examMarkerPath() {
  auto& s = state();
  if (s.supportDirectory.empty()) s.supportDirectory = ui::applicationSupportDirectory();
  return markerPath(s.supportDirectory, "exam");
}

// Only switches the mode off: it deletes the marker, which decides at the next start, and stores
// false. A marker that is already gone is no error to remove().
async::Task<void> Exam::saveActivated() {
  std::error_code error;
  std::filesystem::remove(examMarkerPath(), error);
  if (error) kExamLog.debug("Deleting the exam marker failed: " + error.message());
  co_await kActivated.set(false);
}

async::Task<void> Exam::saveCode() { co_await kCode.set(state().code); }

async::Task<void> Exam::savePassword() { co_await kPassword.set(state().passwordDigest); }

async::Task<void> Exam::takeOverPassword(std::string password) {
  // Two calls get, say, generations 1 and 2. If the first digest is finished last, 1 no longer
  // equals 2 and it is dropped, so the older password does not replace the newer one.
  const std::uint64_t generation = ++state().passwordGeneration;
  std::string digest = co_await digestOnWorker(std::move(password));
  if (generation != state().passwordGeneration) co_return;
  state().passwordDigest = std::move(digest);
  co_await savePassword();
}

void Exam::setClock(async::Clock& clock) { state().clock = &clock; }

// Locked until 10 s with the clock at 7 s, this gives 3 s; at 12 s the difference is negative and
// becomes zero.
async::Duration Exam::passwordWait() {
  auto& s = state();
  async::Clock& clock = s.clock ? *s.clock : async::defaultClock();
  const async::Duration left = s.passwordLockedUntil - clock.now();
  return left.count() > 0 ? left : async::Duration(0);
}

async::Task<bool> Exam::checkPassword(std::string typed) {
  // Guessing costs time: a student at the station cannot try passwords at machine speed.
  if (passwordWait().count() > 0) co_return false;
  // The digest is copied here, so the worker does not touch the shared state.
  auto work = [digest = state().passwordDigest, typed = std::move(typed)] { return digestMatches(digest, typed); };
  const bool right = co_await async::runOnWorker(std::move(work));
  auto& s = state();
  if (right) {
    s.wrongPasswords = 0;
    co_return true;
  }
  async::Clock& clock = s.clock ? *s.clock : async::defaultClock();
  async::Duration wait = std::chrono::seconds(1);
  // The wait doubles for each earlier wrong password in the row: 1 s after the first, 2 s after
  // the second, 4 s after the third, as far as the limit allows. The loop stops at the limit, so a
  // long row of failures cannot overflow the value, and min() trims the last doubling.
  for (int i = 0; i < s.wrongPasswords && wait < kLongestPasswordWait; ++i) wait *= 2;
  ++s.wrongPasswords;
  s.passwordLockedUntil = clock.now() + std::min(wait, kLongestPasswordWait);
  co_return false;
}

std::set<std::string> Exam::startedSessions() {
  const auto& s = state();
  // Sessions started under another code are hidden here, not deleted; rememberStarted drops them
  // once it runs under the new code.
  if (s.code.empty() || s.startedUnder != tokenDigest(s.code)) return {};
  return s.started;
}

async::Task<void> Exam::rememberStarted(std::set<std::string> ids) {
  auto& s = state();
  if (s.code.empty()) co_return;
  const std::string under = tokenDigest(s.code);
  if (s.startedUnder != under) s.started.clear(), s.startedUnder = under;
  const std::size_t before = s.started.size();
  s.started.insert(ids.begin(), ids.end());
  // The set only grows after `before` was taken, so an equal size means no new id and nothing to
  // write.
  if (s.started.size() == before) co_return;
  std::string text = under;
  for (const auto& id : s.started) text += "\n" + id;
  co_await kStartedSessions.set(text);
}

void Exam::connect(provider::ApiProvider& provider) {
  // The provider learns of a start when the server took it; it is on disk before the next one.
  state().startedWatch = provider.addListener([&provider] {
    if (!Exam::activated() || provider.startedExamSessionIDs.empty()) return;
    const auto kept = startedSessions();
    // std::includes needs both ranges sorted, which a std::set provides. The test spares a
    // coroutine for notifications that bring no new session.
    if (std::includes(kept.begin(), kept.end(), provider.startedExamSessionIDs.begin(),
                      provider.startedExamSessionIDs.end()))
      return;
    async::spawn(rememberStarted(provider.startedExamSessionIDs));
  });
  provider.keepExamAdminPassword = [](std::string password) { return takeOverPassword(std::move(password)); };
  // A result of true lets the window close. If the record sets only passwordPromptOnExamCancel,
  // the prompt appears while a question screen is on top, and otherwise the window closes at once.
  Exam::setExitRule([&provider]() -> async::Task<bool> {
    const auto& computer = provider.examComputer;
    // While an exam runs, closing the window cancels it: the stricter of the two rules holds
    // (the exam-cancel prompt or the exit prompt). Without the record (it could not be fetched)
    // a stored password still guards the way out.
    auto* top = frame::AppNavigator::navigator().topContent();
    const bool examRunning = dynamic_cast<screens::question::QuestionScreen*>(top) != nullptr;
    bool ask = false;
    if (!computer) ask = !state().passwordDigest.empty();
    else ask = computer->passwordPromptOnExitApp || (examRunning && computer->passwordPromptOnExamCancel);
    if (!ask) co_return true;
    co_return co_await askPassword(frame::AppNavigator::navigator());
  });
}

void Exam::resetForTesting() {
  state() = State{};
  Exam::setActivated(false);
  Exam::setExitRule({});
}

}  // namespace frame
