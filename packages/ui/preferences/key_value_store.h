// The per-user key-value store under the typed preferences: one JSON file, held in memory.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/preferences/secret_store.h"
#include "platform/async/async_lock.h"
#include "platform/async/task.h"

namespace ui {

// The file holds no valid JSON object.
class PreferencesFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A typed getter met a value of another kind; getters never convert.
class PreferenceKindError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the store lives and which secret service holds its credentials.
struct PreferenceStoreSetup {
  std::string filePath;
  std::shared_ptr<SecretStore> secrets;
};

// The keys kept in the secret store instead of the file.
const std::set<std::string>& secretPreferenceKeys();

// Values are of five kinds: text, bool, 64-bit integer, double, list of texts. Reads come from
// memory; a write or removal changes memory at once and then persists, completing with
// whether that succeeded. Everything runs on the main loop.
class PreferenceStore : public std::enable_shared_from_this<PreferenceStore> {
 public:
  // Loads the file (absent: empty store) and the credentials. Throws PreferencesFormatError
  // for a file that is not a JSON object and std::system_error when it cannot be read.
  static async::Task<std::shared_ptr<PreferenceStore>> load(PreferenceStoreSetup setup);

  bool containsKey(const std::string& key) const;
  std::vector<std::string> keys() const;
  // Untyped read.
  std::optional<boost::json::value> get(const std::string& key) const;
  std::optional<std::string> getString(const std::string& key) const;
  std::optional<bool> getBool(const std::string& key) const;
  std::optional<std::int64_t> getInt(const std::string& key) const;
  std::optional<double> getDouble(const std::string& key) const;
  std::optional<std::vector<std::string>> getStringList(const std::string& key) const;

  async::Task<bool> setString(std::string key, std::string value);
  async::Task<bool> setBool(std::string key, bool value);
  async::Task<bool> setInt(std::string key, std::int64_t value);
  // Non-finite doubles have no JSON form and are refused with std::invalid_argument.
  async::Task<bool> setDouble(std::string key, double value);
  async::Task<bool> setStringList(std::string key, std::vector<std::string> value);
  async::Task<bool> remove(std::string key);
  async::Task<bool> clear();
  // A credential found in clear (an older key of the file) moves to the secret store; while
  // that fails, the clear copy stays in the file under `key`, so a later start moves it.
  // Completes with whether it moved; a credential the secret store already holds wins.
  async::Task<bool> adoptSecret(std::string key, std::string value);

  // From now on nothing reaches the file or the secret service; the values stay readable.
  void switchToMemoryOnly();
  bool memoryOnly() const { return _memoryOnly; }
  // Keys that stay stored however the store is kept (in memory-only mode the file then holds
  // only these) and that clear() leaves alone.
  void keepStored(std::set<std::string> keys);
  const std::set<std::string>& keptKeys() const { return _kept; }
  // False when no secret service answered: credentials then live for this run only.
  bool secretsAvailable() const { return _secretsAvailable; }

  // The file text for the current values: credentials left out, reals always with a fraction
  // or exponent so they read back as doubles. In memory-only mode only the kept keys.
  std::string serialize() const;

 private:
  explicit PreferenceStore(PreferenceStoreSetup setup) : _setup(std::move(setup)) {}
  async::Task<bool> put(std::string key, boost::json::value value);
  async::Task<bool> persistFile();
  async::Task<bool> persistSecret(std::string key);
  async::Task<bool> adoptLegacySecrets(boost::json::object legacy);
  // Whether a change of the key reaches the file or the secret service.
  bool _stored(const std::string& key) const { return !_memoryOnly || _kept.count(key) != 0; }

  PreferenceStoreSetup _setup;
  boost::json::object _values;
  // Credentials found in clear in an older file, written back unchanged until moved.
  boost::json::object _legacyInFile;
  bool _memoryOnly = false;
  std::set<std::string> _kept;
  bool _secretsAvailable = true;
  async::AsyncLock _fileLock;
};

}  // namespace ui
