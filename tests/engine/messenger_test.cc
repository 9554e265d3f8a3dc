// Method channels: one asynchronous reply per call, and the plug-ins' answers through a real view.
#include "engine/messenger.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <glib/gstdio.h>

#include <fstream>
#include <cmath>
#include <optional>
#include <string>

#include "engine/engine_view.h"
#include "engine/plugin_support.h"
#include "audio_player_plugin.h"
#include "file_opener_plugin.h"
#include "sqlite_library_plugin.h"
#include "system_volume_plugin.h"
#include "url_opener_plugin.h"
#include "window_frame_plugin.h"

namespace {

// Sends one method call and turns the default main context until its reply arrives, so a test can
// treat the channel as synchronous. There is no time limit: a handler that never replies hangs the
// test here. The callback writes to a local by reference, which holds because the function cannot
// return before the callback has run.
engine::MethodResponse call(engine::Messenger& messenger, const std::string& channel, const std::string& method,
                            const Glib::VariantBase& args = {}) {
  std::optional<engine::MethodResponse> answer;
  messenger.invokeMethod(channel, method, args, [&](engine::MethodResponse r) { answer = std::move(r); });
  // Checked before the first turn of the loop: a reply already present here would have been
  // delivered from within invokeMethod itself.
  EXPECT_FALSE(answer) << "replies must never arrive inside invokeMethod";
  while (!answer) g_main_context_iteration(nullptr, TRUE);
  return *answer;
}

struct Plugin {
  const char* name;
  void (*registerWith)(TavikPluginRegistrar*);
};

// A view with the two opener plug-ins; its messenger answers their channels.
struct OpenerView {
  // The loop keeps only the last registrar's messenger, yet tests reach both plug-ins' channels
  // through it after the registrars are released. So the registrars of one view must share a
  // messenger that outlives them.
  OpenerView() {
    project = tavik_engine_project_new();
    view = tavik_engine_view_new(project);
    // A new widget carries a floating reference; sinking it makes this struct the owner, which the
    // destructor's unref relies on.
    g_object_ref_sink(view);
    const Plugin plugins[] = {{FILE_OPENER_PLUGIN_NAME, file_opener_plugin_register_with_registrar},
                              {URL_OPENER_PLUGIN_NAME, url_opener_plugin_register_with_registrar}};
    for (const auto& p : plugins) {
      TavikPluginRegistrar* registrar = tavik_engine_view_get_registrar_for_plugin(view, p.name);
      p.registerWith(registrar);
      messenger = &tavik_plugin_registrar_get_messenger(registrar);
      g_object_unref(registrar);
    }
  }
  ~OpenerView() {
    // The view goes before the project it was created from.
    g_object_unref(view);
    g_object_unref(project);
  }
  TavikEngineProject* project;
  TavikEngineView* view;
  engine::Messenger* messenger = nullptr;
};

// Packs one string as the argument tuple. GVariant strings must be valid UTF-8, so a path with
// other bytes has to travel as a byte array or as an escaped URI instead.
Glib::VariantBase text(const char* value) { return Glib::VariantBase(g_variant_new("(s)", value)); }

// The throw-away home of scripts/test gets a desktop handler (/bin/true) for web, mail and
// phone links and for text files, so that launches succeed without opening anything.
bool installTestHandler() {
  // Without this guard the streams below would truncate the mimeapps.list of whoever runs the test
  // by hand; the callers skip when they get false.
  if (!g_getenv("TAVIK_TEST_SESSION")) return false;
  const std::string apps = std::string(g_get_user_data_dir()) + "/applications";
  g_mkdir_with_parents(apps.c_str(), 0700);
  // The schemes the opener must refuse (file, javascript, smb) get a handler too, so that a
  // refusal comes from the plug-in and not from a desktop that has nothing to open them with. The
  // list further down names the same types and has to change along with this one.
  const char* types =
      "x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;"
      "x-scheme-handler/file;x-scheme-handler/javascript;x-scheme-handler/smb;text/plain;";
  std::ofstream(apps + "/tavik-test-handler.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test handler\nExec=/bin/true %u\nMimeType=" << types << "\n";
  // Names the handler as the default for each type, so that the choice does not fall to another
  // installed application. The stream is flushed when it closes on return, before a caller
  // launches anything.
  std::ofstream list(std::string(g_get_user_config_dir()) + "/mimeapps.list");
  list << "[Default Applications]\n";
  for (const char* type :
       {"x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto", "x-scheme-handler/tel",
        "x-scheme-handler/file", "x-scheme-handler/javascript", "x-scheme-handler/smb", "text/plain"})
    list << type << "=tavik-test-handler.desktop\n";
  return true;
}

}  // namespace

TEST(Messenger, repliesOnceOnALaterTurnAndAnswersUnknownChannels) {
  engine::Messenger messenger;
  int handled = 0;
  messenger.setMethodHandler("echo", [&](const std::string& method, const Glib::VariantBase&, engine::MethodReply r) {
    ++handled;
    r(engine::MethodResponse::success(engine::stringValue(method)));
    // Were this one delivered, the count would reach 2 and the kind check in the callback would
    // fail as well.
    r(engine::MethodResponse::error("again", "a second reply is dropped"));
  });
  int replies = 0;
  messenger.invokeMethod("echo", "ping", {}, [&](engine::MethodResponse r) {
    ++replies;
    EXPECT_EQ(r.kind, engine::MethodResponse::Kind::Success);
  });
  // Runs whatever is pending without blocking and stops when nothing is left. Unlike call(), it
  // does not stop at the first reply, so a second one would be counted.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(replies, 1);

  EXPECT_EQ(call(messenger, "nobody", "ping").kind, engine::MethodResponse::Kind::NotImplemented);
}

// The flag lives outside the messenger's block, so a callback that wrongly survived would still
// write to a living variable and fail the test plainly.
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
  // Compares the major version only: "3.45.1" gives "3.", so an update of the library does not
  // break the test.
  EXPECT_EQ(std::string(g_variant_get_string(const_cast<GVariant*>(version.value.gobj()), nullptr)).substr(0, 2), "3.");

