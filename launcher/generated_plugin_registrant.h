#pragma once

#include "engine/engine_view.h"

// Registers the thirteen native plug-ins with the view, in their fixed order.
void fl_register_plugins(TavikEngineView* registry);
