// The engine project: what the engine needs to start the application library.
#pragma once

#include <glib-object.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(TavikEngineProject, tavik_engine_project, TAVIK, ENGINE_PROJECT, GObject)

TavikEngineProject* tavik_engine_project_new(void);

// Copies the null-terminated vector; the entry routine of the application receives it.
void tavik_engine_project_set_entrypoint_arguments(TavikEngineProject* project, char** argv);

// Transfer none; never null (an empty vector until set).
char** tavik_engine_project_get_entrypoint_arguments(TavikEngineProject* project);

// Path of the application library; by default lib/libtavik_app.so beside the executable.
void tavik_engine_project_set_application_library(TavikEngineProject* project, const char* path);
const char* tavik_engine_project_get_application_library(TavikEngineProject* project);

// Lets the application library's load begin on the engine's thread (beside the executable only),
// once the program has done what GTK's start would otherwise wait for the load to do; the view's
// start lets it begin as well.
void tavik_engine_begin_preload(void);

G_END_DECLS
