/*
 * Presents the entries of one widget to assistive technology as ATK children of the widget's own
 * accessible object. The objects look up the EntryHost stored on the widget and ask it by index;
 * without a host the view reports no children and an entry reports itself defunct. Entry objects
 * are made on request and cached by the view, until replacing the entries or detaching the host
 * marks them defunct and releases them. A host has to be attached before queries can find entries,
 * and detached before it is destroyed.
 */
#include "platform/calendar_view/calendar_accessible.h"

#include <gtk/gtk-a11y.h>

#include <vector>

namespace calendar_view {

namespace {

constexpr char kHostKey[] = "calendar-view-entry-host";
constexpr char kAccessibleKey[] = "calendar-view-accessible";

EntryHost* hostOf(GtkWidget* widget) {
  return widget ? static_cast<EntryHost*>(g_object_get_data(G_OBJECT(widget), kHostKey)) : nullptr;
}

// One entry of the shown page.
struct EntryAccessible {
  // Must stay the first member: ENTRY_ACCESSIBLE casts the object, component and action pointers
  // from ATK straight to this struct.
  AtkObject parent;
  GtkWidget* widget;  // weak: cleared when the view goes
  int entry;
  // Set once and never cleared. After a replacement the same index gets a new object, so a client
  // holding the old one can't read the new entry through it.
  gboolean defunct;
};
struct EntryAccessibleClass {
  AtkObjectClass parent_class;
};

GType entryAccessibleType();
#define ENTRY_ACCESSIBLE(o) (reinterpret_cast<EntryAccessible*>(o))

// Null when the entry was dropped, the widget is gone or the host was detached; callers treat the
// three alike.
EntryHost* liveHost(EntryAccessible* self) { return self->defunct ? nullptr : hostOf(self->widget); }

AtkStateSet* entryRefStateSet(AtkObject* object) {
  auto* self = ENTRY_ACCESSIBLE(object);
  AtkStateSet* states = atk_state_set_new();
  EntryHost* host = liveHost(self);
  // The index is fixed when the object is made, so it can lie past the end once the host has fewer
  // entries.
  if (!host || self->entry >= host->accessibleEntryCount()) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  atk_state_set_add_state(states, ATK_STATE_ENABLED);
  atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
  atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  const Rect rect = host->accessibleEntryRect(self->entry);
  GtkAllocation allocation;
  gtk_widget_get_allocation(self->widget, &allocation);
  // Showing needs a vertical overlap with the widget. With a height of 600, an entry at y -20 and
  // 20 high ends at 0 and is not showing, while one at y 590 is.
  if (gtk_widget_get_mapped(self->widget) && rect.y + rect.height > 0 && rect.y < allocation.height)
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
  // The host's focused entry counts only while the widget itself has the keyboard focus.
  if (host->accessibleEntryFocused(self->entry) && gtk_widget_has_focus(self->widget))
    atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  return states;
}

const gchar* entryGetName(AtkObject* object) {
  auto* self = ENTRY_ACCESSIBLE(object);
  EntryHost* host = liveHost(self);
  if (!host || self->entry >= host->accessibleEntryCount()) return nullptr;
  // Kept on the object: ATK hands out the pointer.
  const std::string name = host->accessibleEntryName(self->entry);
  // Frees the string of the previous call, so a returned name is valid only until the next query
  // or the end of the object.
  g_free(object->name);
  object->name = g_strdup(name.c_str());
  return object->name;
}

gint entryIndexInParent(AtkObject* object) { return ENTRY_ACCESSIBLE(object)->entry; }

void entryGetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  auto* self = ENTRY_ACCESSIBLE(component);
  *x = *y = *width = *height = 0;
  EntryHost* host = liveHost(self);
  if (!host || self->entry >= host->accessibleEntryCount()) return;
  AtkObject* view = gtk_widget_get_accessible(self->widget);
  gint vx = 0, vy = 0, vw = 0, vh = 0;
  // Asking for the view's extents in the caller's coordinate type lets the entry's offset simply
  // be added. A view at x 100 with an entry at x 10.7 gives 110, as the fraction is cut off.
  atk_component_get_extents(ATK_COMPONENT(view), &vx, &vy, &vw, &vh, coords);
  const Rect rect = host->accessibleEntryRect(self->entry);
  *x = vx + gint(rect.x);
  *y = vy + gint(rect.y);
  *width = gint(rect.width);
  *height = gint(rect.height);
}

gboolean entryGrabFocus(AtkComponent* component) {
  auto* self = ENTRY_ACCESSIBLE(component);
  EntryHost* host = liveHost(self);
  if (!host) return FALSE;
  // Without the widget's focus the entry would not report the focused state, whatever the host has
  // selected.
  gtk_widget_grab_focus(self->widget);
  host->focusAccessibleEntry(self->entry);
  return TRUE;
}

void entryComponentInit(gpointer table, gpointer) {
  auto* iface = static_cast<AtkComponentIface*>(table);
  iface->get_extents = entryGetExtents;
  iface->grab_focus = entryGrabFocus;
}

gint entryActionCount(AtkAction*) { return 1; }
const gchar* entryActionName(AtkAction*, gint i) { return i == 0 ? "click" : nullptr; }
gboolean entryDoAction(AtkAction* action, gint i) {
  auto* self = ENTRY_ACCESSIBLE(action);
  EntryHost* host = liveHost(self);
  if (i != 0 || !host || self->entry >= host->accessibleEntryCount()) return FALSE;
  // Opening a page from inside an accessibility call would rebuild the tree it answers from.
  struct Pending {
    GtkWidget* widget;
    int entry;
  };
  // Keeps the widget alive until the idle source's destroy notify releases it, even if the view is
  // closed first.
  g_object_ref(self->widget);
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<Pending*>(data);
        // Looked up afresh, because the host may have been detached or its entries reduced since
        // the request; the action is then dropped.
        if (EntryHost* now = hostOf(pending->widget); now && pending->entry < now->accessibleEntryCount())
          now->activateAccessibleEntry(pending->entry);
        return G_SOURCE_REMOVE;
      },
      new Pending{self->widget, self->entry},
      [](gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        g_object_unref(pending->widget);
        delete pending;
      });
  // Means that the action was queued, not that the entry has been opened.
  return TRUE;
}

