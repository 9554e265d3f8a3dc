/*
 * Writes bytes supplied by the caller to a place the user picks. The method handler checks the
 * arguments, packs the bytes and the reply into a SaveRequest and shows the dialog without waiting
 * for it. onResponse() later writes the file, answers and releases the request and the dialog. A
 * path written this way is remembered as a file of the user.
 */
#include "file_saver_plugin.h"

#include "engine/plugin_support.h"

namespace {

// Carries what must survive from showing the dialog until its response. The reference in bytes has
// to be dropped by hand, as deleting the struct does not do it.
struct SaveRequest {
  GBytes* bytes;
  engine::MethodReply reply;
};

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<SaveRequest*>(data);
  if (response != GTK_RESPONSE_ACCEPT) {
    request->reply(engine::MethodResponse::success());  // cancelled: no path
  } else {
    g_autoptr(GFile) file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
    g_autoptr(GError) error = nullptr;
    gsize size = 0;
    const void* data_ptr = g_bytes_get_data(request->bytes, &size);
    // No check against an earlier version of the file (nullptr) and no backup (FALSE). The flag
    // replaces the destination itself, so a symbolic link there is not followed.
    if (g_file_replace_contents(file, static_cast<const char*>(data_ptr), size, nullptr, FALSE,
                                G_FILE_CREATE_REPLACE_DESTINATION, nullptr, nullptr, &error)) {
      g_autofree char* path = g_file_get_path(file);
      // Remembered only once the write has worked. A file without a local path is still a success,
      // but with an empty path, whereas a cancelled dialog replies with no value.
      if (path) engine::rememberUserFile(path);
      request->reply(engine::MethodResponse::success(engine::pathValue(path ? path : "")));
    } else {
      request->reply(engine::MethodResponse::error("write_failed", error->message));
    }
  }
  g_bytes_unref(request->bytes);
  delete request;
  g_object_unref(dialog);
}

}  // namespace

// "saveFile"(suggested name, bytes): asks where to save with the platform's save dialog and
// writes the bytes there; replies the path (a byte string), or nothing when the user cancels.
void file_saver_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  TavikPluginRegistrar* kept = engine::retainForView(registrar);
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("file_saver"),
      [kept](const std::string& method, const Glib::VariantBase& args, engine::MethodReply reply) {
        if (method != "saveFile") return reply(engine::MethodResponse::notImplemented());
        auto name = engine::stringArgument(args, 0);
        GVariant* tuple = const_cast<GVariant*>(args.gobj());
        // The count is checked before child 1 is fetched, as an index out of range is not allowed
        // there.
        if (!name || !tuple || g_variant_n_children(tuple) < 2) return reply(engine::badArguments(method));
        g_autoptr(GVariant) content = g_variant_get_child_value(tuple, 1);
        if (!g_variant_is_of_type(content, G_VARIANT_TYPE_BYTESTRING)) return reply(engine::badArguments(method));
        // The GBytes keeps the variant's data alive after args and content are gone. For type "ay"
        // that data is the plain content: three elements give three bytes, zeros included. The
        // reply now belongs to the request and can no longer be used here.
        auto* request = new SaveRequest{g_variant_get_data_as_bytes(content), std::move(reply)};
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, engine::registrarWindow(kept),
                                                                   GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        // The dialog has to ask, because onResponse() replaces an existing file without a
        // question.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name->c_str());
        g_signal_connect(dialog, "response", G_CALLBACK(onResponse), request);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
      });
}
