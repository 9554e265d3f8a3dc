/*
 * Answers two questions about SQLite by asking the library at run time, not the header's
 * constants, so the answers describe the copy really loaded.
 */
#include "sqlite_library_plugin.h"

#include <sqlite3.h>

#include "engine/plugin_support.h"

// Loads the SQLite library into the process and reports what it is.
void sqlite_library_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("sqlite_library"),
      [](const std::string& method, const Glib::VariantBase&, engine::MethodReply reply) {
        if (method == "version") return reply(engine::MethodResponse::success(engine::stringValue(sqlite3_libversion())));
        // SQLite gives 0 for a build without mutexes and 1 or 2 for the two threadsafe modes; both
        // of these become true.
        if (method == "threadsafe")
          return reply(engine::MethodResponse::success(engine::boolValue(sqlite3_threadsafe() != 0)));
        reply(engine::MethodResponse::notImplemented());
      });
}
