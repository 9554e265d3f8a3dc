/*
 * Adds an accessible role, name and selected state to the plain ink well, and leaves the
 * accessible untouched when there is nothing to describe.
 */
#include "ui/widgets/semantic_ink_well.h"

#include "platform/toolkit/accessibility.h"

namespace ui {

SemanticInkWell::SemanticInkWell(Gtk::Widget* content, InkWell inkWell, const std::string& semanticLabel,
                                 std::optional<bool> selected, async::Clock& clock)
    : SimpleInkWell(content, inkWell, clock), _selected(selected) {
  // A `selected` of false still counts, since it says the item can be selected; only nullopt means
  // no such state. A long press alone makes this true, but the role is then panel, not button.
  const bool describes = inkWell.onTap || inkWell.onLongPress || !semanticLabel.empty() || selected.has_value();
  if (!describes) return;
  toolkit::setAccessible(*this, semanticLabel, inkWell.onTap ? ATK_ROLE_PUSH_BUTTON : ATK_ROLE_PANEL);
  if (selected) {
    if (auto* accessible = gtk_widget_get_accessible(GTK_WIDGET(gobj())))
      atk_object_notify_state_change(accessible, ATK_STATE_SELECTED, *selected);
  }
}

}  // namespace ui
