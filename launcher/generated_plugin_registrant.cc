/*
 * Registers the built-in plug-ins with an engine view by walking a constant table. For each entry
 * the view creates a registrar, which records the plug-in's name in the host, and the entry's
 * function then receives it. The references are released after the whole table has been processed,
 * so a plug-in that needs its registrar longer must take its own.
 */
#include "generated_plugin_registrant.h"

#include "accent_color_plugin.h"
#include "audio_player_plugin.h"
#include "file_chooser_plugin.h"
#include "file_opener_plugin.h"
#include "file_saver_plugin.h"
#include "gtk_integration_plugin.h"
#include "media_libraries_plugin.h"
#include "sqlite_library_plugin.h"
#include "system_volume_plugin.h"
#include "url_opener_plugin.h"
#include "vector_animation_plugin.h"
#include "video_output_plugin.h"
#include "window_frame_plugin.h"

namespace {

struct PluginEntry {
  const char* name;
  void (*registerWithRegistrar)(TavikPluginRegistrar*);
};

// The table order is the registration order and also the order of the names the application sees.
constexpr PluginEntry kPlugins[] = {
    {AUDIO_PLAYER_PLUGIN_NAME, audio_player_plugin_register_with_registrar},
    {WINDOW_FRAME_PLUGIN_NAME, window_frame_plugin_register_with_registrar},
    {ACCENT_COLOR_PLUGIN_NAME, accent_color_plugin_register_with_registrar},
    {FILE_SAVER_PLUGIN_NAME, file_saver_plugin_register_with_registrar},
    {FILE_CHOOSER_PLUGIN_NAME, file_chooser_plugin_register_with_registrar},
    {GTK_INTEGRATION_PLUGIN_NAME, gtk_integration_plugin_register_with_registrar},
    {MEDIA_LIBRARIES_PLUGIN_NAME, media_libraries_plugin_register_with_registrar},
    {VIDEO_OUTPUT_PLUGIN_NAME, video_output_plugin_register_with_registrar},
    {FILE_OPENER_PLUGIN_NAME, file_opener_plugin_register_with_registrar},
    {VECTOR_ANIMATION_PLUGIN_NAME, vector_animation_plugin_register_with_registrar},
    {SQLITE_LIBRARY_PLUGIN_NAME, sqlite_library_plugin_register_with_registrar},
    {URL_OPENER_PLUGIN_NAME, url_opener_plugin_register_with_registrar},
    {SYSTEM_VOLUME_PLUGIN_NAME, system_volume_plugin_register_with_registrar},
};

}  // namespace

void fl_register_plugins(TavikEngineView* registry) {
  constexpr size_t count = sizeof(kPlugins) / sizeof(kPlugins[0]);
  // Sized from the table, so a new entry needs no other change here.
  TavikPluginRegistrar* registrars[count];
  for (size_t i = 0; i < count; ++i) {
    registrars[i] = tavik_engine_view_get_registrar_for_plugin(registry, kPlugins[i].name);
    kPlugins[i].registerWithRegistrar(registrars[i]);
  }
  // Drops the references that the view handed out; a registrar that nobody retained is destroyed
  // here.
  for (TavikPluginRegistrar* registrar : registrars) g_object_unref(registrar);
}