  auto volume = call(*messenger, engine::channelName("system_volume"), "getVolume");
  EXPECT_EQ(volume.kind, engine::MethodResponse::Kind::Error);
  EXPECT_EQ(volume.code, "not_available");

  // This path was never remembered as a user file either, so the code also shows that a missing
  // file is reported ahead of "not_permitted".
  auto missing = call(*messenger, engine::channelName("file_opener"), "openFile",
                      Glib::VariantBase(g_variant_new("(s)", "/nonexistent/file.pdf")));
  EXPECT_EQ(missing.code, "file_not_found");

  auto noArguments = call(*messenger, engine::channelName("url_opener"), "launch");
  EXPECT_EQ(noArguments.code, "bad_arguments");
  // Text without any scheme is a malformed address, told apart from a well-formed one whose scheme
  // is refused ("unsupported_scheme").
  auto relative = call(*messenger, engine::channelName("url_opener"), "canLaunch",
                       Glib::VariantBase(g_variant_new("(s)", "no-scheme")));
  EXPECT_EQ(relative.code, "bad_url");

  g_object_unref(view);
  g_object_unref(project);
}

TEST(PluginChannels, theUrlOpenerTakesOnlyWebMailPhoneAndChatLinks) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  if (!installTestHandler()) GTEST_SKIP() << "needs the throw-away home of scripts/test";
  OpenerView opener;
  const std::string channel = engine::channelName("url_opener");
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      // clang-format off
      {"https://example.org/a?b=1", true}, {"HTTPS://example.org", true},  {"http://127.0.0.1/", true},
      {"mailto:schule@example.org", true}, {"tel:+43123456", true},        {"TeL:+43123456", true},
      {"file:///etc/passwd", false},       {"FILE:///etc/passwd", false},  {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},      {"data:text/html,<b>x</b>", false}, {"smb://host/share", false},
      // clang-format on
  };
  for (const auto& c : cases) {
    // For a refused scheme canLaunch still succeeds and carries false; only launch answers with an
    // error. The kind is asserted first because the boolean is read from the value right after.
    auto can = call(*opener.messenger, channel, "canLaunch", text(c.url));
    ASSERT_EQ(can.kind, engine::MethodResponse::Kind::Success) << c.url;
    EXPECT_EQ(g_variant_get_boolean(const_cast<GVariant*>(can.value.gobj())) != FALSE, c.allowed) << c.url;
    if (!c.allowed) {
      EXPECT_EQ(call(*opener.messenger, channel, "launch", text(c.url)).code, "unsupported_scheme") << c.url;
    }
  }
  // An allowed link reaches the (test) handler.
  EXPECT_EQ(call(*opener.messenger, channel, "launch", text("tel:+43123456")).kind, engine::MethodResponse::Kind::Success);
}

