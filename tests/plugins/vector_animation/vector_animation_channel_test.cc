// The vector animation plug-in answers from the platform's runtime through a real engine view.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "engine/engine_view.h"
#include "engine/plugin_support.h"
#include "platform/vector_animation/fake_runtime.h"
#include "platform/vector_animation/runtime.h"
#include "vector_animation_plugin.h"

namespace {

// Sends one method call and runs the main loop until its answer is in, whether that comes within
// the call or on a later turn. The handler writes to a local by reference, which is sound because
// the function does not return before the handler has run. Every method called this way has to
// answer, or the loop does not end.
engine::MethodResponse call(engine::Messenger& messenger, const std::string& method, const Glib::VariantBase& args = {}) {
  std::optional<engine::MethodResponse> answer;
  messenger.invokeMethod(engine::channelName("vector_animation"), method, args,
                         [&](engine::MethodResponse r) { answer = std::move(r); });
  while (!answer) g_main_context_iteration(nullptr, TRUE);
  return *answer;
}

Glib::VariantBase bytesArgs(const std::string& bytes) {
  // The bytes are copied into the variant, and the tuple takes over the floating child, so nothing
  // is left to free here. An empty string gives an empty array, which is still of type (ay).
  GVariant* child = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
  return Glib::VariantBase(g_variant_new_tuple(&child, 1));
}

class VectorAnimationChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTK must be initialised before the first widget is made.
    gtk_init(nullptr, nullptr);
    project = tavik_engine_project_new();
    view = tavik_engine_view_new(project);
    // A new widget has a floating reference; sinking it makes the fixture the owner, matched by
    // the unref in TearDown.
    g_object_ref_sink(view);
    TavikPluginRegistrar* registrar = tavik_engine_view_get_registrar_for_plugin(view, VECTOR_ANIMATION_PLUGIN_NAME);
    vector_animation_plugin_register_with_registrar(registrar);
    // A borrowed pointer, used by the tests only while the fixture still holds the view.
    messenger = &tavik_plugin_registrar_get_messenger(registrar);
    g_object_unref(registrar);
  }
  void TearDown() override {
    g_object_unref(view);
    g_object_unref(project);
  }
  TavikEngineProject* project = nullptr;
  TavikEngineView* view = nullptr;
  engine::Messenger* messenger = nullptr;
};

TEST_F(VectorAnimationChannel, thisPlatformsRuntimeStartsAndDecodesNothing) {
  auto started = call(*messenger, "initialize");
  ASSERT_EQ(started.kind, engine::MethodResponse::Kind::Success);
  // cast_dynamic throws if the value is not a boolean, so this checks the type of the answer as
  // well.
  EXPECT_TRUE(Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(started.value).get());
  const auto text = vector_animation::FakeRuntime::fileText({{"car", 24, 24}}, {{"icon", {"select"}}});
  auto decoded = call(*messenger, "decode", bytesArgs(text));
  ASSERT_EQ(decoded.kind, engine::MethodResponse::Kind::Success);
  // Bytes that were not decoded are a successful call answering false, not an error.
  EXPECT_FALSE(Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(decoded.value).get());
}

TEST_F(VectorAnimationChannel, checksItsArguments) {
  EXPECT_EQ(call(*messenger, "decode").kind, engine::MethodResponse::Kind::Error) << "no bytes";
  // The argument tuple is (s) here, so it is the type of the content that is refused and not a
  // missing argument.
  EXPECT_EQ(call(*messenger, "decode", Glib::Variant<std::tuple<Glib::ustring>>::create({"x"})).kind,
            engine::MethodResponse::Kind::Error)
      << "text instead of bytes";
  // No bytes at all is still the right type: the call passes the argument check and gets the
  // decoder's false.
  auto empty = call(*messenger, "decode", bytesArgs(""));
  ASSERT_EQ(empty.kind, engine::MethodResponse::Kind::Success);
  EXPECT_FALSE(Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(empty.value).get());
  EXPECT_EQ(call(*messenger, "play").kind, engine::MethodResponse::Kind::NotImplemented);
}

}  // namespace
