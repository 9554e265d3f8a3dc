/*
 * Shows whether the media library can be used: the "version" method gets it through mpvLibrary(),
 * which may load it at that moment, and replies with a version or "not available".
 */
#include "media_libraries_plugin.h"

#include "mpv_library.h"

#include "engine/plugin_support.h"

// Loads the media library and reports its client API version.
void media_libraries_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("media_libraries"),
      [](const std::string& method, const Glib::VariantBase&, engine::MethodReply reply) {
        if (method != "version") return reply(engine::MethodResponse::notImplemented());
        const media::MpvLibrary* mpv = media::mpvLibrary();
        if (!mpv) return reply(engine::MethodResponse::notAvailable("the media library"));
        // The major number sits above the low 16 bits and the minor number in them: 0x20003 gives
        // 2 and 3, so "2.3".
        unsigned long v = mpv->client_api_version();
        reply(engine::MethodResponse::success(
            engine::stringValue(std::to_string(v >> 16) + "." + std::to_string(v & 0xffff))));
      });
}
