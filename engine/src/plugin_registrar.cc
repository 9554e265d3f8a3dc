/*
 * Gives a plug-in its name, the view's widget and the messenger during registration. The object
 * owns just its copy of the name; the view is watched through a weak pointer and the messenger is
 * borrowed. A registrar can therefore outlive the view, and its view getter then returns null.
 */
#include "engine/plugin_registrar.h"

#include "plugin_registrar_private.h"

struct _TavikPluginRegistrar {
  GObject parent_instance;
  char* name;
  GtkWidget* view;  // weak: the view outlives the registration phase
  // Borrowed from the view's host, so it must not be used once the view is finalized.
  engine::Messenger* messenger;
};

G_DEFINE_TYPE(TavikPluginRegistrar, tavik_plugin_registrar, G_TYPE_OBJECT)

static void tavik_plugin_registrar_finalize(GObject* object) {
  auto* self = TAVIK_PLUGIN_REGISTRAR(object);
  // Without this, GLib would later write null into the freed registrar when the view goes away.
  if (self->view) g_object_remove_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));
  g_free(self->name);
  G_OBJECT_CLASS(tavik_plugin_registrar_parent_class)->finalize(object);
}

static void tavik_plugin_registrar_class_init(TavikPluginRegistrarClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tavik_plugin_registrar_finalize;
}

static void tavik_plugin_registrar_init(TavikPluginRegistrar*) {}

TavikPluginRegistrar* tavik_plugin_registrar_new(const char* name, GtkWidget* view, engine::Messenger* messenger) {
  auto* self = TAVIK_PLUGIN_REGISTRAR(g_object_new(tavik_plugin_registrar_get_type(), nullptr));
  self->name = g_strdup(name);
  self->view = view;
  // GLib sets the field to null when the view is disposed, and no reference cycle arises.
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&self->view));
  self->messenger = messenger;
  return self;
}

const char* tavik_plugin_registrar_get_name(TavikPluginRegistrar* registrar) {
  g_return_val_if_fail(TAVIK_IS_PLUGIN_REGISTRAR(registrar), nullptr);
  return registrar->name;
}

GtkWidget* tavik_plugin_registrar_get_view(TavikPluginRegistrar* registrar) {
  g_return_val_if_fail(TAVIK_IS_PLUGIN_REGISTRAR(registrar), nullptr);
  return registrar->view;
}

engine::Messenger& tavik_plugin_registrar_get_messenger(TavikPluginRegistrar* registrar) { return *registrar->messenger; }
