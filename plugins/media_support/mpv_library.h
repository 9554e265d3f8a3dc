// The media library, loaded on first use: it pulls in the codecs, which would otherwise
// cost every start of the program the time to map and relocate them.
#pragma once

#include <mpv/client.h>

namespace media {

struct MpvLibrary {
  decltype(&mpv_client_api_version) client_api_version;
  decltype(&mpv_create) create;
  decltype(&mpv_set_option_string) set_option_string;
  decltype(&mpv_initialize) initialize;
  decltype(&mpv_terminate_destroy) terminate_destroy;
  decltype(&mpv_set_wakeup_callback) set_wakeup_callback;
  decltype(&mpv_command_async) command_async;
  decltype(&mpv_set_property) set_property;
  decltype(&mpv_wait_event) wait_event;
  decltype(&mpv_error_string) error_string;
};

// Null when the library or one of its functions cannot be found.
const MpvLibrary* mpvLibrary();

}  // namespace media
