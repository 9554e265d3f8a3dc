#include "engine/engine_project.h"

#include <string>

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
