// Small helpers shared by the plug-in libraries: argument access and channel set-up.
#pragma once

#include <glib.h>

#include <optional>
#include <string>

#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

namespace engine {

// The i-th child of a tuple argument, if it exists and has the given type string.
std::optional<std::string> stringArgument(const Glib::VariantBase& args, gsize index);
std::optional<double> doubleArgument(const Glib::VariantBase& args, gsize index);
std::optional<bool> boolArgument(const Glib::VariantBase& args, gsize index);
std::optional<gint64> int64Argument(const Glib::VariantBase& args, gsize index);

// A file path: a byte string ("ay", any bytes the file system allows), or text holding a
// "file:" URI or an absolute path. Nothing for any other argument.
std::optional<std::string> pathArgument(const Glib::VariantBase& args, gsize index);
// A file path as a byte string, so that names that are not UTF-8 arrive unchanged.
Glib::VariantBase pathValue(const std::string& path);

// Files the user saved or picked through the program's dialogs in this run: the only ones the
// file opener hands to the desktop. Compared by their resolved path.
void rememberUserFile(const std::string& path);
bool isUserFile(const std::string& path);

Glib::VariantBase stringValue(const std::string& value);
Glib::VariantBase boolValue(bool value);
Glib::VariantBase doubleValue(double value);

// The top-level window of the registrar's view, once the view is in one.
GtkWindow* registrarWindow(TavikPluginRegistrar* registrar);

// Registrars are released after registration; a plug-in that needs its registrar later keeps
// it with this, tied to the life of the view. Transfer none.
TavikPluginRegistrar* retainForView(TavikPluginRegistrar* registrar);

// Completion of g_app_info_launch_default_for_uri_async whose user data is a heap-allocated
// MethodReply (new MethodReply(std::move(reply))); replies true or "launch_failed".
void replyWhenLaunched(GObject* source, GAsyncResult* result, gpointer reply);

MethodResponse badArguments(const std::string& method);

// The channel name of a plug-in: "tavik/" + its short name.
std::string channelName(const char* shortName);

}  // namespace engine
