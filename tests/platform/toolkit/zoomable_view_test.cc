// The zoom rules, and the view in a real window driven by wheel, double click and keys.
#include <gtest/gtest.h>
#include <gtkmm/drawingarea.h>

#include <vector>

#include "platform/toolkit/zoomable_view.h"
#include "tests/support/ui_harness.h"

namespace toolkit {
namespace {

// Zooming puts the offset at focus × scale − focus, held between 0 and child size − view size. At
// 4× around (200, 150) that is 200 × 4 − 200 = 600 and 150 × 4 − 150 = 450. At 2× around the
// bottom-right corner it is 400 × 2 − 400 = 400, which is also the furthest allowed. A scale
// clamped to 1× leaves no room to pan, so both offsets are 0.
TEST(ZoomState, zoomKeepsTheFocusPointAndThePanStaysInsideTheChild) {
  struct Case {
    const char* name;
    double scale, fx, fy;
    double wantScale, wantX, wantY;
  };
  // A 400 × 300 view.
  const std::vector<Case> cases = {
      {"2× at the centre", 2.0, 200, 150, 2.0, 200, 150},
      {"2× at the top-left corner", 2.0, 0, 0, 2.0, 0, 0},
      {"2× at the bottom-right corner", 2.0, 400, 300, 2.0, 400, 300},
      {"below 1× is 1×", 0.5, 100, 100, 1.0, 0, 0},
      {"above 4× is 4×", 9.0, 200, 150, 4.0, 600, 450},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case, so each zoom starts from 1× with no offset.
    ZoomState state;
    state.zoomTo(c.scale, c.fx, c.fy, 400, 300);
    EXPECT_EQ(state.scale, c.wantScale);
    EXPECT_NEAR(state.offsetX, c.wantX, 1e-9);
    EXPECT_NEAR(state.offsetY, c.wantY, 1e-9);
  }

  ZoomState state;
  state.zoomTo(2.0, 100, 100, 400, 300);
  // The child point under (100, 100) was (100, 100) at 1×; at 2× it is at 200 − offset.
  EXPECT_NEAR((state.offsetX + 100) / state.scale, 100, 1e-9);
  // At 2× the offset is 100, so the pointer is over child point (100 + 100) / 2 = 100. At 3× that
  // point lies at 300, so the offset has to become 200.
  state.zoomTo(3.0, 100, 100, 400, 300);
  EXPECT_NEAR((state.offsetX + 100) / state.scale, 100, 1e-9) << "zooming on keeps the same spot under the pointer";

  // A positive pan moves the child right or down and so lowers the offset. X runs from 200 down to
  // its limit 0, and Y from 200 up to its limit 900 − 300 = 600.
  state.panBy(10'000, -10'000, 400, 300);
  EXPECT_EQ(state.offsetX, 0) << "never past the left edge";
  EXPECT_EQ(state.offsetY, 300 * 3.0 - 300) << "never past the bottom edge";
  state.zoomTo(1.0, 0, 0, 400, 300);
  EXPECT_EQ(state.offsetX, 0);
  EXPECT_EQ(state.offsetY, 0);
  EXPECT_FALSE(state.zoomed());
}

// Four coloured quarters, so a screenshot shows which part is in view.
class Quarters : public Gtk::DrawingArea {
 protected:
  // Bit 0 of i picks the column and i / 2 the row: red and green above, blue and yellow below. The
  // sizes come from the allocation, so an 800 wide child gets quarters 400 wide.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width() / 2.0, h = get_allocated_height() / 2.0;
    const double colours[4][3] = {{0.9, 0.2, 0.2}, {0.2, 0.7, 0.2}, {0.2, 0.3, 0.9}, {0.9, 0.8, 0.1}};
    for (int i = 0; i < 4; ++i) {
      cr->set_source_rgb(colours[i][0], colours[i][1], colours[i][2]);
      cr->rectangle((i % 2) * w, (i / 2) * h, w, h);
      cr->fill();
    }
    return true;
  }
};

// Takes ownership of the event and frees it. Dispatching straight to GTK skips the event queue, so
// the handlers have run by the time this returns. A newly made event has no device, so the default
// seat's pointer is filled in first.
void send(GdkEvent* event) {
  auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
  gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// `at`: the event time in ms; double clicks further apart than the double-click time are two.
void doubleClick(Gtk::Widget& view, double x, double y, guint32 at) {
  for (int i = 0; i < 2; ++i)
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      // gdk_event_free drops the event's reference to its window, so each event needs one of its
      // own; without it the view's window would lose a reference per event.
      event->button.window = GDK_WINDOW(g_object_ref(view.get_window()->gobj()));
      event->button.send_event = TRUE;
      // Both presses of a pair lie 100 ms apart. No GDK_2BUTTON_PRESS is sent, so the double click
      // has to be recognised from the plain presses.
      event->button.time = at + i * 100;
      event->button.x = x;
      event->button.y = y;
      event->button.button = 1;
      // The state describes the buttons as they were just before the event: none held at the
      // press, button 1 held at the release.
      event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
      send(event);
    }
}

void wheel(Gtk::Widget& view, GdkScrollDirection direction, double x, double y, bool control) {
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  event->scroll.window = GDK_WINDOW(g_object_ref(view.get_window()->gobj()));
  event->scroll.send_event = TRUE;
  event->scroll.direction = direction;
  event->scroll.x = x;
  event->scroll.y = y;
  event->scroll.state = control ? GDK_CONTROL_MASK : 0;
  send(event);
}

TEST(ZoomableView, wheelDoubleClickAndKeysZoomAroundThePointer) {
  ui_test::UiHarness ui(400, 300);
  ZoomableView view(Gtk::manage(new Quarters()));
  ui.show(view);
  // The view needs its window and its size before events can be sent to it; the offsets expected
  // below all assume 400 × 300.
  ui.waitForFrame(2);
  ASSERT_EQ(view.get_allocated_width(), 400);

  wheel(view, GDK_SCROLL_UP, 100, 100, false);
  EXPECT_FALSE(view.isZoomed()) << "a plain wheel scrolls whatever holds the view";
  // One step with Control held multiplies the scale by 1.25. The offset becomes 100 × 1.25 − 100 =
  // 25, and (25 + 100) / 1.25 is 100 again.
  wheel(view, GDK_SCROLL_UP, 100, 100, true);
  EXPECT_DOUBLE_EQ(view.state().scale, 1.25);
  EXPECT_NEAR((view.state().offsetX + 100) / 1.25, 100, 1e-9);

  view.reset();
  // At 2× the offsets are 600 − 300 = 300 and 450 − 225 = 225, inside the limits of 400 and 300,
  // so no clamping hides a wrong focus.
  doubleClick(view, 300, 225, 1000);
  ui.waitForFrame(2);
  EXPECT_DOUBLE_EQ(view.state().scale, 2.0);
  EXPECT_NEAR(view.state().offsetX, 300, 1e-9);
  EXPECT_NEAR(view.state().offsetY, 225, 1e-9);
  ui.screenshot("zoomed-bottom-right");
  auto* child = view.get_child();
  EXPECT_EQ(child->get_allocated_width(), 800) << "the child is laid out at the zoom";
  // The child is placed at minus the offset, which brings its zoomed part into the view.
  EXPECT_EQ(child->get_allocation().get_x(), -300);

  view.panBy(1000, 0);
  ui.waitForFrame(2);
  EXPECT_EQ(view.state().offsetX, 0);
  ui.screenshot("panned-left");

  // Key presses go to the focused widget. The plus key uses the same step as the wheel: 2.0 × 1.25
  // = 2.5.
  view.grab_focus();
  ui.pressKey(GDK_KEY_plus);
  EXPECT_DOUBLE_EQ(view.state().scale, 2.5);
  ui.pressKey(GDK_KEY_0);
  EXPECT_FALSE(view.isZoomed());
  // Presses within the double-click time of each other count on: let it pass between the two.
  const auto letDoubleClickTimePass = [&] { ui.waitUntil([] { return false; }, 700); };
  // The condition is never true, so the wait runs its full length while the main loop keeps
  // turning.
  letDoubleClickTimePass();
  doubleClick(view, 10, 10, 10'000);
  EXPECT_TRUE(view.isZoomed());
  letDoubleClickTimePass();
  doubleClick(view, 10, 10, 20'000);
  EXPECT_FALSE(view.isZoomed()) << "a second double click goes back to 1×";
  ui.screenshot("whole");
}

}  // namespace
}  // namespace toolkit
