#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "VideoOutputPlugin".
#define VIDEO_OUTPUT_PLUGIN_NAME "VideoOutputPlugin"

void video_output_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS
