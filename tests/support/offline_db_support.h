// A fresh offline database in a temporary directory, with the migration scripts of the source
// tree, for the tests of the offline database and the store.
#pragma once

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "offlinedb/local_database.h"
#include "utils/offline/offline_store.h"

namespace offline_test {

class TempDir {
 public:
  TempDir() {
    gchar* dir = g_dir_make_tmp("offlinedb-test-XXXXXX", nullptr);
    _path = dir;
    g_free(dir);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() { [[maybe_unused]] int status = std::system(("rm -rf '" + _path + "'").c_str()); }
  const std::string& path() const { return _path; }
  std::string file(const std::string& name) const { return _path + "/" + name; }

 private:
  std::string _path;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The scripts of the source tree, as the assets ship them.
inline offlinedb::OfflineDatabase::Scripts sourceScripts() {
  std::string dir = std::string(TAVIK_SOURCE_DIR) + "/assets/offlinedb/migrations/";
  offlinedb::OfflineDatabase::Scripts scripts;
  GDir* listing = g_dir_open(dir.c_str(), 0, nullptr);
  while (const char* name = g_dir_read_name(listing)) {
    std::string file = name;
    if (file.size() > 4 && file.substr(file.size() - 4) == ".sql") {
      scripts[file.substr(0, file.size() - 4)] = readFile(dir + file);
    }
  }
  g_dir_close(listing);
  return scripts;
}

inline offlinedb::OfflineDatabase::ScriptLoader loaderOf(offlinedb::OfflineDatabase::Scripts scripts) {
  return [scripts]() -> async::Task<offlinedb::OfflineDatabase::Scripts> { co_return scripts; };
}

// A local database of its own in a fresh directory, warmed up (which makes it the store's).
class FreshDatabase {
 public:
  explicit FreshDatabase(bool warm = true) {
    database.setDirectory(dir.path());
    database.setScriptLoader(loaderOf(sourceScripts()));
    offline::OfflineStore::enabled = false;
    offline::OfflineStore::databaseOpener = nullptr;
    if (warm) async::runUntilDone(database.warmUp());
  }
  ~FreshDatabase() {
    offline::OfflineStore::enabled = false;
    offline::OfflineStore::databaseOpener = nullptr;
  }
  std::string path() const { return database.databasePath(); }
  TempDir dir;
  offlinedb::LocalDatabase database;
};

}  // namespace offline_test
