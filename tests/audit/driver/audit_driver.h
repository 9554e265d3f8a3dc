// The screen audit's driver inside the real program: finds controls by accessible name, clicks,
// types, resizes the window and waits, all on the program's own main loop (loaded into the
// program as a GTK module, so it sees the program's window and widgets as they are).
#pragma once

#include <gtk/gtk.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace audit {

class Driver {
 public:
  explicit Driver(GtkWidget* window) : _window(window) {}
  GtkWidget* window() const { return _window; }

  // The first shown widget with this accessible name, or null.
  GtkWidget* tryFind(const std::string& name) const;
  // The first shown widget carrying this style class, waiting up to `seconds`; or null.
  GtkWidget* waitForClass(const std::string& styleClass, double seconds = 10) const;
  // Waits up to `seconds` for a shown widget with this name.
  GtkWidget* waitFor(const std::string& name, double seconds = 10) const;
  // Clicks the centre of the named control once it shows; false when it never does.
  bool click(const std::string& name, double seconds = 10) const;
  void clickWidget(GtkWidget* widget) const;
  void pressKey(guint keyval, GdkModifierType modifiers = GdkModifierType(0)) const;
  void type(const std::string& text) const;
  // Opens an entry of a view that draws its entries itself (the calendar) by keyboard: the view
  // of that accessible name, the first of its accessible children whose name holds every one of
  // `parts`, focused and opened with Return. False when no such entry shows within `seconds`.
  bool openEntry(const std::string& viewName, const std::vector<std::string>& parts, double seconds = 20) const;
  // Gives the named entry the focus and types into it.
  bool typeInto(const std::string& name, const std::string& text) const;

  // Resizes the window and waits until it has that size and its content is laid out.
  bool resize(int width, int height) const;
  // Runs the main loop until `frames` more frames are painted and pending work is done.
  void settle(int frames = 2) const;
  // Runs frames until no widget's opacity changed over one (fades ended), up to `seconds`.
  void settleFades(double seconds = 2) const;
  bool waitUntil(const std::function<bool()>& condition, double seconds) const;
  // Lets real time pass with the main loop running (animations end, answers arrive).
  void pause(double seconds) const;
  void drain() const;

 private:
  GtkWidget* _window;
};

// The widget and its descendants in tree order, internal children included.
// The program's main window: the last mapped top-level window with content.
GtkWidget* programWindow();
std::vector<GtkWidget*> descendants(GtkWidget* root);
std::string accessibleName(GtkWidget* widget);
// Shown: visible, mapped and not made transparent by itself or an ancestor.
bool isShown(GtkWidget* widget);

}  // namespace audit
