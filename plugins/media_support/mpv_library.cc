/*
 * Opens libmpv at run time and fills one process-wide table with its functions. mpvLibrary() runs
 * load() on its first call and hands out the same result afterwards. The table is returned only
 * when every function was found, so callers test one pointer and may then use any entry.
 */
#include "mpv_library.h"

#include <gmodule.h>

namespace media {

namespace {

// The function type comes from the field that receives the address, so name and field must belong
// together; nothing checks that they do.
template <typename F>
bool resolve(GModule* module, const char* name, F* out) {
  gpointer symbol = nullptr;
  if (!g_module_symbol(module, name, &symbol) || !symbol) return false;
  *out = reinterpret_cast<F>(symbol);
  return true;
}

const MpvLibrary* load() {
  // LOCAL keeps the library's symbols from serving other modules' lookups; LAZY leaves functions
  // to be bound when first called.
  GModule* module = g_module_open("libmpv.so.2", static_cast<GModuleFlags>(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
  if (!module) {
    g_warning("media library not available: %s", g_module_error());
    return nullptr;
  }
  static MpvLibrary library;
  // The chain stops at the first missing name and leaves the later fields null, so a partly filled
  // table must not be handed out.
  bool ok = resolve(module, "mpv_client_api_version", &library.client_api_version) &&
            resolve(module, "mpv_create", &library.create) &&
            resolve(module, "mpv_set_option_string", &library.set_option_string) &&
            resolve(module, "mpv_initialize", &library.initialize) &&
            resolve(module, "mpv_terminate_destroy", &library.terminate_destroy) &&
            resolve(module, "mpv_set_wakeup_callback", &library.set_wakeup_callback) &&
            resolve(module, "mpv_command_async", &library.command_async) &&
            resolve(module, "mpv_set_property", &library.set_property) &&
            resolve(module, "mpv_wait_event", &library.wait_event) &&
            resolve(module, "mpv_error_string", &library.error_string);
  if (!ok) {
    g_warning("media library lacks a function this program needs");
    return nullptr;
  }
  return &library;  // the module stays loaded for the life of the process
}

}  // namespace

const MpvLibrary* mpvLibrary() {
  // Initialised once, even when several threads call. A null result is kept as well, so a failed
  // load is not tried again in this process.
  static const MpvLibrary* library = load();
  return library;
}

}  // namespace media
