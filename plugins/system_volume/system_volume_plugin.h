#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "SystemVolumePlugin".
#define SYSTEM_VOLUME_PLUGIN_NAME "SystemVolumePlugin"

void system_volume_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS
