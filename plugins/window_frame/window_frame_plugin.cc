/*
 * Controls the window around the view: its decoration, state and minimum size, and moves and
 * resizes with the pointer. Native code can take a window's handle and call the frame functions
 * directly, while method calls go through handle(), which looks up the view's window each time.
 * Both ways share one WindowFrameHandle per window, stored on the window itself, and so see the
 * same custom flag.
 */
#include "window_frame_plugin.h"

#include "engine/plugin_support.h"

// Belongs to its window, which frees it. The pointer back therefore holds no reference, and a
// handle must not be used after its window is gone.
struct _WindowFrameHandle {
  GtkWindow* window;
  gboolean custom;
};

static const char kHandleKey[] = "tavik-window-frame-handle";

// Creates the handle on the first call and returns the same one afterwards; the caller borrows it
// and must not free it. Anything but a GtkWindow gives null and a critical message in the log.
WindowFrameHandle* window_frame_get_handle(GtkWindow* window) {
  g_return_val_if_fail(GTK_IS_WINDOW(window), nullptr);
  auto* handle = static_cast<WindowFrameHandle*>(g_object_get_data(G_OBJECT(window), kHandleKey));
  if (!handle) {
    // Zeroed memory makes custom start as FALSE, which fits a new GTK window, as that is decorated
    // by default.
    handle = g_new0(WindowFrameHandle, 1);
    handle->window = window;
    g_object_set_data_full(G_OBJECT(window), kHandleKey, handle, g_free);
  }
  return handle;
}

void window_frame_handle_set_custom_frame(WindowFrameHandle* handle, gboolean custom) {
  g_return_if_fail(handle);
  handle->custom = custom;
  // Undecorated: the application draws title bar and buttons and starts moves and resizes itself.
  gtk_window_set_decorated(handle->window, !custom);
}

// Gives the value last set through the handle, not what the window manager made of it; a null
// handle gives FALSE.
gboolean window_frame_handle_get_custom_frame(WindowFrameHandle* handle) {
  g_return_val_if_fail(handle, FALSE);
  return handle->custom;
}

namespace {

// Every edge is a valid result, so none can mean "unknown" and *ok carries that instead: "topLeft"
// gives the north-west edge, while "topleft" or an empty name clears *ok, and the returned edge
// then means nothing.
GdkWindowEdge edgeFromName(const std::string& name, bool* ok) {
  static const struct {
    const char* name;
    GdkWindowEdge edge;
  } kEdges[] = {{"topLeft", GDK_WINDOW_EDGE_NORTH_WEST},  {"top", GDK_WINDOW_EDGE_NORTH},
                {"topRight", GDK_WINDOW_EDGE_NORTH_EAST}, {"left", GDK_WINDOW_EDGE_WEST},
                {"right", GDK_WINDOW_EDGE_EAST},          {"bottomLeft", GDK_WINDOW_EDGE_SOUTH_WEST},
                {"bottom", GDK_WINDOW_EDGE_SOUTH},        {"bottomRight", GDK_WINDOW_EDGE_SOUTH_EAST}};
  for (const auto& e : kEdges)
    if (name == e.name) {
      *ok = true;
      return e.edge;
    }
  *ok = false;
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// Drags start from the pointer's current position with the current event's time.
void pointerPosition(GtkWindow* window, gint* x, gint* y) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  *x = *y = 0;
  // Without a window argument the position is relative to the root window, which is what the drag
  // calls expect. If there is no pointer, it stays 0, 0.
  if (pointer) gdk_device_get_position(pointer, nullptr, x, y);
}

// Carries out one method call; each path through it answers the reply exactly once.
void handle(TavikPluginRegistrar* registrar, const std::string& method, const Glib::VariantBase& args,
            engine::MethodReply reply) {
  GtkWindow* window = engine::registrarWindow(registrar);
  // Tested before the method name, so without a window even an unknown method gets "no_window".
  if (!window) {
    reply(engine::MethodResponse::error("no_window", "the view is not in a window"));
    return;
  }
  using engine::MethodResponse;
  if (method == "setCustomFrame") {
    auto custom = engine::boolArgument(args, 0);
    if (!custom) return reply(engine::badArguments(method));
    window_frame_handle_set_custom_frame(window_frame_get_handle(window), *custom);
    return reply(MethodResponse::success());
  }
  if (method == "minimize") {
    gtk_window_iconify(window);
    return reply(MethodResponse::success());
  }
  // Changes of state are requests to the window manager, which may act later or not at all.
  // Success means that the request was made, and "isMaximized" asked right afterwards can still
  // give the old state.
  if (method == "maximize") {
    gtk_window_maximize(window);
    return reply(MethodResponse::success());
  }
  if (method == "unmaximize") {
    gtk_window_unmaximize(window);
    return reply(MethodResponse::success());
  }
  if (method == "isMaximized") return reply(MethodResponse::success(engine::boolValue(gtk_window_is_maximized(window))));
  if (method == "close") {
    // Works like the close button: the window is asked to close later from the main loop and can
    // refuse, so the reply does not mean that it is gone.
    gtk_window_close(window);
    return reply(MethodResponse::success());
  }
  if (method == "show") {
    gtk_widget_show(GTK_WIDGET(window));
    // Showing alone does nothing for a window that is already visible but minimised or covered;
    // presenting brings it forward.
    gtk_window_present(window);
    return reply(MethodResponse::success());
  }
  if (method == "setMinimumSize") {
    auto w = engine::int64Argument(args, 0), h = engine::int64Argument(args, 1);
    // Checked as 64-bit values before the casts below: 2147483647 passes, while 2147483648 is
    // refused instead of turning into a wrong gint.
    if (!w || !h || *w < 0 || *h < 0 || *w > G_MAXINT || *h > G_MAXINT) return reply(engine::badArguments(method));
    GdkGeometry geometry{};
    geometry.min_width = static_cast<gint>(*w);
    geometry.min_height = static_cast<gint>(*h);
    // The mask makes GTK read only the two minimum fields, so the zeros in the rest of geometry
    // set no limits.
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    return reply(MethodResponse::success());
  }
  if (method == "startMove" || method == "startResize") {
    gint x, y;
    pointerPosition(window, &x, &y);
    guint32 time = gtk_get_current_event_time();
    if (method == "startMove") {
      // The 1 is the mouse button that started the drag, the primary one; from here the window
      // manager moves the window.
      gtk_window_begin_move_drag(window, 1, x, y, time);
    } else {
      bool ok = false;
      auto name = engine::stringArgument(args, 0);
      // A missing name becomes an empty string, which matches no edge and so ends in the same
      // bad-arguments reply as an unknown one.
      GdkWindowEdge edge = edgeFromName(name.value_or(""), &ok);
      if (!ok) return reply(engine::badArguments(method));
      gtk_window_begin_resize_drag(window, edge, 1, x, y, time);
    }
    return reply(MethodResponse::success());
  }
  reply(MethodResponse::notImplemented());
}

}  // namespace

void window_frame_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  // The handler needs the registrar on later calls, so it captures the retained one and not the
  // parameter.
  TavikPluginRegistrar* kept = engine::retainForView(registrar);
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(engine::channelName("window_frame"),
                                                                   [kept](const std::string& method,
                                                                          const Glib::VariantBase& args,
                                                                          engine::MethodReply reply) {
                                                                     handle(kept, method, args, std::move(reply));
                                                                   });
}
