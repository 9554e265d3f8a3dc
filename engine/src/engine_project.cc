#include "engine/engine_project.h"

#include <gmodule.h>

#include <string>

#include "engine/app_host.h"

struct _TavikEngineProject {
  GObject parent_instance;
  char** arguments;
  char* application_library;
};

G_DEFINE_TYPE(TavikEngineProject, tavik_engine_project, G_TYPE_OBJECT)

static void tavik_engine_project_finalize(GObject* object) {
  auto* self = TAVIK_ENGINE_PROJECT(object);
  g_strfreev(self->arguments);
  g_free(self->application_library);
  G_OBJECT_CLASS(tavik_engine_project_parent_class)->finalize(object);
}

static void tavik_engine_project_class_init(TavikEngineProjectClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tavik_engine_project_finalize;
}

static char* default_application_library() {
  g_autofree char* exe = g_file_read_link("/proc/self/exe", nullptr);
  g_autofree char* dir = exe ? g_path_get_dirname(exe) : g_get_current_dir();
  return g_build_filename(dir, "lib", "libtavik_app.so", nullptr);
}

// Whether the preload may begin its load (see tavik_engine_begin_preload).
static GMutex preload_gate_mutex;
static GCond preload_gate_cond;
static bool preload_gate_open = false;

void tavik_engine_begin_preload(void) {
  g_mutex_lock(&preload_gate_mutex);
  preload_gate_open = true;
  g_cond_broadcast(&preload_gate_cond);
  g_mutex_unlock(&preload_gate_mutex);
}

// The application library and the libraries it needs take about as long to map and relocate
// as GTK takes to start, so the engine makes a thread of its own for the load as soon as the
// engine itself is loaded. The load begins once the program lets it: the loader's locks are held
// for all of it, and what GTK's start needs of them is done first. The view's start opens the
// same module later: GModule waits for the load in progress and hands out the loaded module. It
// stays loaded for the life of the process. Once loaded, the library's preparation routine, if it
// has one, runs on the same thread.
__attribute__((constructor)) static void preload_application_library() {
  char* path = default_application_library();
  if (!g_file_test(path, G_FILE_TEST_IS_REGULAR)) {
    g_free(path);
    return;
  }
  GThread* loading = g_thread_try_new(
      "tavik-preload",
      [](gpointer data) -> gpointer {
        g_mutex_lock(&preload_gate_mutex);
        while (!preload_gate_open) g_cond_wait(&preload_gate_cond, &preload_gate_mutex);
        g_mutex_unlock(&preload_gate_mutex);
        GModule* module = g_module_open(static_cast<char*>(data), G_MODULE_BIND_LOCAL);
        g_free(data);
        gpointer prepare = nullptr;
        if (module && g_module_symbol(module, TAVIK_APP_PREPARE_SYMBOL, &prepare) && prepare)
          reinterpret_cast<TavikAppPrepare>(prepare)();
        return nullptr;
      },
      path, nullptr);
  if (loading) g_thread_unref(loading);
  else g_free(path);
}

static void tavik_engine_project_init(TavikEngineProject* self) {
  self->arguments = g_new0(char*, 1);
  self->application_library = default_application_library();
}

TavikEngineProject* tavik_engine_project_new(void) {
  return TAVIK_ENGINE_PROJECT(g_object_new(tavik_engine_project_get_type(), nullptr));
}

void tavik_engine_project_set_entrypoint_arguments(TavikEngineProject* project, char** argv) {
  g_return_if_fail(TAVIK_IS_ENGINE_PROJECT(project));
  g_strfreev(project->arguments);
  project->arguments = argv ? g_strdupv(argv) : g_new0(char*, 1);
}

char** tavik_engine_project_get_entrypoint_arguments(TavikEngineProject* project) {
  g_return_val_if_fail(TAVIK_IS_ENGINE_PROJECT(project), nullptr);
  return project->arguments;
}

void tavik_engine_project_set_application_library(TavikEngineProject* project, const char* path) {
  g_return_if_fail(TAVIK_IS_ENGINE_PROJECT(project));
  g_free(project->application_library);
  project->application_library = g_strdup(path);
}

const char* tavik_engine_project_get_application_library(TavikEngineProject* project) {
  g_return_val_if_fail(TAVIK_IS_ENGINE_PROJECT(project), nullptr);
  return project->application_library;
}
