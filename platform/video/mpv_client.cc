/*
 * Loads libmpv by hand and fills a table of its functions, so the program also runs where the
 * library is absent. The first mpvClient() call runs open(), which looks up each function through
 * resolve().
 */
#include "platform/video/mpv_client.h"

#include <dlfcn.h>
#include <glib.h>

namespace video {

namespace {

// F is deduced from the table member, so each symbol is cast to the type that mpv's header
// declares for it; false means the library has no such symbol.
template <typename F>
bool resolve(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  return *out != nullptr;
}

const MpvClient* open() {
  void* library = dlopen("libmpv.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    g_warning("media player not available: %s", dlerror());
    return nullptr;
  }
  static MpvClient client;
  // The chain stops at the first missing name and leaves the later members null, which is why a
  // partly filled table is not returned.
  const bool complete = resolve(library, "mpv_create", &client.create) &&
                        resolve(library, "mpv_set_option_string", &client.setOptionString) &&
                        resolve(library, "mpv_initialize", &client.initialize) &&
                        resolve(library, "mpv_terminate_destroy", &client.terminateDestroy) &&
                        resolve(library, "mpv_set_wakeup_callback", &client.setWakeupCallback) &&
                        resolve(library, "mpv_command_async", &client.commandAsync) &&
                        resolve(library, "mpv_set_property", &client.setProperty) &&
                        resolve(library, "mpv_set_property_async", &client.setPropertyAsync) &&
                        resolve(library, "mpv_get_property", &client.getProperty) &&
                        resolve(library, "mpv_observe_property", &client.observeProperty) &&
                        resolve(library, "mpv_wait_event", &client.waitEvent) &&
                        resolve(library, "mpv_wakeup", &client.wakeup) &&
                        resolve(library, "mpv_error_string", &client.errorString) &&
                        resolve(library, "mpv_render_context_create", &client.renderContextCreate) &&
                        resolve(library, "mpv_render_context_set_update_callback", &client.renderContextSetUpdateCallback) &&
                        resolve(library, "mpv_render_context_update", &client.renderContextUpdate) &&
                        resolve(library, "mpv_render_context_render", &client.renderContextRender) &&
                        resolve(library, "mpv_render_context_free", &client.renderContextFree);
  if (!complete) {
    g_warning("media player library lacks a function this program needs");
    return nullptr;
  }
  return &client;
}

}  // namespace

const MpvClient* mpvClient() {
  // The static keeps a failed result too: open() runs once, so a missing library is neither
  // searched for nor logged again.
  static const MpvClient* client = open();
  return client;
}

}  // namespace video