void entryActionInit(gpointer table, gpointer) {
  auto* iface = static_cast<AtkActionIface*>(table);
  iface->get_n_actions = entryActionCount;
  iface->get_name = entryActionName;
  iface->do_action = entryDoAction;
}

void entryFinalize(GObject* object);

void entryClassInit(gpointer klass, gpointer) {
  auto* atk = ATK_OBJECT_CLASS(klass);
  atk->ref_state_set = entryRefStateSet;
  atk->get_name = entryGetName;
  atk->get_index_in_parent = entryIndexInParent;
  G_OBJECT_CLASS(klass)->finalize = entryFinalize;
}

GType entryAccessibleType() {
  static GType type = [] {
    const GTypeInfo info{sizeof(EntryAccessibleClass), nullptr, nullptr, entryClassInit, nullptr, nullptr,
                         sizeof(EntryAccessible),      0,       nullptr, nullptr};
    const GType made = g_type_register_static(ATK_TYPE_OBJECT, "CalendarViewEntryAccessible", &info, GTypeFlags(0));
    const GInterfaceInfo component{entryComponentInit, nullptr, nullptr};
    const GInterfaceInfo action{entryActionInit, nullptr, nullptr};
    g_type_add_interface_static(made, ATK_TYPE_COMPONENT, &component);
    g_type_add_interface_static(made, ATK_TYPE_ACTION, &action);
    return made;
  }();
  return type;
}

void entryFinalize(GObject* object) {
  auto* self = ENTRY_ACCESSIBLE(object);
  // Otherwise GObject would write null into this freed object when the widget is destroyed later.
  if (self->widget) g_object_remove_weak_pointer(G_OBJECT(self->widget), reinterpret_cast<gpointer*>(&self->widget));
  // Takes the parent of the object's actual class, which is right only while no type derives from
  // this one; a subclass instance would end up here again.
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

// The view's own object: the widget's, with the entries as children.
struct ViewAccessible {
  GtkWidgetAccessible parent;
  // Held by pointer because GObject allocates the instance without running C++ constructors;
  // viewInstanceInit creates the vector and viewFinalize deletes it.
  std::vector<AtkObject*>* children;
};
struct ViewAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};
#define VIEW_ACCESSIBLE(o) (reinterpret_cast<ViewAccessible*>(o))

GtkWidget* widgetOf(AtkObject* object) { return gtk_accessible_get_widget(GTK_ACCESSIBLE(object)); }

gint viewChildCount(AtkObject* object) {
  EntryHost* host = hostOf(widgetOf(object));
  return host ? host->accessibleEntryCount() : 0;
}

AtkObject* viewRefChild(AtkObject* object, gint index) {
  GtkWidget* widget = widgetOf(object);
  EntryHost* host = hostOf(widget);
  if (!host || index < 0 || index >= host->accessibleEntryCount()) return nullptr;
  auto& children = *VIEW_ACCESSIBLE(object)->children;
  // Slots are filled by index, not in order: asking first for child 5 makes six slots, five of
  // them null. Code that walks the cache has to skip the nulls.
  if (std::size_t(index) >= children.size()) children.resize(std::size_t(index) + 1, nullptr);
  AtkObject*& child = children[std::size_t(index)];
  if (!child) {
    child = ATK_OBJECT(g_object_new(entryAccessibleType(), nullptr));
    auto* entry = ENTRY_ACCESSIBLE(child);
    entry->widget = widget;
    g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&entry->widget));
    entry->entry = index;
    atk_object_set_role(child, ATK_ROLE_PUSH_BUTTON);
    // The entry now holds a reference to the view's object while the cache holds the entry.
    // Emptying the cache is what breaks this ring.
    atk_object_set_parent(child, object);
  }
  // The cache keeps the creation reference and the caller gets one of its own, so a client may
  // hold an entry after it has left the cache.
  return ATK_OBJECT(g_object_ref(child));
}

