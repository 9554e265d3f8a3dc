// Baseline for the start-up benchmark: a bare GTK 3 window that ends after its first frame.
// With `--load <library>` it first loads that library and everything it needs, and nothing
// else: the least a program that links those libraries can take to its first frame. With
// `--text` the window shows the sign-in card's first texts (a colour emoji, a bold title, a
// wrapped paragraph), so the first frame also pays for the first text: the fonts found and
// loaded, the text shaped.
#include <dlfcn.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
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
  bool text = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--text") == 0) {
      text = true;
    } else if (std::strcmp(argv[i], "--load") == 0 && i + 1 < argc) {
      if (!dlopen(argv[++i], RTLD_NOW | RTLD_LOCAL)) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
      }
    }
  }
  int none = 1;
  gtk_init(&none, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  if (text) {
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    GtkWidget* wave = gtk_label_new("\xF0\x9F\x91\x8B");
    GtkWidget* title = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(title), "<span size=\"xx-large\" weight=\"bold\">Willkommen!</span>");
    GtkWidget* body = gtk_label_new(
        "Die App wird dich auf deinem Weg zum F\xC3\xBChrerschein begleiten. Von der Organisation deiner "
        "Fahrstunden bis zum idealen Vorbereiten auf deine Pr\xC3\xBC"
        "fungen ist alles dabei!");
    gtk_label_set_line_wrap(GTK_LABEL(body), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(body), 50);
    for (GtkWidget* label : {wave, title, body}) gtk_box_pack_start(GTK_BOX(column), label, FALSE, FALSE, 0);
    gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
    gtk_container_add(GTK_CONTAINER(window), column);
  }
  g_signal_connect(window, "map-event", G_CALLBACK(onMapped), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
