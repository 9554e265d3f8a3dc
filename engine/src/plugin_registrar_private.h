/*
 * Declares the constructor with which the view creates its registrars.
 */
#pragma once

#include "engine/plugin_registrar.h"

TavikPluginRegistrar* tavik_plugin_registrar_new(const char* name, GtkWidget* view, engine::Messenger* messenger);
