// The keys that press a focused control, as they press a button: for widgets that draw a control
// themselves.
#pragma once

#include <gdk/gdk.h>

namespace toolkit {

inline bool activatesControl(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space: return true;
    default: return false;
  }
}

}  // namespace toolkit
