// The calendar view as assistive technology reads it: the view's accessible object (a calendar
// with its name) holds one child per entry of the shown page, named by the source, placed where
// the entry is drawn, focusable and opened by its one action. The view answers through
// `EntryHost`; the objects keep no entry of their own, so a page change only renumbers them.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/calendar_view/calendar_layout.h"

namespace calendar_view {

class EntryHost {
 public:
  virtual ~EntryHost() = default;
  virtual int accessibleEntryCount() const = 0;
  virtual std::string accessibleEntryName(int entry) const = 0;
  // Where the entry is drawn, in the widget's coordinates (it may lie outside the widget).
  virtual Rect accessibleEntryRect(int entry) const = 0;
  virtual bool accessibleEntryFocused(int entry) const = 0;
  virtual void focusAccessibleEntry(int entry) = 0;
  virtual void activateAccessibleEntry(int entry) = 0;
};

// The accessible type of the view's widget class; `host` answers for `widget` until it is
// detached (the view's destructor).
GType calendarAccessibleType();
void attachEntryHost(GtkWidget* widget, EntryHost* host);
void detachEntryHost(GtkWidget* widget);
// The entries changed (another page, other entries): children made before are dropped.
void entriesReplaced(GtkWidget* widget);
// The keyboard focus moved to `entry` (or to none, -1) while the view has the focus.
void entryFocused(GtkWidget* widget, int entry);

}  // namespace calendar_view
