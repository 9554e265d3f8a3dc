#include "system_volume_plugin.h"

#include "engine/plugin_support.h"

// No system mixer binding exists on this platform: every method answers "not available".
void system_volume_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("system_volume"), [](const std::string&, const Glib::VariantBase&, engine::MethodReply reply) {
        reply(engine::MethodResponse::notAvailable("system volume"));
      });
}
