/*
 * Shows the open dialog without blocking. The method handler builds the dialog, moves the reply to
 * the heap, attaches it to the response signal and returns; onResponse() answers later, when the
 * user has chosen or cancelled. Each request has its own dialog and reply. Picked paths also go to
 * engine::rememberUserFile(), so that they count as files the user chose.
 */
#include "file_chooser_plugin.h"

#include "engine/plugin_support.h"

namespace {

// Takes over the reply and the dialog's reference and releases both after answering.
void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* reply = static_cast<engine::MethodReply*>(data);
  GVariantBuilder paths;
  // The full array type is given at the start, so that an empty list can be built too; the builder
  // could not infer the type without an element.
  g_variant_builder_init(&paths, G_VARIANT_TYPE_BYTESTRING_ARRAY);
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
    for (GSList* it = files; it; it = it->next) {
      g_autofree char* path = g_file_get_path(G_FILE(it->data));
      // A location without a local path, as some remote ones are, is left out, so the list can be
      // shorter than the selection.
      if (!path) continue;
      engine::rememberUserFile(path);
      g_variant_builder_add(&paths, "^ay", path);
    }
    // The chooser handed over both the list and the reference to each file in it.
    g_slist_free_full(files, g_object_unref);
  }
  (*reply)(engine::MethodResponse::success(Glib::VariantBase(g_variant_builder_end(&paths), false)));
  delete reply;
  g_object_unref(dialog);
}

}  // namespace

// "openFiles"(title, multiple, patterns): the platform's open dialog; replies the chosen
// paths as byte strings (file names need not be UTF-8), an empty list when the user cancels.
void file_chooser_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  TavikPluginRegistrar* kept = engine::retainForView(registrar);
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("file_chooser"),
      [kept](const std::string& method, const Glib::VariantBase& args, engine::MethodReply reply) {
        if (method != "openFiles") return reply(engine::MethodResponse::notImplemented());
        auto title = engine::stringArgument(args, 0);
        auto multiple = engine::boolArgument(args, 1);
        if (!title || !multiple) return reply(engine::badArguments(method));
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title->c_str(), engine::registrarWindow(kept),
                                                                   GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), *multiple);
        GVariant* tuple = const_cast<GVariant*>(args.gobj());
        // The patterns are optional. When they are absent, empty or of another type, no filter is
        // added and the dialog shows all files; a filter without patterns would match none.
        if (g_variant_n_children(tuple) > 2) {
          g_autoptr(GVariant) patterns = g_variant_get_child_value(tuple, 2);
          if (g_variant_is_of_type(patterns, G_VARIANT_TYPE_STRING_ARRAY) && g_variant_n_children(patterns) > 0) {
            GtkFileFilter* filter = gtk_file_filter_new();
            GVariantIter iter;
            const char* pattern;
            // With "&s" each string is borrowed from patterns and must not be freed here.
            g_variant_iter_init(&iter, patterns);
            while (g_variant_iter_next(&iter, "&s", &pattern)) gtk_file_filter_add_pattern(filter, pattern);
            gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
          }
        }
        g_signal_connect(dialog, "response", G_CALLBACK(onResponse), new engine::MethodReply(std::move(reply)));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
      });
}
