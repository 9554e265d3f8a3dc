/*
 * Answers one method with the selection colour of the theme, looked up afresh in the view's style
 * context on each call, so the next answer follows a change of theme. The handler runs after
 * registration has returned and therefore captures the retained registrar.
 */
#include "accent_color_plugin.h"

#include "engine/plugin_support.h"

// The accent colour is the GTK theme's selection colour, as themes define no other accent.
void accent_color_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  TavikPluginRegistrar* kept = engine::retainForView(registrar);
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("accent_color"),
      [kept](const std::string& method, const Glib::VariantBase&, engine::MethodReply reply) {
        if (method != "getAccentColor") return reply(engine::MethodResponse::notImplemented());
        GtkWidget* view = tavik_plugin_registrar_get_view(kept);
        GdkRGBA color;
        // The view is tested first because the style context is taken from it; color is filled
        // only when the lookup succeeds.
        if (!view || !gtk_style_context_lookup_color(gtk_widget_get_style_context(view), "theme_selected_bg_color", &color))
          return reply(engine::MethodResponse::notAvailable("an accent colour of the theme"));
        // Red, green, blue and alpha as doubles from 0 to 1: opaque red is (1, 0, 0, 1).
        reply(engine::MethodResponse::success(
            Glib::VariantBase(g_variant_new("(dddd)", color.red, color.green, color.blue, color.alpha), false)));
      });
}
