#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "FileSaverPlugin".
#define FILE_SAVER_PLUGIN_NAME "FileSaverPlugin"

void file_saver_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS
