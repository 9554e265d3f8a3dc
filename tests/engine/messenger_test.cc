// Method channels: one asynchronous reply per call, and the plug-ins' answers through a real view.
#include "engine/messenger.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>

#include "engine/engine_view.h"
#include "engine/plugin_support.h"
#include "file_opener_plugin.h"
#include "sqlite_library_plugin.h"
#include "system_volume_plugin.h"
#include "url_opener_plugin.h"

namespace {

engine::MethodResponse call(engine::Messenger& messenger, const std::string& channel, const std::string& method,
                            const Glib::VariantBase& args = {}) {
  std::optional<engine::MethodResponse> answer;
  messenger.invokeMethod(channel, method, args, [&](engine::MethodResponse r) { answer = std::move(r); });
  EXPECT_FALSE(answer) << "replies must never arrive inside invokeMethod";
  while (!answer) g_main_context_iteration(nullptr, TRUE);
  return *answer;
}

}  // namespace

TEST(Messenger, repliesOnceOnALaterTurnAndAnswersUnknownChannels) {
  engine::Messenger messenger;
  int handled = 0;
  messenger.setMethodHandler("echo", [&](const std::string& method, const Glib::VariantBase&, engine::MethodReply r) {
    ++handled;
    r(engine::MethodResponse::success(engine::stringValue(method)));
    r(engine::MethodResponse::error("again", "a second reply is dropped"));
  });
  int replies = 0;
  messenger.invokeMethod("echo", "ping", {}, [&](engine::MethodResponse r) {
    ++replies;
    EXPECT_EQ(r.kind, engine::MethodResponse::Kind::Success);
  });
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(replies, 1);

  EXPECT_EQ(call(messenger, "nobody", "ping").kind, engine::MethodResponse::Kind::NotImplemented);
}

TEST(Messenger, aReplyQueuedForADestroyedMessengerIsDropped) {
  bool replied = false;
  {
    engine::Messenger messenger;
    messenger.invokeMethod("nobody", "ping", {}, [&](engine::MethodResponse) { replied = true; });
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(replied);
}

TEST(PluginChannels, answerThroughTheViewsRegistrars) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  TavikEngineProject* project = tavik_engine_project_new();
  TavikEngineView* view = tavik_engine_view_new(project);
  g_object_ref_sink(view);
  struct {
    const char* name;
    void (*registerWith)(TavikPluginRegistrar*);
  } plugins[] = {{SQLITE_LIBRARY_PLUGIN_NAME, sqlite_library_plugin_register_with_registrar},
                 {SYSTEM_VOLUME_PLUGIN_NAME, system_volume_plugin_register_with_registrar},
                 {FILE_OPENER_PLUGIN_NAME, file_opener_plugin_register_with_registrar},
                 {URL_OPENER_PLUGIN_NAME, url_opener_plugin_register_with_registrar}};
  engine::Messenger* messenger = nullptr;
  for (auto& p : plugins) {
    TavikPluginRegistrar* registrar = tavik_engine_view_get_registrar_for_plugin(view, p.name);
    p.registerWith(registrar);
    messenger = &tavik_plugin_registrar_get_messenger(registrar);
    g_object_unref(registrar);
  }

  auto version = call(*messenger, engine::channelName("sqlite_library"), "version");
  ASSERT_EQ(version.kind, engine::MethodResponse::Kind::Success);
  EXPECT_EQ(std::string(g_variant_get_string(const_cast<GVariant*>(version.value.gobj()), nullptr)).substr(0, 2), "3.");

  auto volume = call(*messenger, engine::channelName("system_volume"), "getVolume");
  EXPECT_EQ(volume.kind, engine::MethodResponse::Kind::Error);
  EXPECT_EQ(volume.code, "not_available");

  auto missing = call(*messenger, engine::channelName("file_opener"), "openFile",
                      Glib::VariantBase(g_variant_new("(s)", "/nonexistent/file.pdf")));
  EXPECT_EQ(missing.code, "file_not_found");

  auto noArguments = call(*messenger, engine::channelName("url_opener"), "launch");
  EXPECT_EQ(noArguments.code, "bad_arguments");
  auto relative = call(*messenger, engine::channelName("url_opener"), "canLaunch",
                       Glib::VariantBase(g_variant_new("(s)", "no-scheme")));
  EXPECT_EQ(relative.code, "bad_url");

  g_object_unref(view);
  g_object_unref(project);
}