TEST(PluginChannels, theFileOpenerOpensOnlyFilesTheUserSavedOrPicked) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  if (!installTestHandler()) GTEST_SKIP() << "needs the throw-away home of scripts/test";
  OpenerView opener;
  const std::string channel = engine::channelName("file_opener");
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char templ[] = "/tmp/opener-test-XXXXXX";
  const std::string dir = mkdtemp(templ);
  const std::string saved = dir + "/Fahrtenbuch \xE4.txt";  // Latin-1: not UTF-8
  const std::string other = dir + "/other.txt";
  ASSERT_TRUE(g_file_set_contents(saved.c_str(), "a", -1, nullptr));
  ASSERT_TRUE(g_file_set_contents(other.c_str(), "b", -1, nullptr));
  // The sole difference that matters between the two files: same folder, same type, but only this
  // one is remembered, so the refusal of the other must come from the permission check.
  engine::rememberUserFile(saved);

  // Carries the path as raw bytes with a closing zero, which keeps the lone \xE4 that a string
  // value could not hold.
  auto bytes = [](const std::string& path) {
    return Glib::VariantBase(g_variant_new("(@ay)", g_variant_new_bytestring(path.c_str())));
  };
  EXPECT_EQ(call(*opener.messenger, channel, "openFile", bytes(saved)).kind, engine::MethodResponse::Kind::Success);
  // The URI escapes the space and the odd byte ("Fahrtenbuch%20%E4.txt"), so it is plain ASCII and
  // fits a string value. The plug-in must decode it to the same bytes to recognise the remembered
  // file.
  g_autofree char* uri = g_filename_to_uri(saved.c_str(), nullptr, nullptr);
  EXPECT_EQ(call(*opener.messenger, channel, "openFile", text(uri)).kind, engine::MethodResponse::Kind::Success);
  EXPECT_EQ(call(*opener.messenger, channel, "openFile", bytes(other)).code, "not_permitted");
  EXPECT_EQ(call(*opener.messenger, channel, "openFile", text("/etc/passwd")).code, "not_permitted");
  EXPECT_EQ(call(*opener.messenger, channel, "openFile", text("relative.txt")).code, "bad_arguments");
  // The path a value carries back keeps its bytes.
  auto value = engine::pathValue(saved);
  EXPECT_EQ(std::string(g_variant_get_bytestring(const_cast<GVariant*>(value.gobj()))), saved);

  g_remove(saved.c_str());
  g_remove(other.c_str());
  g_rmdir(dir.c_str());
}

TEST(PluginChannels, volumeAndMinimumSizeOutsideTheirRangesAreRefused) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  TavikEngineProject* project = tavik_engine_project_new();
  TavikEngineView* view = tavik_engine_view_new(project);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The container sinks the view's floating reference, so the window owns the view; destroying the
  // window at the end releases it, and no unref of the view follows.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  engine::Messenger* messenger = nullptr;
  const Plugin plugins[] = {{AUDIO_PLAYER_PLUGIN_NAME, audio_player_plugin_register_with_registrar},
                            {WINDOW_FRAME_PLUGIN_NAME, window_frame_plugin_register_with_registrar}};
  for (const auto& p : plugins) {
    TavikPluginRegistrar* registrar = tavik_engine_view_get_registrar_for_plugin(view, p.name);
    p.registerWith(registrar);
    messenger = &tavik_plugin_registrar_get_messenger(registrar);
    g_object_unref(registrar);
  }
  // NaN is tried because each ordered comparison with it is false: a check written as "below 0 or
  // above 1" would let it through.
  for (double volume : {std::nan(""), -0.1, 1.5}) {
    EXPECT_EQ(call(*messenger, engine::channelName("audio_player"), "setVolume",
                   Glib::VariantBase(g_variant_new("(d)", volume)))
                  .code,
              "bad_arguments")
        << volume;
  }
  const std::string frame = engine::channelName("window_frame");
  // The gint64 parameters matter: "(xx)" reads two 64-bit values from the variable arguments, and
  // plain int literals passed there directly would be misread.
  auto minimum = [&](gint64 w, gint64 h) {
    return call(*messenger, frame, "setMinimumSize", Glib::VariantBase(g_variant_new("(xx)", w, h)));
  };
  // Each pair has one good half, so width and height are each tested alone. The large values catch
  // narrowing before the check: cut to 32 bits, 1 << 32 becomes 0 and would look harmless.
  for (auto [w, h] : {std::pair<gint64, gint64>{-1, 200}, {320, -5}, {gint64{1} << 32, 200}, {320, G_MAXINT64}})
    EXPECT_EQ(minimum(w, h).code, "bad_arguments") << w << " x " << h;
  // Joins the good halves of the pairs above, which shows that they were refused for their other
  // half.
  EXPECT_EQ(minimum(320, 200).kind, engine::MethodResponse::Kind::Success);
  gtk_widget_destroy(window);
  g_object_unref(project);
}
