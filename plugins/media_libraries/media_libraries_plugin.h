#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "MediaLibrariesPlugin".
#define MEDIA_LIBRARIES_PLUGIN_NAME "MediaLibrariesPlugin"

void media_libraries_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS
