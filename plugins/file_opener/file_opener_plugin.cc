#include "file_opener_plugin.h"

#include "engine/plugin_support.h"

// "openFile"(path): opens a local file with the desktop's default application for its type;
// only a file that the user saved or picked through the program's dialogs ("not_permitted"
// for any other, which could be anything a stray path names).
void file_opener_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("file_opener"),
      [](const std::string& method, const Glib::VariantBase& args, engine::MethodReply reply) {
        if (method != "openFile") return reply(engine::MethodResponse::notImplemented());
        auto path = engine::pathArgument(args, 0);
        if (!path) return reply(engine::badArguments(method));
        if (!g_file_test(path->c_str(), G_FILE_TEST_IS_REGULAR))
          return reply(engine::MethodResponse::error("file_not_found", "no such file"));
        if (!engine::isUserFile(*path))
          return reply(engine::MethodResponse::error("not_permitted", "not a file saved or picked by the user"));
        g_autoptr(GFile) file = g_file_new_for_path(path->c_str());
        g_autofree char* uri = g_file_get_uri(file);
        g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, engine::replyWhenLaunched,
                                                new engine::MethodReply(std::move(reply)));
      });
}
