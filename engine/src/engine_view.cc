/*
 * Hosts an application library inside a GTK box. The first realize copies the project's arguments
 * into the host object and queues an idle callback, which loads the library, looks up its entry
 * routine and calls it with that host. The view owns the host, and through it the messenger that
 * plug-in registrars point to, so both last until the view is finalized. A failed load or lookup
 * leaves a label with the reason in the box.
 */
#include "engine/engine_view.h"

#include <gmodule.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app_host.h"
#include "engine/messenger.h"
#include "plugin_registrar_private.h"

namespace {

class ViewHost final : public engine::AppHost {
 public:
  explicit ViewHost(GtkWidget* view) : _view(view) {}

  const std::vector<std::string>& arguments() const override { return _arguments; }
  GtkWidget* view() const override { return _view; }
  GtkWindow* window() const override {
    // Looked up on every call because the view can be outside a window; GTK then returns the
    // topmost ancestor or the view itself, and the type check turns that into null.
    GtkWidget* top = gtk_widget_get_toplevel(_view);
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  }
  engine::Messenger& messenger() override { return _messenger; }
  const std::vector<std::string>& pluginNames() const override { return _pluginNames; }

  std::vector<std::string> _arguments;
  std::vector<std::string> _pluginNames;
  engine::Messenger _messenger;

 private:
  GtkWidget* _view;
};

}  // namespace

struct _TavikEngineView {
  GtkBox parent_instance;
  TavikEngineProject* project;
  GdkRGBA background;
  ViewHost* host;
  GModule* application;  // kept loaded for the life of the process
  guint start_source;
  gboolean started;
};

G_DEFINE_TYPE(TavikEngineView, tavik_engine_view, GTK_TYPE_BOX)

static void show_start_error(TavikEngineView* self, const std::string& text) {
  g_warning("%s", text.c_str());
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_widget_show(label);
  gtk_box_pack_start(GTK_BOX(self), label, TRUE, TRUE, 0);
}

// A diagnostic for the start-up benchmark: end the process once the first frame after the
// application's start has been painted.
static void exit_after_paint(GdkFrameClock*, gpointer) { exit(0); }

static void watch_first_frame(TavikEngineView* self) {
  if (!g_getenv("TAVIK_EXIT_AFTER_FIRST_FRAME")) return;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(self));
  if (!clock) return;
  g_signal_connect(clock, "after-paint", G_CALLBACK(exit_after_paint), nullptr);
  // Asks for a frame even if the application queued none, so that the handler does not wait for
  // some later redraw.
  gtk_widget_queue_draw(GTK_WIDGET(self));
}

static gboolean start_application(gpointer data) {
  auto* self = TAVIK_ENGINE_VIEW(data);
  // Returning G_SOURCE_REMOVE destroys this source, so the id is forgotten first; otherwise
  // dispose would try to remove a source that is gone.
  self->start_source = 0;
  tavik_engine_begin_preload();
  const char* path = tavik_engine_project_get_application_library(self->project);
  const gint64 began = g_get_monotonic_time();
  // Local binding keeps the library's symbols out of the lookup for modules loaded later.
  self->application = g_module_open(path, G_MODULE_BIND_LOCAL);
  g_debug("application library loaded in %.1f ms", (g_get_monotonic_time() - began) / 1000.0);
  if (!self->application) {
    show_start_error(self, std::string("Cannot load the application library: ") + g_module_error());
    return G_SOURCE_REMOVE;
  }
  gpointer symbol = nullptr;
  // A symbol can be found and still have a null address, so both the result and the pointer are
  // tested.
  if (!g_module_symbol(self->application, TAVIK_APP_ENTRY_SYMBOL, &symbol) || !symbol) {
    show_start_error(self, std::string("The application library has no entry routine: ") + path);
    return G_SOURCE_REMOVE;
  }
  int status = reinterpret_cast<TavikAppEntry>(symbol)(self->host);
  if (status != 0) g_warning("application entry routine returned %d", status);
  watch_first_frame(self);
  return G_SOURCE_REMOVE;
}

