#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "SqliteLibraryPlugin".
#define SQLITE_LIBRARY_PLUGIN_NAME "SqliteLibraryPlugin"

void sqlite_library_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS
