/*
 * Keeps named JSON documents in two maps of shared pointers, one for the seed and one for the
 * current state. Both start out pointing at the same values, and a write first gives the current
 * map its own copy, so the seed's values stay as loaded. Reads go straight to the current map.
 * That split lets a reset copy pointers back and lets the saved state hold just the differences.
 */
#include "world.h"

#include <glib.h>

#include <boost/json.hpp>
#include <stdexcept>

namespace platform_server {
namespace json = boost::json;

std::string personalKey(std::string_view name, std::string_view accountId) {
  std::string key(name);
  key += '@';
  key += accountId;
  return key;
}

World::World(json::object seed, std::string filesDir) : _filesDir(std::move(filesDir)) {
  for (auto& [key, value] : seed) _seed.emplace(std::string(key), std::make_shared<json::value>(std::move(value)));
  // Later upload calls go through doc() and change(), which throw on a missing name. Adding the
  // empty document to the seed also keeps it out of changedDocuments() until a file is stored.
  if (!_seed.count("uploads")) _seed.emplace("uploads", std::make_shared<json::value>(json::object()));
  _docs = _seed;
}

// Equal pointers mean the value is still the seed's, so it is cloned before being handed out. On
// later calls the pointers differ and the same object comes back, so earlier references stay valid
// until restore() or reset() replaces it.
json::value& World::own(Documents::iterator it) {
  const auto original = _seed.find(it->first);
  if (original != _seed.end() && original->second == it->second) it->second = std::make_shared<json::value>(*it->second);
  return *it->second;
}

const json::value& World::doc(std::string_view name) const {
  const auto it = _docs.find(name);
  if (it == _docs.end()) throw std::out_of_range("the seed has no document " + std::string(name));
  return *it->second;
}

json::value& World::change(std::string_view name) {
  const auto it = _docs.find(name);
  if (it == _docs.end()) throw std::out_of_range("the seed has no document " + std::string(name));
  ++_generation;
  return own(it);
}

const json::value& World::personal(std::string_view name, std::string_view accountId) const {
  if (const auto own = _docs.find(personalKey(name, accountId)); own != _docs.end()) return *own->second;
  return doc(name);
}

json::value& World::changePersonal(std::string_view name, std::string_view accountId) {
  const std::string key = personalKey(name, accountId);
  ++_generation;
  if (const auto it = _docs.find(key); it != _docs.end()) return own(it);
  // The first write for account "7" to "progress" copies the current shared document into
  // "progress@7"; later changes to "progress" no longer reach that account.
  return *_docs.emplace(key, std::make_shared<json::value>(doc(name))).first->second;
}

namespace {

json::object* findAccount(json::value& accounts, const char* key, std::string_view value) {
  for (auto& item : accounts.as_array()) {
    auto& account = item.as_object();
    if (key == std::string_view("token")) {
      if (const auto* tokens = account.if_contains("tokens"))
        for (const auto& t : tokens->as_array())
          if (t.as_string() == value) return &account;
    } else if (const auto* ticket = account.if_contains("ticket"); ticket && ticket->is_object()) {
      if (ticket->as_object().at("code").as_string() == value) return &account;
    }
  }
  return nullptr;
}

}  // namespace

// Lookups do not raise the generation: callers that change an account call change("accounts").
json::object* World::accountByToken(std::string_view token) {
  if (token.empty()) return nullptr;
  return findAccount(accounts(), "token", token);
}

json::object* World::accountByTicket(std::string_view code) { return findAccount(accounts(), "ticket", code); }

// The accounts are the world's own from the start: handlers change them through the pointers
// these lookups hand out.
json::value& World::accounts() { return own(_docs.find("accounts")); }

std::string World::storeUpload(const std::string& contentType, const std::string& bytes) {
  gchar* uuid = g_uuid_string_random();
  std::string name = std::string(uuid) + (contentType == "image/png" ? ".png" : ".bin");
  g_free(uuid);
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  change("uploads").as_object()[name] = json::object{{"contentType", contentType}, {"base64", encoded}};
  g_free(encoded);
  return name;
}

bool World::upload(std::string_view name, std::string& contentType, std::string& bytes) const {
  const json::value* entry = doc("uploads").as_object().if_contains(name);
  if (!entry) return false;
  contentType = std::string(entry->at("contentType").as_string());
  gsize length = 0;
  guchar* decoded = g_base64_decode(entry->at("base64").as_string().c_str(), &length);
  // The decoded length is passed along because file bytes may contain zeros.
  bytes.assign(reinterpret_cast<const char*>(decoded), length);
  g_free(decoded);
  return true;
}

json::object World::changedDocuments() const {
  json::object changed;
  for (const auto& [key, value] : _docs) {
    const auto original = _seed.find(key);
    // The pointer test spares untouched documents a deep comparison. The value test drops copies
    // that still equal the seed, such as accounts that were only looked up. Personal copies have
    // no seed entry and are included.
    if (original == _seed.end() || (original->second != value && *original->second != *value)) changed[key] = *value;
  }
  return changed;
}

void World::restore(const json::object& documents) {
  // Documents not named here keep their current value.
  for (const auto& [key, value] : documents) _docs[std::string(key)] = std::make_shared<json::value>(value);
  ++_generation;
}

void World::reset() {
  _docs = _seed;
  ++_generation;
}

}  // namespace platform_server
