#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "FileOpenerPlugin".
#define FILE_OPENER_PLUGIN_NAME "FileOpenerPlugin"

void file_opener_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS
