#include "vector_animation_plugin.h"

#include "engine/plugin_support.h"

// No vector animation runtime exists on this platform: every method answers "not available".
void vector_animation_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("vector_animation"), [](const std::string&, const Glib::VariantBase&, engine::MethodReply reply) {
        reply(engine::MethodResponse::notAvailable("the vector animation runtime"));
      });
}
