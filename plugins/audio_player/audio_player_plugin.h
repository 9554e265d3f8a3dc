#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "AudioPlayerPlugin".
#define AUDIO_PLAYER_PLUGIN_NAME "AudioPlayerPlugin"

void audio_player_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS
