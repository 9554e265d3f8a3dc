/*
 * Opens one preference store for the process and shares it among all preference objects. The first
 * init() spawns runOpen(), which loads the store, publishes it in State, runs the migrations and
 * then completes an OpenOperation; callers that arrive meanwhile wait on it, and later ones get
 * its result at once. Choices made before the load, such as RAM-only mode and kept keys, are
 * remembered in State and applied when the store arrives. A failed opening is forgotten, so that
 * the next init() starts afresh.
 */
#include "ui/preferences/preference.h"

#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <system_error>

#include "ui/log/logger.h"
#include "ui/preferences/secret_availability.h"
#include "ui/platform/app_directories.h"
#include "platform/async/gio_async.h"

namespace ui {

namespace {

const Logger kLog("preferences");

// The one opening of the store, awaited by every caller of init() while it runs.
struct OpenOperation {
  struct Awaiter;
  bool finished = false;
  std::shared_ptr<PreferenceStore> store;
  std::exception_ptr error;
  std::list<Awaiter*> waiters;

  // Puts its own address in the waiters list while its coroutine is suspended, hence the deleted
  // copy constructor.
  struct Awaiter {
    std::shared_ptr<OpenOperation> op;
    std::coroutine_handle<> handle;
    std::list<Awaiter*>::iterator position;
    bool queued = false;

    explicit Awaiter(std::shared_ptr<OpenOperation> operation) : op(std::move(operation)) {}
    Awaiter(const Awaiter&) = delete;
    ~Awaiter() {
      // A coroutine destroyed while waiting takes itself off the list, so complete() never resumes
      // a dead handle. std::list keeps the other waiters' positions valid.
      if (queued) op->waiters.erase(position);
    }
    bool await_ready() const noexcept { return op->finished; }
    void await_suspend(std::coroutine_handle<> h) {
      handle = h;
      queued = true;
      position = op->waiters.insert(op->waiters.end(), this);
    }
    // Runs once per caller, so each one gets the same store or the same exception.
    std::shared_ptr<PreferenceStore> await_resume() {
      if (op->error) std::rethrow_exception(op->error);
      return op->store;
    }
  };

