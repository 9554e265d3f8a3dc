/*
 * Runs the GTK application that hosts the engine view. The command-line hook saves the arguments,
 * registers the application and activates it directly. Activation builds and shows the window,
 * derives the engine's arguments from the saved ones and the screen's settings, puts the view into
 * the window and registers the plug-ins. The application library starts later, from the main loop.
 */
#include "my_application.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <optional>
#include <string>
#include <vector>

#include "engine/engine_view.h"
#include "generated_plugin_registrant.h"
#include "launcher_rules.h"
#include "window_frame_plugin.h"

struct _MyApplication {
  GtkApplication parent_instance;
  char** saved_arguments;  // the command line without the program name; null until handled
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

static std::optional<launcher::WindowSize> work_area_of_default_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // GDK may know no primary monitor, as on Wayland, so the first one listed stands in for it.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return launcher::WindowSize{area.width, area.height};
}

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));
  gtk_window_set_title(window, TAVIK_CLIENT_TITLE);
  gtk_window_set_icon_name(window, TAVIK_APPLICATION_ID);

  window_frame_handle_set_custom_frame(window_frame_get_handle(window), TRUE);

  launcher::WindowSize size = launcher::defaultWindowSize(work_area_of_default_monitor());
  gtk_window_set_default_size(window, size.width, size.height);
  // Showing the window realizes it, which creates the GdkWindow needed below and lets the view be
  // realized as soon as it is added.
  gtk_widget_show(GTK_WIDGET(window));

#ifdef GDK_WINDOWING_WAYLAND
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  // Tells the compositor that the client draws its own decorations, so it should add none.
  if (GDK_IS_WAYLAND_WINDOW(gdk_window)) gdk_wayland_window_announce_csd(gdk_window);
#endif

  g_autofree gchar* decoration_layout = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-decoration-layout", &decoration_layout, nullptr);

  std::vector<std::string> saved;
  if (self->saved_arguments)
    for (char** arg = self->saved_arguments; *arg; ++arg) saved.emplace_back(*arg);
  bool composited = gdk_screen_is_composited(gtk_window_get_screen(window));
  std::vector<std::string> arguments = launcher::buildEngineArguments(saved, decoration_layout, composited);

  // The extra zeroed slot is the null terminator, on which both the engine's argument loop and the
  // automatic g_strfreev depend.
  g_auto(GStrv) engine_arguments = g_new0(gchar*, arguments.size() + 1);
  for (size_t i = 0; i < arguments.size(); ++i) engine_arguments[i] = g_strdup(arguments[i].c_str());

  g_autoptr(TavikEngineProject) project = tavik_engine_project_new();
  tavik_engine_project_set_entrypoint_arguments(project, engine_arguments);

  TavikEngineView* view = tavik_engine_view_new(project);
  GdkRGBA background = {0, 0, 0, 0};
  tavik_engine_view_set_background_color(view, &background);
  gtk_widget_show(GTK_WIDGET(view));
  // The window takes over the view's floating reference. Adding the view can realize it and queue
  // the application's start, but that waits for the main loop. The plug-ins below are therefore
  // registered first, provided that none of them runs the main loop itself.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  fl_register_plugins(view);
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments, int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  // The program name is not handed on.
  self->saved_arguments = g_strdupv(*arguments + 1);

  g_autoptr(GError) error = nullptr;
  // Activation requires a registered application. On failure no window is made, and the run ends
  // with status 1.
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }

  g_application_activate(application);
  *exit_status = 0;
  // TRUE tells GApplication that the command line is dealt with, so it does not parse or activate
  // again.
  return TRUE;
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  // Also sets the field to null, so a repeated dispose does not free the array twice.
  g_clear_pointer(&self->saved_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication*) {}

MyApplication* my_application_new(void) {
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", TAVIK_APPLICATION_ID, "flags",
                                     G_APPLICATION_NON_UNIQUE, nullptr));
}
