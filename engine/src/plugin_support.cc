/*
 * Shared helpers with which plug-ins read call arguments, build reply values and reach their
 * window. Arguments are read by position from a container variant, and a missing or wrongly typed
 * one yields an empty optional instead of a conversion. A process-wide set, guarded by a mutex,
 * remembers files by their resolved paths.
 */
#include "engine/plugin_support.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <mutex>
#include <set>

namespace engine {

namespace {

// Returns a new reference that the caller must release, or null. One layer of boxing is removed,
// so a string inside a variant passes for "s". The type must match exactly: a 32-bit integer is
// refused where "x" is asked for.
GVariant* child(const Glib::VariantBase& args, gsize index, const char* type) {
  GVariant* tuple = const_cast<GVariant*>(args.gobj());
  if (!tuple || !g_variant_is_container(tuple) || index >= g_variant_n_children(tuple)) return nullptr;
  GVariant* value = g_variant_get_child_value(tuple, index);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  if (!g_variant_is_of_type(value, G_VARIANT_TYPE(type))) {
    g_variant_unref(value);
    return nullptr;
  }
  return value;
}

}  // namespace

namespace {

template <typename T, typename Get>
std::optional<T> typedArgument(const Glib::VariantBase& args, gsize index, const char* type, Get get) {
  GVariant* v = child(args, index, type);
  if (!v) return std::nullopt;
  // The value is copied out before the unref, because the string getter returns a pointer into the
  // variant.
  T out = get(v);
  g_variant_unref(v);
  return out;
}

}  // namespace

std::optional<std::string> stringArgument(const Glib::VariantBase& args, gsize index) {
  return typedArgument<std::string>(args, index, "s", [](GVariant* v) { return g_variant_get_string(v, nullptr); });
}

std::optional<double> doubleArgument(const Glib::VariantBase& args, gsize index) {
  return typedArgument<double>(args, index, "d", g_variant_get_double);
}

std::optional<bool> boolArgument(const Glib::VariantBase& args, gsize index) {
  return typedArgument<bool>(args, index, "b", [](GVariant* v) { return g_variant_get_boolean(v) != FALSE; });
}

std::optional<gint64> int64Argument(const Glib::VariantBase& args, gsize index) {
  return typedArgument<gint64>(args, index, "x", g_variant_get_int64);
}

std::optional<std::string> pathArgument(const Glib::VariantBase& args, gsize index) {
  // Byte strings are tried first, since a file name need not be valid UTF-8 and then cannot travel
  // as a variant string.
  if (GVariant* bytes = child(args, index, "ay")) {
    std::string path = g_variant_get_bytestring(bytes);
    g_variant_unref(bytes);
    if (path.empty()) return std::nullopt;
    return path;
  }
  auto text = stringArgument(args, index);
  if (!text) return std::nullopt;
  if (g_ascii_strncasecmp(text->c_str(), "file:", 5) == 0) {
    g_autofree char* path = g_filename_from_uri(text->c_str(), nullptr, nullptr);
    if (!path) return std::nullopt;
    return std::string(path);
  }
  if (text->empty() || text->front() != '/') return std::nullopt;
  return text;
}

Glib::VariantBase pathValue(const std::string& path) {
  return Glib::VariantBase(g_variant_new_bytestring(path.c_str()), false);
}

namespace {

std::mutex userFilesMutex;
std::set<std::string>& userFiles() {
  static std::set<std::string> files;
  return files;
}

std::optional<std::string> resolved(const std::string& path) {
  // Resolves symbolic links and ".." parts, so two spellings of one file compare equal. It fails
  // for a file that does not exist, so a new file can be remembered only after it has been
  // created.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out(real);
  std::free(real);
  return out;
}

}  // namespace

void rememberUserFile(const std::string& path) {
  auto real = resolved(path);
  if (!real) return;
  std::lock_guard lock(userFilesMutex);
  userFiles().insert(*real);
}

bool isUserFile(const std::string& path) {
  auto real = resolved(path);
  if (!real) return false;
  std::lock_guard lock(userFilesMutex);
  return userFiles().contains(*real);
}

void replyWhenLaunched(GObject*, GAsyncResult* result, gpointer data) {
  // The reply was allocated for this one callback, which deletes it after answering on either
  // path.
  auto* reply = static_cast<MethodReply*>(data);
  g_autoptr(GError) error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) (*reply)(MethodResponse::success(boolValue(true)));
  else (*reply)(MethodResponse::error("launch_failed", error ? error->message : "unknown error"));
  delete reply;
}

Glib::VariantBase stringValue(const std::string& value) {
  // GLib requires valid UTF-8 here; file names go through pathValue, which keeps their raw bytes.
  return Glib::VariantBase(g_variant_new_string(value.c_str()), false);
}

Glib::VariantBase boolValue(bool value) { return Glib::VariantBase(g_variant_new_boolean(value), false); }

Glib::VariantBase doubleValue(double value) { return Glib::VariantBase(g_variant_new_double(value), false); }

GtkWindow* registrarWindow(TavikPluginRegistrar* registrar) {
  GtkWidget* view = tavik_plugin_registrar_get_view(registrar);
  if (!view) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(view);
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

TavikPluginRegistrar* retainForView(TavikPluginRegistrar* registrar) {
  GtkWidget* view = tavik_plugin_registrar_get_view(registrar);
  std::string key = std::string("tavik-registrar-") + tavik_plugin_registrar_get_name(registrar);
  // Ties the registrar's life to the view, which must still exist. The extra reference is released
  // when the view's data is cleared or when another registrar of the same name replaces it. The
  // return value carries no new reference.
  g_object_set_data_full(G_OBJECT(view), key.c_str(), g_object_ref(registrar), g_object_unref);
  return registrar;
}

MethodResponse badArguments(const std::string& method) {
  return MethodResponse::error("bad_arguments", "wrong arguments for " + method);
}

std::string channelName(const char* shortName) { return std::string("tavik/") + shortName; }

}  // namespace engine
