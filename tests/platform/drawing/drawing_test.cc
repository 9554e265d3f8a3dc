/*
 * Checks freehand drawing at three levels: the stroke history, the PNG made from it and the widget
 * that turns pointer movement into strokes. The history tests need no window and drive the model
 * through begin, extend and end. The picture tests encode to PNG, decode the bytes again with
 * gdk-pixbuf and probe single pixels, so they judge what a reader of the file would see. The
 * canvas test joins both: synthetic strokes go in, and the model, the change signal and the
 * exported picture must agree after each step.
 */
#include "platform/drawing/drawing.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/drawing/drawing_canvas.h"
#include "pointer_strokes.h"
#include "ui_harness.h"

namespace drawing {
namespace {

using PixbufPtr = std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)>;

// Gives the caller its own reference to the picture, or null when the loader produced none, which
// is why callers assert on it first.
PixbufPtr decodePng(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), &error);
  // The loader must be closed before its last reference goes, even after a failed write. An error
  // already set may not be passed in again, so the close then gets null and the first error is the
  // one reported.
  gdk_pixbuf_loader_close(loader, error ? nullptr : &error);
  EXPECT_EQ(error, nullptr) << (error ? error->message : "");
  if (error) g_error_free(error);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  // The loader owns the pixbuf it hands out; without this reference the picture would go with the
  // loader below.
  if (pixbuf) g_object_ref(pixbuf);
  g_object_unref(loader);
  return PixbufPtr(pixbuf, &g_object_unref);
}

// The pixel's alpha, or its red value when `channel` is 0.
int pixel(GdkPixbuf* pixbuf, int x, int y, int channel) {
  // Rows may be padded, so the row stride gives the step from row to row, not width times
  // channels. Channel 3 exists only in a picture with alpha.
  const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                    x * gdk_pixbuf_get_n_channels(pixbuf);
  return p[channel];
}

// Counts every pixel with some alpha, so the soft edges of a stroke count as well.
int inkedPixels(GdkPixbuf* pixbuf) {
  int count = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y)
    for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) count += pixel(pixbuf, x, y, 3) > 0;
  return count;
}

void stroke(Drawing& d, Point from, Point to) {
  d.begin(from);
  d.extend(to);
  d.end();
}

TEST(Drawing, undoRedoAndClearStepThroughTheStrokes) {
  Drawing d;
  EXPECT_TRUE(d.empty());
  EXPECT_FALSE(d.canUndo());
  stroke(d, {0, 0}, {10, 0});
  stroke(d, {0, 5}, {10, 5});
  ASSERT_EQ(d.strokes().size(), 2u);

  d.undo();
  ASSERT_EQ(d.strokes().size(), 1u);
  EXPECT_EQ(d.strokes()[0].points[0].y, 0);
  EXPECT_TRUE(d.canRedo());
  d.redo();
  EXPECT_EQ(d.strokes().size(), 2u);
  EXPECT_FALSE(d.canRedo());

  // Clearing is one step back as well.
  d.clear();
  EXPECT_TRUE(d.empty());
  d.undo();
  EXPECT_EQ(d.strokes().size(), 2u);
  d.redo();
  EXPECT_TRUE(d.empty());
  d.undo();

  // A new stroke after an undo drops what could have been redone.
  d.undo();
  // Only the stroke at y 0 is left here, the two undos having taken back the clear and then the
  // stroke at y 5. The new one at y 9 therefore becomes the second.
  stroke(d, {0, 9}, {10, 9});
  EXPECT_FALSE(d.canRedo());
  ASSERT_EQ(d.strokes().size(), 2u);
  EXPECT_EQ(d.strokes()[1].points[0].y, 9);

  // Undo and redo run out quietly; clearing an empty drawing adds no step.
  for (int i = 0; i < 5; ++i) d.undo();
  EXPECT_TRUE(d.empty());
  EXPECT_FALSE(d.canUndo());
  d.clear();
  EXPECT_FALSE(d.canUndo());
  for (int i = 0; i < 5; ++i) d.redo();
  // Both strokes come back, so clearing the empty drawing left the steps to redo in place too.
  EXPECT_EQ(d.strokes().size(), 2u);
}

