/*
 * Keeps preferences in one in-memory JSON object and mirrors it to two places: a JSON file for
 * ordinary keys and a secret store for the keys in secretPreferenceKeys(). Loading merges both
 * sources into _values, and the getters read from there alone. Writers change _values first and
 * then call persistSecret() or persistFile(), which take the current memory as the state to save.
 * A credential found in the file waits in _legacyInFile until the secret store has it or a new
 * value or removal replaces it.
 */
#include "ui/preferences/key_value_store.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/json/json.h"
#include "ui/log/logger.h"
#include "ui/preferences/atomic_file.h"
#include "platform/async/gio_async.h"

namespace ui {

namespace json = boost::json;

namespace {

const Logger kLog("preferences");

const char* kindName(const json::value& v) {
  switch (v.kind()) {
    case json::kind::string: return "text";
    case json::kind::bool_: return "bool";
    case json::kind::int64:
    case json::kind::uint64: return "integer";
    case json::kind::double_: return "double";
    case json::kind::array: return "list";
    case json::kind::object: return "object";
    case json::kind::null: return "null";
  }
  return "value";
}

// Looks at the first letter only: "integer" gives "an integer", "list of texts" gives "a list of
// texts".
std::string withArticle(std::string_view noun) {
  bool vowel = !noun.empty() && std::string_view("aeiou").find(noun.front()) != std::string_view::npos;
  return std::string(vowel ? "an " : "a ") + std::string(noun);
}

[[noreturn]] void wrongKind(const std::string& key, const json::value& v, const char* wanted) {
  throw PreferenceKindError("Preference \"" + key + "\" holds " + withArticle(kindName(v)) + ", not " + withArticle(wanted));
}

// A number beyond the double range reads as infinity, which has no JSON form to write back.
bool holdsNonFinite(const json::value& v) {
  // Recurses through lists and objects, so [1.5, [1e999]] counts as non-finite because of its
  // innermost item. The caller then drops the whole top-level preference, not just that item.
  switch (v.kind()) {
    case json::kind::double_: return !std::isfinite(v.get_double());
    case json::kind::array:
      for (const auto& item : v.get_array())
        if (holdsNonFinite(item)) return true;
      return false;
    case json::kind::object:
      for (const auto& [key, item] : v.get_object())
        if (holdsNonFinite(item)) return true;
      return false;
    default: return false;
  }
}

bool isSecret(const std::string& key) { return secretPreferenceKeys().count(key) > 0; }

}  // namespace

const std::set<std::string>& secretPreferenceKeys() {
  // Built on the first call and constant afterwards, so the returned reference can be held for as
  // long as the program runs.
  static const std::set<std::string> keys = {"auth_token", "exam_code"};
  return keys;
}

async::Task<std::shared_ptr<PreferenceStore>> PreferenceStore::load(PreferenceStoreSetup setup) {
  // Copied out because setup is moved into the store below, while the worker still needs a path of
  // its own.
  std::string path = setup.filePath;
  auto read = [path] {
    removeStaleTempFilesOnWorker(path);
    return readFileOnWorker(path);
  };
  // The secret service is asked while the file is read, for every credential at once: each
  // answer is a round trip to another process.
  std::optional<async::Task<std::map<std::string, std::string>>> lookup;
  // Started before the file read is awaited, so both waits overlap; the answer is collected
  // further down, once the file has been parsed.
  if (setup.secrets) {
    lookup.emplace(setup.secrets->lookupAll(secretPreferenceKeys()));
    lookup->start();
  }
  std::optional<std::string> text = co_await async::runOnWorker(std::move(read));
  // The constructor is private, which rules out std::make_shared here.
  std::shared_ptr<PreferenceStore> store(new PreferenceStore(std::move(setup)));
  json::object legacy;
  if (text) {
    json::value parsed;
    try {
      // Huge numbers are accepted as infinity so that one of them costs only its own preference in
      // the loop below, not the whole file.
      parsed = ::json::parse(*text, ::json::HugeReals::infinite);
    } catch (const ::json::ParseError& error) {
      throw PreferencesFormatError(error.reason());
    }
    // Valid JSON of another shape, such as [] or 3, is refused as well.
    if (!parsed.is_object()) throw PreferencesFormatError("the file holds no JSON object");
    for (auto& [key, value] : parsed.get_object()) {
      std::string name(key);
      // Dropped from memory only; the entry leaves the file with the next write, since serialize()
      // works from memory.
      if (holdsNonFinite(value)) {
        kLog.warning("Preference \"" + name + "\" holds a number beyond the double range; dropped");
        continue;
      }
      // Clear-text credentials are set aside instead of entering _values, because
      // adoptLegacySecrets() takes a key already in _values as proof that a newer copy exists.
      if (isSecret(name)) {
        legacy[name] = value;
      } else {
        store->_values[name] = value;
      }
    }
  }
  if (lookup) {
    try {
      for (auto& [key, secret] : co_await std::move(*lookup)) store->_values[key] = json::string(secret);
    } catch (const SecretServiceUnavailable& e) {
      kLog.warning(std::string("No Secret Service, sign-in data are kept for this run only: ") + e.what());
      store->_secretsAvailable = false;
    }
  } else {
    store->_secretsAvailable = false;
  }
  // Must follow the lookup: it depends on both the credentials now in _values and the final
  // _secretsAvailable.
  co_await store->adoptLegacySecrets(std::move(legacy));
  co_return store;
}

async::Task<bool> PreferenceStore::adoptSecret(std::string key, std::string value) {
  // Holds a reference across the awaits, so the store outlives this coroutine even if its callers
  // let go of it. The other writing methods do the same.
  auto self = shared_from_this();
  if (!isSecret(key)) throw std::invalid_argument("Preference \"" + key + "\" is no credential");
  json::object legacy;
  legacy[key] = json::string(value);
  co_return co_await adoptLegacySecrets(std::move(legacy));
}

// Gives each entry one of three outcomes: discarded (not text, or already known), moved to the
// secret store, or kept in _legacyInFile. Only the last makes the result false, so a discarded
// entry still counts as settled.
async::Task<bool> PreferenceStore::adoptLegacySecrets(json::object legacy) {
  // Collected over the loop so that the file is rewritten at most once, and not at all when no
  // entry left it.
  bool fileChanged = false;
  bool allMoved = true;
  for (auto& [key, value] : legacy) {
    std::string name(key);
    if (!value.is_string()) {  // not a credential we could use; it leaves the file
      fileChanged = true;
      continue;
    }
    if (_values.contains(name)) {  // the secret store already holds a newer one
      fileChanged = true;
      continue;
    }
    // Set before the service is asked, so the credential can be read in this run even if storing
    // it fails.
    _values[name] = value;
    bool moved = false;
    if (_secretsAvailable) {
      try {
        co_await _setup.secrets->store(name, std::string(value.get_string()));
        moved = true;
      } catch (const SecretServiceUnavailable& e) {
        kLog.warning(std::string("Could not move sign-in data to the Secret Service: ") + e.what());
        // Later entries of the same loop now skip the service: if the first of two credentials
        // fails, the second goes straight to _legacyInFile.
        _secretsAvailable = false;
      }
    }
    if (moved) {
      fileChanged = true;
    } else {
      // Without a secret store the old copy stays where it was (never a new one is written),
      // so the next start can still move it.
      _legacyInFile[name] = value;
      allMoved = false;
    }
  }
  if (fileChanged) co_await persistFile();
  co_return allMoved;
}

bool PreferenceStore::containsKey(const std::string& key) const { return _values.contains(key); }

std::vector<std::string> PreferenceStore::keys() const {
  std::vector<std::string> out;
  for (const auto& [key, value] : _values) out.emplace_back(key);
  return out;
}

// Returns a copy, so later writes do not affect it. A key holding JSON null yields an engaged
// optional with a null inside, unlike an absent key.
std::optional<json::value> PreferenceStore::get(const std::string& key) const {
  if (auto* v = _values.if_contains(key)) return *v;
  return std::nullopt;
}

// Absence and a wrong kind are kept apart, as in the other typed getters: no entry gives nullopt,
// while a stored null throws with "holds a null, not a text".
std::optional<std::string> PreferenceStore::getString(const std::string& key) const {
  const json::value* v = _values.if_contains(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongKind(key, *v, "text");
  return std::string(v->get_string());
}

std::optional<bool> PreferenceStore::getBool(const std::string& key) const {
  const json::value* v = _values.if_contains(key);
  if (!v) return std::nullopt;
  if (!v->is_bool()) wrongKind(key, *v, "bool");
  return v->get_bool();
}

std::optional<std::int64_t> PreferenceStore::getInt(const std::string& key) const {
  const json::value* v = _values.if_contains(key);
  if (!v) return std::nullopt;
  if (!v->is_int64()) wrongKind(key, *v, "integer");
  return v->get_int64();
}

std::optional<double> PreferenceStore::getDouble(const std::string& key) const {
  const json::value* v = _values.if_contains(key);
  if (!v) return std::nullopt;
  // An integer is not widened: a file entry 3 throws here, whereas 3.0 is read. Doubles therefore
  // have to be written with a fraction or exponent.
  if (!v->is_double()) wrongKind(key, *v, "double");
  return v->get_double();
}

std::optional<std::vector<std::string>> PreferenceStore::getStringList(const std::string& key) const {
  const json::value* v = _values.if_contains(key);
  if (!v) return std::nullopt;
  if (!v->is_array()) wrongKind(key, *v, "list");
  std::vector<std::string> out;
  for (const auto& item : v->get_array()) {
    // One item of another kind fails the whole read, with the message "holds a list, not a list of
    // texts". An empty list passes and gives an empty vector, not nullopt.
    if (!item.is_string()) wrongKind(key, *v, "list of texts");
    out.emplace_back(item.get_string());
  }
  return out;
}

async::Task<bool> PreferenceStore::setString(std::string key, std::string value) {
  return put(std::move(key), json::string(value));
}
async::Task<bool> PreferenceStore::setBool(std::string key, bool value) { return put(std::move(key), json::value(value)); }
async::Task<bool> PreferenceStore::setInt(std::string key, std::int64_t value) {
  return put(std::move(key), json::value(value));
}
async::Task<bool> PreferenceStore::setDouble(std::string key, double value) {
  // This is no coroutine, so the exception leaves the call itself, before there is a task to await
  // and before memory changes.
  if (!std::isfinite(value)) throw std::invalid_argument("Preference \"" + key + "\": a double must be finite");
  return put(std::move(key), json::value(value));
}
async::Task<bool> PreferenceStore::setStringList(std::string key, std::vector<std::string> value) {
  json::array list;
  for (auto& item : value) list.emplace_back(json::string(item));
  return put(std::move(key), std::move(list));
}

// Memory is changed before the first await and is not rolled back: false means that the new value
// is readable now but was not saved.
async::Task<bool> PreferenceStore::put(std::string key, json::value value) {
  auto self = shared_from_this();
  if (!isSecret(key)) {
    _values[key] = std::move(value);
    if (!_stored(key)) co_return true;
    co_return co_await persistFile();
  }
  // Checked before memory is touched, because persistSecret() reads the value as text without
  // checking again.
  if (!value.is_string()) throw PreferenceKindError("Preference \"" + key + "\" holds only text");
  _values[key] = std::move(value);
  if (!_stored(key)) co_return true;
  // The clear copy is outdated by the new value. It is dropped even if the service then fails,
  // since a later start would otherwise adopt the old credential.
  bool hadLegacy = _legacyInFile.erase(key) > 0;
  bool ok = co_await persistSecret(key);
  // The await stands on the left of && so that the file is rewritten even when ok is already
  // false.
  if (hadLegacy) ok = co_await persistFile() && ok;
  co_return ok;
}

async::Task<bool> PreferenceStore::remove(std::string key) {
  auto self = shared_from_this();
  // Erasing first is what turns the save into a removal: persistSecret() clears a key it no longer
  // finds in _values, and serialize() leaves it out.
  _values.erase(key);
  if (!_stored(key)) co_return true;
  if (!isSecret(key)) co_return co_await persistFile();
  // Without this the clear copy would stay in the file, and the next start would bring the removed
  // credential back.
  bool hadLegacy = _legacyInFile.erase(key) > 0;
  bool ok = co_await persistSecret(key);
  if (hadLegacy) ok = co_await persistFile() && ok;
  co_return ok;
}

async::Task<bool> PreferenceStore::clear() {
  auto self = shared_from_this();
  // Erases all but the kept keys. stable_erase returns the position after the erased entry, so the
  // iterator advances in only one of the branches.
  auto spare = [this](json::object& values) {
    for (auto it = values.begin(); it != values.end();) {
      if (_kept.count(std::string(it->key()))) ++it;
      else it = values.stable_erase(it);
    }
  };
  spare(_values);
  spare(_legacyInFile);
  bool ok = true;
  // Each credential that is not kept is now missing from _values, so persistSecret() clears it in
  // the service. One failure does not stop the rest.
  for (const auto& key : secretPreferenceKeys())
    if (!_kept.count(key)) ok = co_await persistSecret(key) && ok;
  ok = co_await persistFile() && ok;
  co_return ok;
}

void PreferenceStore::switchToMemoryOnly() { _memoryOnly = true; }

void PreferenceStore::keepStored(std::set<std::string> keys) { _kept = std::move(keys); }

// Saves whatever _values holds at this moment: a present key is stored, an absent one cleared.
// Callers must update _values first.
async::Task<bool> PreferenceStore::persistSecret(std::string key) {
  auto self = shared_from_this();
  if (!_stored(key)) co_return true;
  if (!_secretsAvailable) co_return false;  // kept in memory for this run, as warned at load
  try {
    if (const json::value* v = _values.if_contains(key)) {
      co_await _setup.secrets->store(key, std::string(v->get_string()));
    } else {
      co_await _setup.secrets->clear(key);
    }
    co_return true;
  } catch (const SecretServiceUnavailable& e) {
    kLog.warning(std::string("Secret Service failed, sign-in data are kept for this run only: ") + e.what());
    // Stays false for the life of this object, so later credential writes return false at once
    // instead of asking the service again.
    _secretsAvailable = false;
  }
  co_return false;
}

async::Task<bool> PreferenceStore::persistFile() {
  auto self = shared_from_this();
  // With no kept keys in memory-only mode there is nothing to save; the file is left as it is, not
  // emptied.
  if (_memoryOnly && _kept.empty()) co_return true;
  // The text is taken now, and writes run one after another, so the file ends with the
  // latest state.
  std::string text = serialize();
  std::string path = _setup.filePath;
  auto guard = co_await _fileLock.lock();
  // Asked again because the store may have switched to memory-only while this call waited for the
  // lock.
  if (_memoryOnly && _kept.empty()) co_return true;
  // The worker gets copies of path and text and so never touches the store, which belongs to the
  // main loop. The guard lives until this coroutine ends and thus covers the whole write.
  auto write = [path, text] { return writeFileAtomicallyOnWorker(path, text); };
  std::optional<std::string> error = co_await async::runOnWorker(std::move(write));
  if (error) {
    kLog.warning("Preferences file not written: " + *error);
    co_return false;
  }
  co_return true;
}

// With theme_mode = 2 and an auth_token in memory, the result is {"theme_mode":2}; an empty store
// gives {}.
std::string PreferenceStore::serialize() const {
  std::string out = "{";
  bool first = true;
  auto add = [&](std::string_view key, const json::value& value) {
    if (!first) out += ',';
    first = false;
    ::json::appendString(out, key);
    out += ':';
    ::json::append(out, value);
  };
  for (const auto& [key, value] : _values) {
    if (!isSecret(std::string(key)) && _stored(std::string(key))) add(key, value);
  }
  // Adds no duplicate keys: _legacyInFile holds only credential keys, and the loop above skips
  // those.
  for (const auto& [key, value] : _legacyInFile)
    if (_stored(std::string(key))) add(key, value);
  out += '}';
  return out;
}

}  // namespace ui
