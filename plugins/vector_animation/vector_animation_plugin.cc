#include "vector_animation_plugin.h"

#include <exception>
#include <optional>
#include <vector>

#include "engine/plugin_support.h"
#include "platform/async/task.h"
#include "platform/vector_animation/runtime.h"

// Answers from the platform's vector animation runtime as installed in this plug-in library (its
// own copy of the platform layer: on this platform the runtime that decodes nothing):
//   "initialize"          → true once the runtime has started; "initialization_failed" otherwise
//   "decode" (bytes "ay") → whether the runtime decodes the bytes into an animation file
namespace {

async::Task<void> initialize(engine::MethodReply reply) {
  try {
    co_await vector_animation::runtime().initialize();
  } catch (const std::exception& error) {
    reply(engine::MethodResponse::error("initialization_failed", error.what()));
    co_return;
  }
  reply(engine::MethodResponse::success(engine::boolValue(true)));
}

async::Task<void> decode(std::vector<std::uint8_t> bytes, engine::MethodReply reply) {
  bool decoded = false;
  try {
    decoded = (co_await vector_animation::runtime().decode("channel", std::move(bytes))) != nullptr;
  } catch (const std::exception& error) {
    reply(engine::MethodResponse::error("decode_failed", error.what()));
    co_return;
  }
  reply(engine::MethodResponse::success(engine::boolValue(decoded)));
}

// The bytes of a one-child tuple of type "ay", or nothing.
std::optional<std::vector<std::uint8_t>> bytesArgument(const Glib::VariantBase& args) {
  GVariant* tuple = const_cast<GVariant*>(args.gobj());
  if (!tuple || !g_variant_is_of_type(tuple, G_VARIANT_TYPE_TUPLE) || g_variant_n_children(tuple) < 1) return std::nullopt;
  GVariant* child = g_variant_get_child_value(tuple, 0);
  std::optional<std::vector<std::uint8_t>> bytes;
  if (g_variant_is_of_type(child, G_VARIANT_TYPE_BYTESTRING)) {
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(child, &size, 1));
    bytes.emplace(data, data + size);
  }
  g_variant_unref(child);
  return bytes;
}

}  // namespace

void vector_animation_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("vector_animation"),
      [](const std::string& method, const Glib::VariantBase& args, engine::MethodReply reply) {
        if (method == "initialize") {
          async::spawn(initialize(std::move(reply)));
        } else if (method == "decode") {
          auto bytes = bytesArgument(args);
          if (!bytes) {
            reply(engine::badArguments(method));
            return;
          }
          async::spawn(decode(std::move(*bytes), std::move(reply)));
        } else {
          reply(engine::MethodResponse::notImplemented());
        }
      });
}