static void tavik_engine_view_realize(GtkWidget* widget) {
  GTK_WIDGET_CLASS(tavik_engine_view_parent_class)->realize(widget);
  auto* self = TAVIK_ENGINE_VIEW(widget);
  // GTK can unrealize a widget and realize it again, but the application must be started once and
  // its arguments copied once.
  if (self->started) return;
  self->started = TRUE;
  for (char** arg = tavik_engine_project_get_entrypoint_arguments(self->project); *arg; ++arg)
    self->host->_arguments.emplace_back(*arg);
  // The start waits for the main loop so that the code adding the view can first finish, plug-in
  // registration included. The callback holds no reference to the view; dispose removes the source
  // instead.
  self->start_source = g_idle_add(start_application, self);
}

static gboolean tavik_engine_view_draw(GtkWidget* widget, cairo_t* cr) {
  auto* self = TAVIK_ENGINE_VIEW(widget);
  // With alpha 0 nothing is painted here and what lies beneath shows through; the parent's draw
  // then puts the children on top.
  if (self->background.alpha > 0) {
    gdk_cairo_set_source_rgba(cr, &self->background);
    cairo_paint(cr);
  }
  return GTK_WIDGET_CLASS(tavik_engine_view_parent_class)->draw(widget, cr);
}

static void tavik_engine_view_dispose(GObject* object) {
  auto* self = TAVIK_ENGINE_VIEW(object);
  if (self->start_source) {
    g_source_remove(self->start_source);
    self->start_source = 0;
  }
  g_clear_object(&self->project);
  G_OBJECT_CLASS(tavik_engine_view_parent_class)->dispose(object);
}

static void tavik_engine_view_finalize(GObject* object) {
  auto* self = TAVIK_ENGINE_VIEW(object);
  // Freed here and not in dispose, because children torn down during dispose may still use the
  // messenger. Deleting it also cancels calls still queued.
  delete self->host;
  G_OBJECT_CLASS(tavik_engine_view_parent_class)->finalize(object);
}

static void tavik_engine_view_class_init(TavikEngineViewClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = tavik_engine_view_dispose;
  G_OBJECT_CLASS(klass)->finalize = tavik_engine_view_finalize;
  GTK_WIDGET_CLASS(klass)->realize = tavik_engine_view_realize;
  GTK_WIDGET_CLASS(klass)->draw = tavik_engine_view_draw;
}

static void tavik_engine_view_init(TavikEngineView* self) {
  self->background = GdkRGBA{0, 0, 0, 0};
  self->host = new ViewHost(GTK_WIDGET(self));
  gtk_widget_set_app_paintable(GTK_WIDGET(self), TRUE);
  // Not focusable itself: a focusable container keeps the focus and never hands it to the
  // application's controls, so Tab would stop here.
}

TavikEngineView* tavik_engine_view_new(TavikEngineProject* project) {
  g_return_val_if_fail(TAVIK_IS_ENGINE_PROJECT(project), nullptr);
  auto* self = TAVIK_ENGINE_VIEW(
      g_object_new(tavik_engine_view_get_type(), "orientation", GTK_ORIENTATION_VERTICAL, "spacing", 0, nullptr));
  // The view takes its own reference, so the caller may drop the project at once. The project must
  // be set before the view is realized.
  self->project = TAVIK_ENGINE_PROJECT(g_object_ref(project));
  return self;
}

void tavik_engine_view_set_background_color(TavikEngineView* view, const GdkRGBA* color) {
  g_return_if_fail(TAVIK_IS_ENGINE_VIEW(view) && color);
  view->background = *color;
  gtk_widget_queue_draw(GTK_WIDGET(view));
}

void tavik_engine_view_get_background_color(TavikEngineView* view, GdkRGBA* color) {
  g_return_if_fail(TAVIK_IS_ENGINE_VIEW(view) && color);
  *color = view->background;
}

TavikPluginRegistrar* tavik_engine_view_get_registrar_for_plugin(TavikEngineView* view, const char* name) {
  g_return_val_if_fail(TAVIK_IS_ENGINE_VIEW(view) && name, nullptr);
  // The name is recorded at each request, so asking twice lists it twice. The returned registrar
  // is a new reference that the caller releases.
  view->host->_pluginNames.emplace_back(name);
  g_debug("plug-in registrar requested: %s", name);
  return tavik_plugin_registrar_new(name, GTK_WIDGET(view), &view->host->_messenger);
}
