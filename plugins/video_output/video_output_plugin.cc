#include "video_output_plugin.h"

#include "engine/plugin_support.h"

// No video output surface until the video screen exists exists on this platform: every method answers "not available".
void video_output_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("video_output"), [](const std::string&, const Glib::VariantBase&, engine::MethodReply reply) {
        reply(engine::MethodResponse::notAvailable("video output"));
      });
}
