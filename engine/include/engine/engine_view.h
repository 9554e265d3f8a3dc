// The engine view: the widget into which the application library builds its UI.
#pragma once

#include <gtk/gtk.h>

#include "engine/engine_project.h"
#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(TavikEngineView, tavik_engine_view, TAVIK, ENGINE_VIEW, GtkBox)

// The view starts the application library once it is realized, on the next main-loop turn,
// so that every plug-in registered right after creation is available to the entry routine.
TavikEngineView* tavik_engine_view_new(TavikEngineProject* project);

void tavik_engine_view_set_background_color(TavikEngineView* view, const GdkRGBA* color);
void tavik_engine_view_get_background_color(TavikEngineView* view, GdkRGBA* color);

// Transfer full. Each name may be requested once; the order of requests is kept.
TavikPluginRegistrar* tavik_engine_view_get_registrar_for_plugin(TavikEngineView* view, const char* name);

G_END_DECLS
