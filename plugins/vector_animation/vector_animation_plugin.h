#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "VectorAnimationPlugin".
#define VECTOR_ANIMATION_PLUGIN_NAME "VectorAnimationPlugin"

void vector_animation_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS
