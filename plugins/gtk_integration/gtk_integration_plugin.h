#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "GtkIntegrationPlugin".
#define GTK_INTEGRATION_PLUGIN_NAME "GtkIntegrationPlugin"

void gtk_integration_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS
