// Baseline for the start-up benchmark: a bare GTK 3 window that ends after its first frame.
// With `--load <library>` it first loads that library and everything it needs, and nothing
// else: the least a program that links those libraries can take to its first frame.
#include <dlfcn.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

// Ends as the program does in the benchmark: with the time of its first frame (microseconds of
// the real-time clock), so that the process's teardown is measured for neither.
static void onAfterPaint(GdkFrameClock*, gpointer) {
  std::printf("first frame of bare window at %lld\n", static_cast<long long>(g_get_real_time()));
  std::fflush(stdout);
  _exit(0);
}

static gboolean onMapped(GtkWidget* window, GdkEvent*, gpointer) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
  g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), nullptr);
  gtk_widget_queue_draw(window);
  return FALSE;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--load") == 0 && !dlopen(argv[2], RTLD_NOW | RTLD_LOCAL)) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  g_signal_connect(window, "map-event", G_CALLBACK(onMapped), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
