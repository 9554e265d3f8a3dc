#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "AccentColorPlugin".
#define ACCENT_COLOR_PLUGIN_NAME "AccentColorPlugin"

void accent_color_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS
