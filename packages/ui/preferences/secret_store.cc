#include "ui/preferences/secret_store.h"

#include <libsecret/secret.h>

#include "platform/async/gio_async.h"

namespace ui {

namespace {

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

[[noreturn]] void fail(GError* error, const char* what) {
  std::string message = std::string(what) + ": " + (error ? error->message : "unknown error");
  if (error) g_error_free(error);
  throw SecretServiceUnavailable(message);
}

}  // namespace

LibsecretStore::LibsecretStore() : _application(TAVIK_APPLICATION_ID) {}
LibsecretStore::LibsecretStore(std::string application) : _application(std::move(application)) {}

async::Task<std::optional<std::string>> LibsecretStore::lookup(std::string key) {
  auto result = co_await async::gio([&](GAsyncReadyCallback callback, gpointer data) {
    secret_password_lookup(schema(), nullptr, callback, data, "application", _application.c_str(), "key", key.c_str(),
                           nullptr);
  });
  GError* error = nullptr;
  gchar* value = secret_password_lookup_finish(result.get(), &error);
  if (error) fail(error, "Secret Service lookup failed");
  if (!value) co_return std::nullopt;
  std::string out = value;
  secret_password_free(value);
  co_return out;
}

async::Task<void> LibsecretStore::store(std::string key, std::string value) {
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

async::Task<std::optional<std::string>> MemorySecretStore::lookup(std::string key) {
  auto it = _items.find(key);
  if (it == _items.end()) co_return std::nullopt;
  co_return it->second;
}

async::Task<void> MemorySecretStore::store(std::string key, std::string value) {
  _items[key] = std::move(value);
  co_return;
}

async::Task<void> MemorySecretStore::clear(std::string key) {
  _items.erase(key);
  co_return;
}

}  // namespace ui
