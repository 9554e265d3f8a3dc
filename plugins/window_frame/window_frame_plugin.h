#pragma once

#include "engine/plugin_registrar.h"

G_BEGIN_DECLS

// Requested by the launcher under the registrar name "WindowFramePlugin".
#define WINDOW_FRAME_PLUGIN_NAME "WindowFramePlugin"

void window_frame_plugin_register_with_registrar(TavikPluginRegistrar* registrar);

G_END_DECLS

G_BEGIN_DECLS

// The frame handle of a GTK window, created on first request and owned by the window.
typedef struct _WindowFrameHandle WindowFrameHandle;
WindowFrameHandle* window_frame_get_handle(GtkWindow* window);
// With true the system's title bar goes away and the application draws its own frame.
void window_frame_handle_set_custom_frame(WindowFrameHandle* handle, gboolean custom);
gboolean window_frame_handle_get_custom_frame(WindowFrameHandle* handle);

G_END_DECLS