TEST(Drawing, aStrokeInProgressIsInkButNotYetAnUndoStep) {
  Drawing d;
  d.extend({3, 3});  // no stroke begun: ignored
  d.end();
  EXPECT_TRUE(d.empty());
  d.begin({1, 1});
  d.extend({1, 1});  // the same point twice is kept once
  d.extend({4, 4});
  EXPECT_FALSE(d.empty());
  EXPECT_FALSE(d.canUndo());
  ASSERT_EQ(d.strokes().size(), 1u);
  // The starting point and (4, 4); the repeated (1, 1) is not counted.
  EXPECT_EQ(d.strokes()[0].points.size(), 2u);
  d.end();
  EXPECT_TRUE(d.canUndo());
}

TEST(Drawing, thePngHasInkAlongTheStrokesAndIsTransparentElsewhere) {
  Drawing d;
  d.setPen(0xFF000000, 5);
  stroke(d, {10, 20}, {90, 20});
  d.begin({50, 60});  // a single tap leaves a dot
  d.end();
  auto pixbuf = decodePng(d.toPng(100, 80));
  ASSERT_TRUE(pixbuf);
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf.get()), 100);
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf.get()), 80);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf.get()));
  // Halfway along the first stroke, in the middle of its width of 5, where the ink covers the
  // pixel fully.
  EXPECT_EQ(pixel(pixbuf.get(), 50, 20, 3), 255);
  EXPECT_EQ(pixel(pixbuf.get(), 50, 20, 0), 0);  // black ink
  EXPECT_EQ(pixel(pixbuf.get(), 50, 60, 3), 255);
  EXPECT_EQ(pixel(pixbuf.get(), 50, 40, 3), 0);
  EXPECT_EQ(pixel(pixbuf.get(), 0, 0, 3), 0);

  // The pen width carries into the picture; a scale enlarges strokes and widths together.
  const int thin = inkedPixels(pixbuf.get());
  auto doubled = decodePng(d.toPng(200, 160, 2));
  // Scale 2 doubles length and width, so about four times the pixels are inked. Scaling the length
  // alone would give only about twice as many; the factor 3 tells the two apart and leaves room
  // for soft edges.
  EXPECT_GT(inkedPixels(doubled.get()), 3 * thin);
  EXPECT_EQ(pixel(doubled.get(), 100, 40, 3), 255);

  EXPECT_EQ(inkedPixels(decodePng(Drawing().toPng(30, 30)).get()), 0);
}

TEST(DrawingCanvas, thePointerDrawsStrokesThatUndoRedoAndClearTakeBack) {
  ui_test::UiHarness ui(400, 300);
  DrawingCanvas canvas;
  // As large as the window, so stroke coordinates and the exported picture's pixels are the same.
  canvas.set_size_request(400, 300);
  int changes = 0;
  canvas.signalChanged().connect([&] { ++changes; });
  ui.show(canvas);

  ui_test::drawStroke(canvas, {{40, 40}, {120, 80}, {200, 60}, {300, 150}});
  ui_test::drawStroke(canvas, {{50, 250}, {350, 250}});
  // One signal for each finished stroke, not one for each pointer movement.
  EXPECT_EQ(changes, 2);
  ASSERT_EQ(canvas.drawing().strokes().size(), 2u);
  EXPECT_EQ(canvas.drawing().strokes()[0].points.front().x, 40);
  EXPECT_EQ(canvas.drawing().strokes()[0].points.back().y, 150);
  ui.waitForFrame();
  ui.screenshot("two_strokes");

  auto pixbuf = decodePng(canvas.toPng());
  ASSERT_TRUE(pixbuf);
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf.get()), 400);
  // The second stroke runs along y 250 and passes here; (200, 200) below lies clear of both
  // strokes.
  EXPECT_EQ(pixel(pixbuf.get(), 200, 250, 3), 255);
  EXPECT_EQ(pixel(pixbuf.get(), 200, 200, 3), 0);

  canvas.undo();
  EXPECT_EQ(pixel(decodePng(canvas.toPng()).get(), 200, 250, 3), 0);
  canvas.redo();
  EXPECT_EQ(pixel(decodePng(canvas.toPng()).get(), 200, 250, 3), 255);
  canvas.clear();
  EXPECT_TRUE(canvas.drawing().empty());
  // Two strokes, then undo, redo and clear with one signal each.
  EXPECT_EQ(changes, 5);
  ui.waitForFrame();
  ui.screenshot("cleared");
}

}  // namespace
}  // namespace drawing
