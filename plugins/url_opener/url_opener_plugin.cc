#include "url_opener_plugin.h"

#include "engine/plugin_support.h"

namespace {

// Chat links are web addresses (click-to-chat pages).
bool isLinkScheme(const char* scheme) {
  for (const char* allowed : {"http", "https", "mailto", "tel"})
    if (g_str_equal(scheme, allowed)) return true;
  return false;
}

}  // namespace

// "canLaunch"(url): whether the desktop has a handler for the URL's scheme.
// "launch"(url): hands the URL to that handler (web, mailto, tel and chat links).
void url_opener_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("url_opener"),
      [](const std::string& method, const Glib::VariantBase& args, engine::MethodReply reply) {
        auto url = engine::stringArgument(args, 0);
        if (method != "canLaunch" && method != "launch") return reply(engine::MethodResponse::notImplemented());
        if (!url) return reply(engine::badArguments(method));
        g_autofree char* parsed = g_uri_parse_scheme(url->c_str());
        if (!parsed) return reply(engine::MethodResponse::error("bad_url", "not an absolute URL"));
        g_autofree char* scheme = g_ascii_strdown(parsed, -1);
        // Local files, scripts, inline data and network shares never go to the desktop.
        if (!isLinkScheme(scheme)) {
          if (method == "canLaunch") return reply(engine::MethodResponse::success(engine::boolValue(false)));
          return reply(engine::MethodResponse::error("unsupported_scheme", "only web, mail, phone and chat links"));
        }
        if (method == "canLaunch") {
          g_autoptr(GAppInfo) handler = g_app_info_get_default_for_uri_scheme(scheme);
          return reply(engine::MethodResponse::success(engine::boolValue(handler != nullptr)));
        }
        g_app_info_launch_default_for_uri_async(url->c_str(), nullptr, nullptr, engine::replyWhenLaunched,
                                                new engine::MethodReply(std::move(reply)));
      });
}
