// What a widget draws itself in place of labels and images: each text (its Pango layout) and
// icon with its box, kept on the widget, so that tools reading a window's texts and their
// contrasts find them as they find labels. Plain GTK only: such tools link nothing else.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace toolkit {

struct DrawnPart {
  GdkRectangle box{};             // in the widget's coordinates
  PangoLayout* layout = nullptr;  // a text (its colour is its markup's); null for an icon
  GdkRGBA color{};                // an icon's colour
  std::string icon;               // an icon's name
};
using DrawnParts = std::vector<DrawnPart>;

inline constexpr char kDrawnPartsKey[] = "toolkit-drawn-parts";

// Replaces the widget's parts; the widget holds a reference on each layout.
inline void setDrawnParts(GtkWidget* widget, DrawnParts parts) {
  for (auto& part : parts)
    if (part.layout) g_object_ref(part.layout);
  g_object_set_data_full(G_OBJECT(widget), kDrawnPartsKey, new DrawnParts(std::move(parts)), [](gpointer data) {
    auto* held = static_cast<DrawnParts*>(data);
    for (auto& part : *held)
      if (part.layout) g_object_unref(part.layout);
    delete held;
  });
}

// The widget's parts, or null when it draws none of its own.
inline const DrawnParts* drawnParts(GtkWidget* widget) {
  return static_cast<const DrawnParts*>(g_object_get_data(G_OBJECT(widget), kDrawnPartsKey));
}

}  // namespace toolkit
