#include <gio/gio.h>

#include "engine/engine_project.h"
#include "my_application.h"

int main(int argc, char** argv) {
  // The engine loads the application library on a thread of its own while GTK starts here, but
  // the loader holds its locks for the whole load: GTK's argument parsing, which looks a symbol of
  // the program up, and the session bus's first connection, which starts a thread, would each wait
  // for all of it (some 20 ms). Both are done before the load may begin; the application's
  // registration then takes the same connection. GTK's start parses no arguments here either.
  gtk_parse_args(nullptr, nullptr);
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  tavik_engine_begin_preload();
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
