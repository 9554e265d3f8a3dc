// Typed preferences: constant objects naming one key and one kind of the preference store.
//
//   const ui::IntPreference kThemeMode("theme_mode");
//   int mode = kThemeMode.value().value_or(0);   // synchronous, from memory
//   co_await kThemeMode.set(2);                  // changes memory, then the file
//
// The entry routine opens the store once with Preference::init(migrations); reads before that
// fail with "Preferences not initialized yet". "auth_token" and "exam_code" are kept in the
// Secret Service, never in the file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "ui/preferences/key_value_store.h"
#include "platform/async/task.h"

namespace ui {

class PreferencesNotInitialized : public std::logic_error {
 public:
  PreferencesNotInitialized() : std::logic_error("Preferences not initialized yet") {}
};

using PreferenceMigration = std::function<async::Task<void>(std::shared_ptr<PreferenceStore>)>;
using PreferenceMigrations = std::map<std::int64_t, PreferenceMigration>;

class Preference {
 public:
  // The reserved key of the highest migration applied.
  static constexpr const char* kMigrationVersionKey = "migration_version";

  explicit Preference(std::string key) : _key(std::move(key)) {}
  const std::string& key() const { return _key; }

  async::Task<bool> remove() const { return removeKey(_key); }

  // Opens the store once per process and runs the migrations above the stored version.
  // Concurrent callers share one opening. Throws when the load or a migration fails; a later
  // call then tries again.
  static async::Task<std::shared_ptr<PreferenceStore>> init(PreferenceMigrations migrations = {});
  static async::Task<void> clearStorage();
  static void switchToRamOnly();
  // Keys that stay stored on disk, also after switchToRamOnly(), and that clearStorage() leaves
  // alone (a computer's own set-up, which is no user's data). For this process.
  static void keepStored(std::set<std::string> keys);

  // Where the store is kept: the application-support directory and the Secret Service unless
  // a test sets otherwise. Resets the process-wide state (for tests).
  static void resetForTesting(PreferenceStoreSetup setup);
  static PreferenceStoreSetup defaultSetup();

 protected:
  // The loaded store; throws PreferencesNotInitialized before the first successful load.
  static PreferenceStore& loadedStore();
  static async::Task<bool> removeKey(std::string key);

 private:
  std::string _key;
};

template <typename T>
class TypedPreference : public Preference {
 public:
  using Preference::Preference;

  // Nothing when the key is absent; throws PreferenceKindError when it holds another kind.
  std::optional<T> value() const { return getFromPrefs(loadedStore()); }
  // Waits for the store to open, then writes. The result is the store's success flag.
  async::Task<bool> set(T newValue) const { return setKey(key(), std::move(newValue)); }

  std::optional<T> getFromPrefs(const PreferenceStore& store) const {
    if constexpr (std::is_same_v<T, std::string>) return store.getString(key());
    else if constexpr (std::is_same_v<T, bool>) return store.getBool(key());
    else if constexpr (std::is_same_v<T, std::int64_t>) return store.getInt(key());
    else return store.getDouble(key());
  }
  static async::Task<bool> setInPrefs(std::shared_ptr<PreferenceStore> store, std::string key, T newValue) {
    if constexpr (std::is_same_v<T, std::string>) return store->setString(std::move(key), std::move(newValue));
    else if constexpr (std::is_same_v<T, bool>) return store->setBool(std::move(key), newValue);
    else if constexpr (std::is_same_v<T, std::int64_t>) return store->setInt(std::move(key), newValue);
    else return store->setDouble(std::move(key), newValue);
  }

 private:
  static async::Task<bool> setKey(std::string key, T newValue) {
    // Even on an open store the write lands on a later turn, never within the call.
    co_await async::nextTurn();
    auto store = co_await Preference::init();
    co_return co_await setInPrefs(store, std::move(key), std::move(newValue));
  }
};

class StringPreference : public TypedPreference<std::string> {
  using TypedPreference::TypedPreference;
};
class BoolPreference : public TypedPreference<bool> {
  using TypedPreference::TypedPreference;
};
class IntPreference : public TypedPreference<std::int64_t> {
  using TypedPreference::TypedPreference;
};
class DoublePreference : public TypedPreference<double> {
  using TypedPreference::TypedPreference;
};

using DialogCallback = std::function<async::Task<void>()>;

// A dialog shown once: the flag is stored after the dialog closed.
class SeenDialogPreference : public BoolPreference {
 public:
  using BoolPreference::BoolPreference;
  // Shows the dialog when not seen yet; returns whether it had been seen before the call.
  async::Task<bool> openIfUnseen(DialogCallback showDialog) const { return openIfUnseenFor(key(), std::move(showDialog)); }

 private:
  static async::Task<bool> openIfUnseenFor(std::string key, DialogCallback showDialog);
};

// A dialog shown once per key text (a new key shows it again once).
class SeenKeyDialogPreference : public StringPreference {
 public:
  using StringPreference::StringPreference;
  async::Task<bool> openIfUnseen(std::string seenKey, DialogCallback showDialog) const {
    return openIfUnseenFor(key(), std::move(seenKey), std::move(showDialog));
  }

 private:
  static async::Task<bool> openIfUnseenFor(std::string key, std::string seenKey, DialogCallback showDialog);
};

}  // namespace ui