void dropChildren(ViewAccessible* self) {
  for (AtkObject* child : *self->children) {
    if (!child) continue;
    // Set before the notification, so a listener that reads the state at once already sees the
    // entry as defunct.
    ENTRY_ACCESSIBLE(child)->defunct = TRUE;
    atk_object_notify_state_change(child, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(child);
  }
  self->children->clear();
}

void viewInitialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->initialize(object, data);
  object->role = ATK_ROLE_CALENDAR;
  // Stored without a reference, so that madeAccessible can find the object without creating one,
  // as gtk_widget_get_accessible would.
  g_object_set_data(G_OBJECT(data), kAccessibleKey, object);
}

void viewFinalize(GObject* object) {
  auto* self = VIEW_ACCESSIBLE(object);
  dropChildren(self);
  delete self->children;
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void viewClassInit(gpointer klass, gpointer) {
  auto* atk = ATK_OBJECT_CLASS(klass);
  atk->initialize = viewInitialize;
  atk->get_n_children = viewChildCount;
  atk->ref_child = viewRefChild;
  G_OBJECT_CLASS(klass)->finalize = viewFinalize;
}

void viewInstanceInit(GTypeInstance* instance, gpointer) {
  VIEW_ACCESSIBLE(instance)->children = new std::vector<AtkObject*>();
}

// The view's object if assistive technology or a test asked for it; none is made here.
ViewAccessible* madeAccessible(GtkWidget* widget) {
  return static_cast<ViewAccessible*>(g_object_get_data(G_OBJECT(widget), kAccessibleKey));
}

}  // namespace

GType calendarAccessibleType() {
  static GType type = [] {
    const GTypeInfo info{sizeof(ViewAccessibleClass), nullptr, nullptr,          viewClassInit, nullptr, nullptr,
                         sizeof(ViewAccessible),      0,       viewInstanceInit, nullptr};
    return g_type_register_static(GTK_TYPE_WIDGET_ACCESSIBLE, "CalendarViewAccessible", &info, GTypeFlags(0));
  }();
  return type;
}

// Stores a bare pointer and takes no ownership; the host must stay alive until detachEntryHost.
void attachEntryHost(GtkWidget* widget, EntryHost* host) { g_object_set_data(G_OBJECT(widget), kHostKey, host); }

void detachEntryHost(GtkWidget* widget) {
  // Cleared before the children are dropped, so queries made by listeners during the notifications
  // find no host. An action still queued then does nothing either.
  g_object_set_data(G_OBJECT(widget), kHostKey, nullptr);
  if (ViewAccessible* view = madeAccessible(widget)) dropChildren(view);
}

void entriesReplaced(GtkWidget* widget) {
  ViewAccessible* view = madeAccessible(widget);
  if (!view) return;
  // The cache is emptied before any signal goes out, so a listener that asks for a child gets a
  // new object and not one about to become defunct.
  std::vector<AtkObject*> old = std::move(*view->children);
  view->children->clear();
  // Runs from the back so that each index still holds for a client removing children one by one:
  // three cached entries are reported as 2, 1, 0. The test comes before the decrement, which keeps
  // the unsigned index from wrapping.
  for (std::size_t i = old.size(); i-- > 0;)
    if (old[i]) g_signal_emit_by_name(view, "children-changed::remove", gint(i), old[i]);
  for (AtkObject* child : old) {
    if (!child) continue;
    ENTRY_ACCESSIBLE(child)->defunct = TRUE;
    atk_object_notify_state_change(child, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(child);
  }
  // The new children are made when asked for: a page of a thousand entries makes none until
  // someone reads them.
  g_signal_emit_by_name(view, "visible-data-changed");
}

void entryFocused(GtkWidget* widget, int entry) {
  ViewAccessible* view = madeAccessible(widget);
  if (!view || entry < 0) return;
  // Goes through viewRefChild, which makes the entry if nobody has read it yet and returns null
  // for an index past the end, in which case nothing is announced.
  AtkObject* child = atk_object_ref_accessible_child(ATK_OBJECT(view), entry);
  if (!child) return;
  g_signal_emit_by_name(view, "active-descendant-changed", child);
  atk_object_notify_state_change(child, ATK_STATE_FOCUSED, TRUE);
  // Gives back only the reference taken above; the cache still holds the entry.
  g_object_unref(child);
}

}  // namespace calendar_view
