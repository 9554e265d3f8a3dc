// What a plug-in library receives when it is registered.
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(TavikPluginRegistrar, tavik_plugin_registrar, TAVIK, PLUGIN_REGISTRAR, GObject)

const char* tavik_plugin_registrar_get_name(TavikPluginRegistrar* registrar);
// The engine view; transfer none.
GtkWidget* tavik_plugin_registrar_get_view(TavikPluginRegistrar* registrar);

G_END_DECLS

#ifdef __cplusplus
namespace engine {
class Messenger;
}
// The channel messenger shared by the view's plug-ins and the application library.
engine::Messenger& tavik_plugin_registrar_get_messenger(TavikPluginRegistrar* registrar);
#endif
