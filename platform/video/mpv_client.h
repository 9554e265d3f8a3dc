// libmpv, opened on its first use instead of at start-up: it pulls in the codec libraries (some
// two hundred), whose loading and relocation would otherwise hold every start of the program
// before its first frame. Main loop only.
#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

namespace video {

struct MpvClient {
  decltype(&mpv_create) create;
  decltype(&mpv_set_option_string) setOptionString;
  decltype(&mpv_initialize) initialize;
  decltype(&mpv_terminate_destroy) terminateDestroy;
  decltype(&mpv_set_wakeup_callback) setWakeupCallback;
  decltype(&mpv_command_async) commandAsync;
  decltype(&mpv_set_property) setProperty;
  decltype(&mpv_set_property_async) setPropertyAsync;
  decltype(&mpv_get_property) getProperty;
  decltype(&mpv_observe_property) observeProperty;
  decltype(&mpv_wait_event) waitEvent;
  decltype(&mpv_wakeup) wakeup;
  decltype(&mpv_error_string) errorString;
  decltype(&mpv_render_context_create) renderContextCreate;
  decltype(&mpv_render_context_set_update_callback) renderContextSetUpdateCallback;
  decltype(&mpv_render_context_update) renderContextUpdate;
  decltype(&mpv_render_context_render) renderContextRender;
  decltype(&mpv_render_context_free) renderContextFree;
};

// Null when the library, or one of these functions, is not there (logged once); the players then
// play nothing. The library stays loaded for the life of the process.
const MpvClient* mpvClient();

}  // namespace video