  void complete(std::shared_ptr<PreferenceStore> result, std::exception_ptr failure) {
    // The outcome is recorded before anyone is resumed: resumed callers read it, and a new caller
    // that sees finished no longer queues.
    finished = true;
    store = std::move(result);
    error = failure;
    // Takes the front anew each round instead of iterating, because resumed code may destroy other
    // waiters and so change the list.
    while (!waiters.empty()) {
      Awaiter* next = waiters.front();
      waiters.pop_front();
      // Cleared before resuming, since the position is already gone from the list and the
      // destructor must not erase it again.
      next->queued = false;
      next->handle.resume();
    }
  }
};

// The open operation stays here after success, which makes later init() calls return without
// loading again.
struct State {
  std::optional<PreferenceStoreSetup> setup;
  std::shared_ptr<PreferenceStore> loaded;
  std::shared_ptr<OpenOperation> open;
  // Whether a migration table has been run on the open store (or is being run).
  bool migrationsRun = false;
  bool ramOnly = false;
  std::set<std::string> kept;
};

State& state() {
  static State instance;
  return instance;
}

const PreferenceStoreSetup& setup() {
  // The default setup is worked out only on first use, and not at all if resetForTesting() has
  // supplied one.
  auto& s = state();
  if (!s.setup) s.setup = Preference::defaultSetup();
  return *s.setup;
}

class PreferenceMigrationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Resets the file at most once: the second load stands outside the try, so its errors reach the
// caller. A std::system_error from the first load is not caught either, so a file that merely
// cannot be read is not deleted.
async::Task<std::shared_ptr<PreferenceStore>> loadPreferences(PreferenceStoreSetup where) {
  // Carries the message out of the handler, because co_await is not allowed inside a catch block.
  std::string corruption;
  try {
    auto store = co_await PreferenceStore::load(where);
    // Migrations cannot tell which version a file of another kind has reached: a corrupt file.
    if (auto version = store->get(Preference::kMigrationVersionKey); version && !version->is_int64()) {
      // getInt() is called only for its error text: a version stored as "3" throws "holds a text,
      // not an integer", which is passed on as a format error to the outer handler.
      try {
        (void)store->getInt(Preference::kMigrationVersionKey);
      } catch (const PreferenceKindError& e) {
        throw PreferencesFormatError(e.what());
      }
    }
    co_return store;
  } catch (const PreferencesFormatError& e) {
    corruption = e.what();
  }
  kLog.warning("Preferences file corrupt, resetting it: " + corruption);
  std::string path = where.filePath;
  auto removeFile = [path] {
    // A file that is already gone is fine, as absence is the goal.
    if (g_remove(path.c_str()) != 0 && errno != ENOENT)
      throw std::system_error(errno, std::generic_category(), "cannot remove " + path);
  };
  co_await async::runOnWorker(std::move(removeFile));
  co_return co_await PreferenceStore::load(where);
}

// An absent version counts as 0, so a table with step 1 runs it once and stores 1; on the next
// start 1 <= 1 skips it.
async::Task<void> runPreferencesMigrations(PreferenceMigrations migrations, std::shared_ptr<PreferenceStore> store) {
  std::int64_t current = store->getInt(Preference::kMigrationVersionKey).value_or(0);
  kLog.debug(std::string("Current local storage migration version (") + Preference::kMigrationVersionKey +
             "): " + std::to_string(current));
  for (auto& [version, step] : migrations) {  // std::map: ascending
    if (version <= current) continue;
    kLog.debug("Starting preference migration to version " + std::to_string(version) + "...");
    // An empty step is passed over without its version being recorded.
    if (!step) continue;
    std::string failure;
    try {
      co_await step(store);
      // Recorded after each step, so a failure in step 3 leaves 2 stored and the next attempt
      // resumes at 3. A step whose version could not be stored may run again and must tolerate
      // that.
      if (!co_await store->setInt(Preference::kMigrationVersionKey, version))
        throw std::runtime_error("the version could not be stored");
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (!failure.empty())
      throw PreferenceMigrationError("Failed to migrate preferences to version " + std::to_string(version) + ": " + failure);
    kLog.debug("Successfully migrated to version " + std::to_string(version));
    current = version;
  }
}

async::Task<void> runOpen(std::shared_ptr<OpenOperation> op, PreferenceMigrations migrations) {
  std::shared_ptr<PreferenceStore> store;
  std::exception_ptr failure;
  try {
    store = co_await loadPreferences(setup());
    // Differs when resetForTesting() replaced the state during the load; the store then goes to
    // the waiters but is not published.
    if (state().open == op) {
      // Applied before the migrations, so that their writes already obey the kept keys and
      // RAM-only mode.
      store->keepStored(state().kept);
      if (state().ramOnly) store->switchToMemoryOnly();
      state().loaded = store;  // readable before any migration runs
    }
    co_await runPreferencesMigrations(std::move(migrations), store);
  } catch (...) {
    failure = std::current_exception();
  }
  // Forgotten before the waiters resume, so a caller that reacts to the failure by calling init()
  // starts a new opening instead of joining this one.
  if (failure && state().open == op) {
    state().open = nullptr;
    state().migrationsRun = false;
  }
  op->complete(failure ? nullptr : store, failure);
}

}  // namespace

PreferenceStoreSetup Preference::defaultSetup() {
  return {applicationSupportDirectory() + "/preferences.json", std::make_shared<LibsecretStore>()};
}

void Preference::resetForTesting(PreferenceStoreSetup where) {
  // Also drops a running operation, which then no longer matches state().open and leaves the new
  // state alone.
  state() = State{};
  state().setup = std::move(where);
}

// False before the store is loaded, too.
bool secretsAvailable() { return state().loaded && state().loaded->secretsAvailable(); }

// Loads the store a second time, since a PreferenceStore does not return to the service once it
// was unavailable. This load also moves credentials still waiting in the file.
async::Task<bool> retrySecrets() {
  auto current = state().loaded;
  if (!current || current->secretsAvailable()) co_return current != nullptr;
  // In RAM-only mode the values in memory may differ from the disk, and a reload would replace
  // them.
  if (current->memoryOnly()) co_return false;
  auto again = co_await loadPreferences(setup());
  if (!again->secretsAvailable()) co_return false;
  // The new store starts with no kept keys, so they are set again before it is published.
  again->keepStored(state().kept);
  // Values written in this run went to the file already; the credentials now come from the service.
  state().loaded = again;
  co_return true;
}

PreferenceStore& Preference::loadedStore() {
  if (!state().loaded) throw PreferencesNotInitialized();
  return *state().loaded;
}

async::Task<std::shared_ptr<PreferenceStore>> Preference::init(PreferenceMigrations migrations) {
  auto& s = state();
  if (!s.open) {
    // Set before the spawn so that other callers find the operation and join it.
    s.open = std::make_shared<OpenOperation>();
    s.migrationsRun = !migrations.empty();
    // A local copy, because runOpen() clears state().open on failure, possibly before the line
    // that awaits it.
    auto op = s.open;
    async::spawn(runOpen(op, std::move(migrations)));
    co_return co_await OpenOperation::Awaiter(op);
  }
  auto op = s.open;
  auto store = co_await OpenOperation::Awaiter(op);
  // A write that came before the entry routine opened the store without migrations; the
  // entry routine's table still runs, once.
  if (!migrations.empty() && !state().migrationsRun && state().open == op) {
    // Set before the await, so that another caller with a table does not run the migrations at the
    // same time.
    state().migrationsRun = true;
    std::exception_ptr failure;
    try {
      co_await runPreferencesMigrations(std::move(migrations), store);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // Lets a later init() retry the table; the operation itself stays, because the store did
      // open.
      if (state().open == op) state().migrationsRun = false;
      std::rethrow_exception(failure);
    }
  }
  co_return store;
}

async::Task<bool> Preference::removeKey(std::string key) {
  // As with setting a value, the removal happens on a later turn and not within the call.
  co_await async::nextTurn();
  auto store = co_await init();
  co_return co_await store->remove(std::move(key));
}

async::Task<void> Preference::clearStorage() {
  auto store = co_await init();
  co_await store->clear();
}

void Preference::keepStored(std::set<std::string> keys) {
  // Remembered as well as passed on, so the call works both before and after the load.
  state().kept = keys;
  if (state().loaded) state().loaded->keepStored(std::move(keys));
}

void Preference::switchToRamOnly() {
  state().ramOnly = true;
  if (state().loaded) state().loaded->switchToMemoryOnly();
}

async::Task<bool> SeenDialogPreference::openIfUnseenFor(std::string key, DialogCallback showDialog) {
  auto store = co_await init();
  bool seen = store->getBool(key).value_or(false);
  if (!seen) {
    // The flag is written only after the dialog has finished; if it throws, nothing is stored and
    // the dialog appears again next time.
    co_await showDialog();
    co_await store->setBool(key, true);
  }
  co_return seen;
}

async::Task<bool> SeenKeyDialogPreference::openIfUnseenFor(std::string key, std::string seenKey, DialogCallback showDialog) {
  auto store = co_await init();
  // An absent value equals no text, not even an empty one. With "a" stored and "b" asked, the
  // dialog shows and "b" replaces "a"; asking for "a" again would show it once more.
  bool seen = store->getString(key) == seenKey;
  if (!seen) {
    co_await showDialog();
    co_await store->setString(key, seenKey);
  }
  co_return seen;
}

}  // namespace ui
