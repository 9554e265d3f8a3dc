#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "UrlOpenerPlugin".
#define URL_OPENER_PLUGIN_NAME "UrlOpenerPlugin"

void url_opener_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS
