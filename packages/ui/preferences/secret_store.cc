/*
 * Keeps string values under string keys, either as Secret Service items or in a plain map, behind
 * one coroutine interface. Each libsecret step starts an asynchronous call through async::gio,
 * suspends, and passes the result to the matching finish function. An absent value comes back as
 * nullopt or as a missing map entry, while a service error goes through fail() and becomes an
 * exception. Reads, writes and removals use the same schema and the same two attributes, so what
 * one writes the others find.
 */
#include "ui/preferences/secret_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/async/gio_async.h"

namespace ui {

namespace {

// With SECRET_SCHEMA_NONE the schema name takes part in matching, so changing it or an attribute
// name would hide items stored before. The null entry ends the attribute list.
const SecretSchema* schema() {
  static const SecretSchema instance = {TAVIK_APPLICATION_ID ".Preference",
                                        SECRET_SCHEMA_NONE,
                                        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
  return &instance;
}

// Takes ownership of `error`: its text is copied into the message before it is freed. A null error
// is allowed and gives, for example, "Secret Service store failed: unknown error".
[[noreturn]] void fail(GError* error, const char* what) {
  std::string message = std::string(what) + ": " + (error ? error->message : "unknown error");
  if (error) g_error_free(error);
  throw SecretServiceUnavailable(message);
}

// The deleters here let unique_ptr release GLib objects when fail() throws halfway through a
// coroutine.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ItemsFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
struct AttributesUnref {
  void operator()(GHashTable* attributes) const { g_hash_table_unref(attributes); }
};

}  // namespace

// The static initialiser runs once even with several threads calling, and blocks the caller until
// the service has answered or failed. The error is discarded, and later calls do not try again.
// The reference is never released.
void prepareSecretService() {
  // libsecret hands the one instance it keeps to every later caller, the main thread's too.
  static SecretService* kept = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
  (void)kept;
}

LibsecretStore::LibsecretStore() : _application(TAVIK_APPLICATION_ID) {}
LibsecretStore::LibsecretStore(std::string application) : _application(std::move(application)) {}

async::Task<std::optional<std::string>> LibsecretStore::lookup(std::string key) {
  // The lambda may capture by reference because `key` was taken by value and lives in the
  // coroutine frame across the suspension.
  auto result = co_await async::gio([&](GAsyncReadyCallback callback, gpointer data) {
    secret_password_lookup(schema(), nullptr, callback, data, "application", _application.c_str(), "key", key.c_str(),
                           nullptr);
  });
  GError* error = nullptr;
  gchar* value = secret_password_lookup_finish(result.get(), &error);
  if (error) fail(error, "Secret Service lookup failed");
  if (!value) co_return std::nullopt;
  // Copied first, because the libsecret buffer has its own free function, which also wipes the
  // memory.
  std::string out = value;
  secret_password_free(value);
  co_return out;
}

async::Task<std::map<std::string, std::string>> LibsecretStore::lookupAll(std::set<std::string> keys) {
  // A password lookup per key would open an encrypted session and search once per key, even
  // when nothing is stored (the first start): a search alone needs no session.
  GError* error = nullptr;
  auto connected = co_await async::gio(
      [](GAsyncReadyCallback callback, gpointer data) { secret_service_get(SECRET_SERVICE_NONE, nullptr, callback, data); });
  std::unique_ptr<SecretService, ObjectUnref> service(secret_service_get_finish(connected.get(), &error));
  if (error) fail(error, "Secret Service lookup failed");
  std::unique_ptr<GHashTable, AttributesUnref> attributes(
      secret_attributes_build(schema(), "application", _application.c_str(), nullptr));
  // SECRET_SEARCH_ALL asks for every match instead of just one, and SECRET_SEARCH_UNLOCK may
  // prompt the user to unlock a locked keyring.
  auto searched = co_await async::gio([&](GAsyncReadyCallback callback, gpointer data) {
    secret_service_search(service.get(), schema(), attributes.get(),
                          static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr, callback, data);
  });
  std::unique_ptr<GList, ItemsFree> items(secret_service_search_finish(service.get(), searched.get(), &error));
  if (error) fail(error, "Secret Service lookup failed");
  // The first item of each key asked for, as a password lookup would take it.
  std::map<std::string, SecretItem*> wanted;
  for (GList* each = items.get(); each; each = each->next) {
    auto* item = static_cast<SecretItem*>(each->data);
    std::unique_ptr<GHashTable, AttributesUnref> itemAttributes(secret_item_get_attributes(item));
    const auto* key = static_cast<const char*>(g_hash_table_lookup(itemAttributes.get(), "key"));
    if (key && keys.contains(key) && !wanted.contains(key)) wanted.emplace(key, item);
  }
  std::map<std::string, std::string> values;
  if (wanted.empty()) co_return values;
  // This list holds no references of its own, so g_list_free() drops just its nodes. Prepending
  // reverses the order, which is harmless because the values are read back through `wanted`.
  GList* toLoad = nullptr;
  for (const auto& [key, item] : wanted) toLoad = g_list_prepend(toLoad, item);
  auto loaded = co_await async::gio(
      [&](GAsyncReadyCallback callback, gpointer data) { secret_item_load_secrets(toLoad, nullptr, callback, data); });
  g_list_free(toLoad);
  if (!secret_item_load_secrets_finish(loaded.get(), &error)) fail(error, "Secret Service lookup failed");
  for (const auto& [key, item] : wanted) {
    SecretValue* value = secret_item_get_secret(item);
    // An item without a secret, or with one that is not text, is left out of the result just like
    // a key that was not found.
    if (!value) continue;
    if (const gchar* text = secret_value_get_text(value)) values.emplace(key, text);
    secret_value_unref(value);
  }
  co_return values;
}

async::Task<void> LibsecretStore::store(std::string key, std::string value) {
  // The label is what keyring programs display; lookups go by the attributes. Storing a key again
  // updates the existing item.
  std::string label = _application + " " + key;
  auto result = co_await async::gio([&](GAsyncReadyCallback callback, gpointer data) {
    secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, callback, data,
                          "application", _application.c_str(), "key", key.c_str(), nullptr);
  });
  GError* error = nullptr;
  if (!secret_password_store_finish(result.get(), &error)) fail(error, "Secret Service store failed");
}

async::Task<void> LibsecretStore::clear(std::string key) {
  auto result = co_await async::gio([&](GAsyncReadyCallback callback, gpointer data) {
    secret_password_clear(schema(), nullptr, callback, data, "application", _application.c_str(), "key", key.c_str(),
                          nullptr);
  });
  GError* error = nullptr;
  // FALSE without an error only means there was nothing to remove.
  secret_password_clear_finish(result.get(), &error);
  if (error) fail(error, "Secret Service clear failed");
}

// Every lookup is started before the first is awaited, so they overlap instead of running one
// after another. Awaiting then follows key order, and an exception from one lookup ends the whole
// call without a partial map.
async::Task<std::map<std::string, std::string>> SecretStore::lookupAll(std::set<std::string> keys) {
  std::vector<std::pair<std::string, async::Task<std::optional<std::string>>>> lookups;
  for (const auto& key : keys) {
    lookups.emplace_back(key, lookup(key));
    lookups.back().second.start();
  }
  std::map<std::string, std::string> values;
  for (auto& [key, lookup] : lookups)
    if (auto value = co_await std::move(lookup)) values.emplace(key, std::move(*value));
  co_return values;
}

async::Task<std::optional<std::string>> MemorySecretStore::lookup(std::string key) {
  auto it = _items.find(key);
  if (it == _items.end()) co_return std::nullopt;
  co_return it->second;
}

async::Task<void> MemorySecretStore::store(std::string key, std::string value) {
  _items[key] = std::move(value);
  co_return;
}

// Erasing an absent key does nothing, which matches the libsecret store.
async::Task<void> MemorySecretStore::clear(std::string key) {
  _items.erase(key);
  co_return;
}

}  // namespace ui
