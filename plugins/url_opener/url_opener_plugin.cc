#include "url_opener_plugin.h"

#include "engine/plugin_support.h"

// "canLaunch"(url): whether the desktop has a handler for the URL's scheme.
// "launch"(url): hands the URL to that handler (web, mailto, tel and chat links).
void url_opener_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("url_opener"),
      [](const std::string& method, const Glib::VariantBase& args, engine::MethodReply reply) {
        auto url = engine::stringArgument(args, 0);
        if (method != "canLaunch" && method != "launch") return reply(engine::MethodResponse::notImplemented());
        if (!url) return reply(engine::badArguments(method));
        g_autofree char* scheme = g_uri_parse_scheme(url->c_str());
        if (!scheme) return reply(engine::MethodResponse::error("bad_url", "not an absolute URL"));
        if (method == "canLaunch") {
          g_autoptr(GAppInfo) handler = g_app_info_get_default_for_uri_scheme(scheme);
          return reply(engine::MethodResponse::success(engine::boolValue(handler != nullptr)));
        }
        g_app_info_launch_default_for_uri_async(url->c_str(), nullptr, nullptr, engine::replyWhenLaunched,
                                                new engine::MethodReply(std::move(reply)));
      });
}
