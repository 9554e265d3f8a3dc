// Credentials of the preference store live in the desktop's Secret Service, not in its file.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/async/task.h"

namespace ui {

// No Secret Service answered (none installed, no session bus, locked and refused).
class SecretServiceUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// All operations run on the main loop and fail with SecretServiceUnavailable when the service
// cannot be used. Values are never logged.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual async::Task<std::optional<std::string>> lookup(std::string key) = 0;
  // The values of those `keys` the store holds. Unless a store can answer at once, every key is
  // looked up, all at the same time.
  virtual async::Task<std::map<std::string, std::string>> lookupAll(std::set<std::string> keys);
  virtual async::Task<void> store(std::string key, std::string value) = 0;
  virtual async::Task<void> clear(std::string key) = 0;
};

// The Secret Service through libsecret; items carry the application id and the key.
class LibsecretStore final : public SecretStore {
 public:
  LibsecretStore();
  // Items under another application attribute (tests sharing one session keyring).
  explicit LibsecretStore(std::string application);
  async::Task<std::optional<std::string>> lookup(std::string key) override;
  // One search for the application's items; their secrets are fetched only when there are any.
  async::Task<std::map<std::string, std::string>> lookupAll(std::set<std::string> keys) override;
  async::Task<void> store(std::string key, std::string value) override;
  async::Task<void> clear(std::string key) override;

 private:
  std::string _application;
};

// Opens the program's connection to the Secret Service on the calling thread, any thread, and
// keeps it for the life of the process: the first lookup then finds it open. Nothing happens
// when there is no service.
void prepareSecretService();

// Secrets held for this process only (memory-only mode, tests).
class MemorySecretStore final : public SecretStore {
 public:
  async::Task<std::optional<std::string>> lookup(std::string key) override;
  async::Task<void> store(std::string key, std::string value) override;
  async::Task<void> clear(std::string key) override;
  const std::map<std::string, std::string>& items() const { return _items; }

 private:
  std::map<std::string, std::string> _items;
};

}  // namespace ui
