/*
 * Answers three read-only questions from the process-wide defaults of GTK and GLib, looked up on
 * each call. A missing settings object, theme name or application is no error: the reply falls
 * back to false or an empty string.
 */
#include "gtk_integration_plugin.h"

#include "engine/plugin_support.h"

// Desktop facts that only GTK knows: its settings and the running application.
void gtk_integration_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("gtk_integration"),
      [](const std::string& method, const Glib::VariantBase&, engine::MethodReply reply) {
        GtkSettings* settings = gtk_settings_get_default();
        if (method == "preferDarkTheme") {
          // Must be a gboolean, as g_object_get() writes a whole int through the pointer, and must
          // start as FALSE for the case without settings.
          gboolean dark = FALSE;
          if (settings) g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
          return reply(engine::MethodResponse::success(engine::boolValue(dark)));
        }
        if (method == "themeName") {
          // g_object_get() returns a copy of the string, which is freed here; the application id
          // below stays the application's own.
          g_autofree char* name = nullptr;
          if (settings) g_object_get(settings, "gtk-theme-name", &name, nullptr);
          return reply(engine::MethodResponse::success(engine::stringValue(name ? name : "")));
        }
        if (method == "applicationId") {
          GApplication* app = g_application_get_default();
          const char* id = app ? g_application_get_application_id(app) : nullptr;
          return reply(engine::MethodResponse::success(engine::stringValue(id ? id : "")));
        }
        reply(engine::MethodResponse::notImplemented());
      });
}
