#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "FileChooserPlugin".
#define FILE_CHOOSER_PLUGIN_NAME "FileChooserPlugin"

void file_chooser_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS
