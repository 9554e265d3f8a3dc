#include "audit_checks.h"

#include "contrast.h"
#include "platform/toolkit/drawn_parts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

namespace audit {

namespace {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
  bool empty() const { return w <= 0 || h <= 0; }
  Rect intersect(const Rect& o) const {
    Rect r;
    r.x = std::max(x, o.x);
    r.y = std::max(y, o.y);
    r.w = std::min(right(), o.right()) - r.x;
    r.h = std::min(bottom(), o.bottom()) - r.y;
    if (r.w < 0) r.w = 0;
    if (r.h < 0) r.h = 0;
    return r;
  }
  // Inside `o` but for a pixel of rounding.
  bool within(const Rect& o) const {
    return x >= o.x - 1 && y >= o.y - 1 && right() <= o.right() + 1 && bottom() <= o.bottom() + 1;
  }
  bool contains(int px, int py) const { return px >= x && py >= y && px < right() && py < bottom(); }
  std::string text() const {
    return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
  }
};

Rect rectOf(GtkWidget* widget, GtkWidget* top) {
  Rect r;
  gtk_widget_translate_coordinates(widget, top, 0, 0, &r.x, &r.y);
  r.w = gtk_widget_get_allocated_width(widget);
  r.h = gtk_widget_get_allocated_height(widget);
  return r;
}

std::string typeName(GtkWidget* widget) { return G_OBJECT_TYPE_NAME(widget); }

// How a control is named in the report: its accessible name, else its type.
std::string label(GtkWidget* widget) {
  std::string name = accessibleName(widget);
  return name.empty() ? "<unnamed " + typeName(widget) + ">" : name;
}

bool isInteractive(GtkWidget* widget) {
  for (GtkWidget* at = gtk_widget_get_parent(widget); at; at = gtk_widget_get_parent(at))
    if (GTK_IS_COMBO_BOX(at)) return false;  // its own button is part of it
  if (GTK_IS_BUTTON(widget) || GTK_IS_SWITCH(widget) || GTK_IS_ENTRY(widget) || GTK_IS_SCALE(widget) ||
      GTK_IS_COMBO_BOX(widget))
    return true;
  if (GTK_IS_TEXT_VIEW(widget)) return gtk_text_view_get_editable(GTK_TEXT_VIEW(widget));
  if (GTK_IS_LIST_BOX_ROW(widget))
    return gtk_list_box_row_get_activatable(GTK_LIST_BOX_ROW(widget)) && gtk_widget_get_can_focus(widget);
  if (!gtk_widget_get_can_focus(widget)) return false;
  // A label takes the focus only with links to follow or text to select, both used by keys.
  if (GTK_IS_LABEL(widget)) return true;
  switch (atk_object_get_role(gtk_widget_get_accessible(widget))) {
    case ATK_ROLE_PUSH_BUTTON:
    case ATK_ROLE_TOGGLE_BUTTON:
    case ATK_ROLE_CHECK_BOX:
    case ATK_ROLE_RADIO_BUTTON:
    case ATK_ROLE_LINK:
    case ATK_ROLE_MENU_ITEM:
    case ATK_ROLE_ENTRY:
    case ATK_ROLE_TEXT:
    case ATK_ROLE_SLIDER:
    case ATK_ROLE_SPIN_BUTTON:
    case ATK_ROLE_COMBO_BOX:
    case ATK_ROLE_PAGE_TAB:
    case ATK_ROLE_LIST_ITEM:
    // A calendar that moves between its entries by keys and opens them with Return.
    case ATK_ROLE_CALENDAR: return true;
    default: return false;
  }
}

enum class ClipKind { scroll, inner };

bool isScroller(GtkWidget* widget) { return GTK_IS_VIEWPORT(widget) || GTK_IS_LAYOUT(widget) || GTK_IS_TREE_VIEW(widget); }

bool clips(GtkWidget* widget) {
  if (gtk_widget_get_has_window(widget) || GTK_IS_STACK(widget) || GTK_IS_REVEALER(widget)) return true;
  return typeName(widget).rfind("HdyCarousel", 0) == 0;
}

// Where a control stands in the window.
struct Placement {
  Rect rect;
  enum { shown, scrolledAway, hidden, outside, cutByWindow, cutByParent, covered } kind = shown;
  std::string detail;
  GtkWidget* scroller = nullptr;  // the scrolled area that holds it, if any
  Rect view;                      // scrolled away: the view of the scrolled area it lies beyond
};

Placement place(GtkWidget* widget, GtkWidget* top, const Rect& windowRect) {
  Placement p;
  p.rect = rectOf(widget, top);
  // The innermost clip that cuts it decides.
  for (GtkWidget* at = gtk_widget_get_parent(widget); at && at != top; at = gtk_widget_get_parent(at)) {
    const bool scroller = isScroller(at);
    if (!scroller && !clips(at)) continue;
    const Rect clip = rectOf(at, top);
    if (scroller && !p.scroller) p.scroller = at;
    if (p.rect.within(clip)) continue;
    if (scroller) {
      p.kind = Placement::scrolledAway;
      p.view = clip;
      return p;
    }
    if (p.rect.intersect(clip).empty()) {
      p.kind = Placement::hidden;
      return p;
    }
    p.kind = Placement::cutByParent;
    p.detail = "cut by its " + typeName(at) + " (" + clip.text() + ")";
    return p;
  }
  if (!p.rect.within(windowRect)) {
    p.kind = p.rect.intersect(windowRect).empty() ? Placement::outside : Placement::cutByWindow;
    p.detail = "at " + p.rect.text() + " in a window of " + std::to_string(windowRect.w) + "x" +
               std::to_string(windowRect.h);
  }
  return p;
}

// A later child of an overlay over (cx, cy), a point of the widget in the window's coordinates:
// one that takes the input, or, for what the eye sees, also one that lets the input through (a
// pinned heading over a list).
GtkWidget* coverAt(GtkWidget* widget, GtkWidget* top, int cx, int cy, bool passThroughCovers) {
  GtkWidget* child = widget;
  for (GtkWidget* at = gtk_widget_get_parent(widget); at && at != top; child = at, at = gtk_widget_get_parent(at)) {
    if (!GTK_IS_OVERLAY(at)) continue;
    GList* children = gtk_container_get_children(GTK_CONTAINER(at));
    bool after = false;
    GtkWidget* cover = nullptr;
    for (GList* item = children; item && !cover; item = item->next) {
      auto* sibling = GTK_WIDGET(item->data);
      if (sibling == child) {
        after = true;
        continue;
      }
      if (!after || sibling == gtk_bin_get_child(GTK_BIN(at)) || !isShown(sibling)) continue;
      if (!passThroughCovers && gtk_overlay_get_overlay_pass_through(GTK_OVERLAY(at), sibling)) continue;
      if (rectOf(sibling, top).contains(cx, cy)) cover = sibling;
    }
    g_list_free(children);
    if (cover) return cover;
  }
  return nullptr;
}

// The same over the widget's centre.
GtkWidget* coverOf(GtkWidget* widget, GtkWidget* top, bool passThroughCovers = false) {
  const Rect r = rectOf(widget, top);
  return coverAt(widget, top, r.x + r.w / 2, r.y + r.h / 2, passThroughCovers);
}

using ui_test::contrast;
using ui_test::Rgb;

std::string hex(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                int(std::lround(c.b * 255)));
  return text;
}
std::string ratio(double value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f:1", value);
  return text;
}

class Picture {
 public:
  explicit Picture(GtkWidget* window) {
    const int scale = gtk_widget_get_scale_factor(window);
    _scale = scale;
    _surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gtk_widget_get_allocated_width(window) * scale,
                                          gtk_widget_get_allocated_height(window) * scale);
    cairo_surface_set_device_scale(_surface, scale, scale);
    cairo_t* cr = cairo_create(_surface);
    gtk_widget_draw(window, cr);
    cairo_destroy(cr);
    cairo_surface_flush(_surface);
  }
  ~Picture() { cairo_surface_destroy(_surface); }
  void save(const std::string& path) const { cairo_surface_write_to_png(_surface, path.c_str()); }

  // The pixels of a rectangle in logical coordinates (every device pixel).
  std::vector<Rgb> pixels(const Rect& r) const {
    std::vector<Rgb> out;
    const int width = cairo_image_surface_get_width(_surface), height = cairo_image_surface_get_height(_surface);
    const int stride = cairo_image_surface_get_stride(_surface);
    const unsigned char* data = cairo_image_surface_get_data(_surface);
    for (int y = std::max(0, r.y * _scale); y < std::min(height, r.bottom() * _scale); ++y)
      for (int x = std::max(0, r.x * _scale); x < std::min(width, r.right() * _scale); ++x) {
        const auto pixel = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        // Premultiplied: what shows over black, as the window's own background is opaque.
        out.push_back({((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0, (pixel & 0xFF) / 255.0});
      }
    return out;
  }

 private:
  cairo_surface_t* _surface;
  int _scale = 1;
};

// What lies behind a text: the colour most of the pixels along its box's edge share (a text
// rarely touches the edge of its box), in buckets so that the shades of a gradient count as one,
// then their average.
Rgb backgroundAround(const Picture& picture, const Rect& r) {
  std::vector<Rgb> ring;
  auto add = [&](const Rect& line) {
    const auto pixels = picture.pixels(line);
    ring.insert(ring.end(), pixels.begin(), pixels.end());
  };
  add({r.x, r.y, r.w, 1});
  add({r.x, r.bottom() - 1, r.w, 1});
  add({r.x, r.y + 1, 1, r.h - 2});
  add({r.right() - 1, r.y + 1, 1, r.h - 2});
  std::map<std::tuple<int, int, int>, std::vector<Rgb>> buckets;
  for (const auto& p : ring) buckets[{int(p.r * 31), int(p.g * 31), int(p.b * 31)}].push_back(p);
  const std::vector<Rgb>* most = nullptr;
  for (const auto& [key, members] : buckets)
    if (!most || members.size() > most->size()) most = &members;
  Rgb out;
  if (!most) return out;
  for (const auto& p : *most) {
    out.r += p.r / double(most->size());
    out.g += p.g / double(most->size());
    out.b += p.b / double(most->size());
  }
  return out;
}

double opacityOf(GtkWidget* widget) {
  double opacity = 1;
  for (GtkWidget* at = widget; at; at = gtk_widget_get_parent(at)) opacity *= gtk_widget_get_opacity(at);
  return opacity;
}

// The text's colour when its markup gives one colour to the whole text (a span's foreground and
// alpha): that colour is what anti-aliasing blends toward. Several colours, or a colour on a
// part only, give none, and the pixels speak for the text.
struct MarkupColour {
  bool present = false;  // the markup colours some of the text
  std::optional<GdkRGBA> whole;
};

MarkupColour markupColourOf(PangoLayout* layout) {
  MarkupColour out;
  PangoAttrList* list = layout ? pango_layout_get_attributes(layout) : nullptr;
  if (!list) return out;
  const int length = static_cast<int>(std::strlen(pango_layout_get_text(layout)));
  std::optional<GdkRGBA> colour;
  bool uniform = true;
  PangoAttrIterator* iterator = pango_attr_list_get_iterator(list);
  do {
    int start = 0, end = 0;
    pango_attr_iterator_range(iterator, &start, &end);
    if (start >= length) break;
    auto* foreground = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(iterator, PANGO_ATTR_FOREGROUND));
    auto* alpha = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(iterator, PANGO_ATTR_FOREGROUND_ALPHA));
    if (foreground || alpha) out.present = true;
    if (!foreground) {
      uniform = false;
      continue;
    }
    const GdkRGBA here{foreground->color.red / 65535.0, foreground->color.green / 65535.0, foreground->color.blue / 65535.0,
                       alpha ? alpha->value / 65535.0 : 1.0};
    if (colour && !gdk_rgba_equal(&*colour, &here)) uniform = false;
    colour = here;
  } while (pango_attr_iterator_next(iterator));
  pango_attr_iterator_destroy(iterator);
  if (out.present && uniform) out.whole = colour;
  return out;
}

// Large text by WCAG: 18 pt (24 px), or 14 pt (18.66 px) bold.
bool isLargeText(GtkWidget* widget, PangoLayout* layout) {
  PangoFontDescription* font = nullptr;
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  gtk_style_context_get(style, gtk_style_context_get_state(style), "font", &font, nullptr);
  if (!font) return false;
  double px = pango_font_description_get_size(font) / double(PANGO_SCALE);
  if (!pango_font_description_get_size_is_absolute(font)) px = px * 96.0 / 72.0;
  bool bold = pango_font_description_get_weight(font) >= PANGO_WEIGHT_BOLD;
  pango_font_description_free(font);
  // Sizes and weights given in the text's markup: the smallest part counts.
  if (PangoAttrList* list = layout ? pango_layout_get_attributes(layout) : nullptr) {
    PangoAttrIterator* iterator = pango_attr_list_get_iterator(list);
    do {
      if (auto* size = reinterpret_cast<PangoAttrSize*>(pango_attr_iterator_get(iterator, PANGO_ATTR_SIZE)))
        px = std::min(px, size->size / double(PANGO_SCALE) * 96.0 / 72.0);
      if (auto* size = reinterpret_cast<PangoAttrSize*>(pango_attr_iterator_get(iterator, PANGO_ATTR_ABSOLUTE_SIZE)))
        px = std::min(px, size->size / double(PANGO_SCALE));
      if (auto* weight = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(iterator, PANGO_ATTR_WEIGHT)))
        if (weight->value < PANGO_WEIGHT_BOLD) bold = false;
    } while (pango_attr_iterator_next(iterator));
    pango_attr_iterator_destroy(iterator);
  }
  return px >= 23.9 || (bold && px >= 18.6);
}

struct TextContrast {
  double value;
  Rgb text, background;
};

// The text's colour from its style (or from its markup, when that colours the whole text), over
// the background its pixels show; where the markup colours only parts, or its pixels show
// nothing of that colour, the pixel farthest from the background stands for the text.
TextContrast measureText(GtkWidget* widget, const Rect& visible, const Picture& picture, PangoLayout* layout,
                         const GdkRGBA* drawnColour = nullptr) {
  const auto pixels = picture.pixels(visible);
  TextContrast out{1, {}, {}};
  if (pixels.empty()) return out;
  out.background = backgroundAround(picture, visible);
  Rgb farthest = out.background;
  double farthestContrast = 1;
  for (const auto& pixel : pixels) {
    const double c = contrast(pixel, out.background);
    if (c > farthestContrast) {
      farthestContrast = c;
      farthest = pixel;
    }
  }
  GdkRGBA colour;
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colour);
  if (drawnColour) colour = *drawnColour;
  const MarkupColour markup = markupColourOf(layout);
  if (markup.whole) colour = *markup.whole;
  const double alpha = colour.alpha * opacityOf(widget);
  const Rgb styled = ui_test::blend({colour.red, colour.green, colour.blue}, alpha, out.background);
  const double styledContrast = contrast(styled, out.background);
  // Anti-aliasing keeps the darkest pixel of thin text short of the full colour: where the
  // farthest pixel lies between the background and the style's colour, the text is drawn in that
  // colour and its contrast counts. A pixel off that line means another colour drew it (its
  // markup, a tint), and the pixel stands for the text.
  auto offLine = [&](const Rgb& p) {
    const double dx = styled.r - out.background.r, dy = styled.g - out.background.g, dz = styled.b - out.background.b;
    const double length = dx * dx + dy * dy + dz * dz;
    double t = length > 0
                   ? ((p.r - out.background.r) * dx + (p.g - out.background.g) * dy + (p.b - out.background.b) * dz) / length
                   : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = out.background.r + t * dx - p.r, ey = out.background.g + t * dy - p.g,
                 ez = out.background.b + t * dz - p.b;
    return std::sqrt(ex * ex + ey * ey + ez * ez);
  };
  if ((!markup.present || markup.whole) && offLine(farthest) < 0.12) {
    out.value = styledContrast;
    out.text = styled;
  } else {
    out.value = farthestContrast;
    out.text = farthest;
  }
  return out;
}

std::string textOf(GtkWidget* widget) {
  std::string text;
  if (GTK_IS_LABEL(widget)) text = gtk_label_get_text(GTK_LABEL(widget));
  if (GTK_IS_ENTRY(widget)) text = gtk_entry_get_text(GTK_ENTRY(widget));
  // A widget that draws its texts itself: they read as one.
  if (const auto* parts = toolkit::drawnParts(widget))
    for (const auto& part : *parts)
      if (part.layout) text += (text.empty() ? "" : " ") + std::string(pango_layout_get_text(part.layout));
  const auto first = text.find_first_not_of(" \t\n\u00a0");
  if (first == std::string::npos) return {};
  std::string line = text.substr(first, text.find('\n', first) - first);
  if (line.size() > 60) line = line.substr(0, 57) + "...";
  return line;
}

// Pictographs (emoji) draw in their own colours: no text colour to measure.
bool onlyPictographs(const std::string& text) {
  for (const char* at = text.c_str(); *at; at = g_utf8_next_char(at)) {
    const gunichar c = g_utf8_get_char(at);
    const bool picture = c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF) || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
                         g_unichar_isspace(c);
    if (!picture) return false;
  }
  return true;
}

bool isSymbolicIcon(GtkWidget* widget) {
  if (!GTK_IS_IMAGE(widget)) return false;
  GtkImage* image = GTK_IMAGE(widget);
  const gchar* name = nullptr;
  if (gtk_image_get_storage_type(image) == GTK_IMAGE_ICON_NAME) gtk_image_get_icon_name(image, &name, nullptr);
  return name && g_str_has_suffix(name, "-symbolic");
}

// The reading order of the shown controls: the tree walked with each container's children in
// rows, top to bottom, and left to right within a row.
void readingOrder(GtkWidget* widget, GtkWidget* top, const std::set<GtkWidget*>& controls, std::vector<GtkWidget*>& out) {
  if (controls.count(widget)) out.push_back(widget);
  if (!GTK_IS_CONTAINER(widget)) return;
  std::vector<std::pair<GtkWidget*, Rect>> children;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto* list = static_cast<std::vector<std::pair<GtkWidget*, Rect>>*>(data);
        if (gtk_widget_get_mapped(child)) list->push_back({child, {}});
      },
      &children);
  for (auto& [child, rect] : children) rect = rectOf(child, top);
  std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.second.y < b.second.y; });
  std::vector<std::vector<std::pair<GtkWidget*, Rect>>> rows;
  int rowTop = 0, rowBottom = 0;
  for (const auto& item : children) {
    const Rect& r = item.second;
    const int overlap = std::min(rowBottom, r.bottom()) - std::max(rowTop, r.y);
    const int smaller = std::min(rowBottom - rowTop, r.h);
    if (!rows.empty() && overlap > 0 && overlap * 2 >= smaller) {
      rows.back().push_back(item);
      rowBottom = std::max(rowBottom, r.bottom());
    } else {
      rows.push_back({item});
      rowTop = r.y;
      rowBottom = r.bottom();
    }
  }
  for (auto& row : rows) {
    std::stable_sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.second.x < b.second.x; });
    for (const auto& item : row) readingOrder(item.first, top, controls, out);
  }
}

void writeTree(GtkWidget* widget, GtkWidget* top, int depth, std::ostream& out) {
  if (!gtk_widget_get_mapped(widget)) return;
  const std::string name = accessibleName(widget);
  const std::string text = textOf(widget);
  out << std::string(size_t(depth) * 2, ' ') << typeName(widget) << " " << rectOf(widget, top).text();
  if (!name.empty()) out << " name=\"" << name << "\"";
  if (!text.empty() && text != name) out << " text=\"" << text << "\"";
  if (isInteractive(widget)) out << " [control]";
  out << "\n";
  if (!GTK_IS_CONTAINER(widget)) return;
  std::vector<GtkWidget*> children;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) { static_cast<std::vector<GtkWidget*>*>(data)->push_back(child); }, &children);
  for (auto* child : children) writeTree(child, top, depth + 1, out);
}

}  // namespace

Report::Report(const std::string& path) : _file(std::fopen(path.c_str(), "w")) {}
Report::~Report() {
  if (_file) std::fclose(_file);
}

void Report::line(const std::string& kind, const std::string& visit, const std::string& size, const std::string& check,
                  const std::string& control, const std::string& detail) {
  if (!_file) return;
  auto clean = [](std::string text) {
    std::replace(text.begin(), text.end(), '\t', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  };
  std::fprintf(_file, "%s\t%s\t%s\t%s\t%s\t%s\n", kind.c_str(), clean(visit).c_str(), size.c_str(), check.c_str(),
               clean(control).c_str(), clean(detail).c_str());
  std::fflush(_file);
}

void saveTree(GtkWidget* window, const std::string& path) {
  std::ofstream tree(path);
  writeTree(window, window, 0, tree);
}

void savePicture(GtkWidget* window, const std::string& path) { Picture(window).save(path); }

void auditScreen(const Driver& driver, const std::string& visit, const std::string& size, const std::string& folder,
                 Report& report) {
  GtkWidget* top = driver.window();
  driver.settle(2);
  // A fade caught halfway would be read as its colours blended with what lies behind.
  driver.settleFades();
  auto finding = [&](const std::string& check, const std::string& control, const std::string& detail) {
    report.line("finding", visit, size, check, control, detail);
  };
  // The window as the user sees it: the toplevel's content, inside any shadow it draws.
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(top));
  const Rect windowRect = content ? rectOf(content, top) : rectOf(top, top);

  const auto all = descendants(top);
  std::set<GtkWidget*> controls;  // shown, uncovered, reachable controls: Tab must reach each
  std::set<GtkWidget*> hidden;    // controls the user cannot see now
  std::set<GtkWidget*> reportedScrollers;
  for (GtkWidget* widget : all) {
    if (!isInteractive(widget)) continue;
    if (!isShown(widget)) continue;
    const Placement p = place(widget, top, windowRect);
    if (p.kind == Placement::hidden) {
      hidden.insert(widget);
      continue;
    }
    const auto coversPage = [&](const Rect& c) { return double(c.w) * c.h >= 0.25 * windowRect.w * windowRect.h; };
    GtkWidget* cover = coverOf(widget, top);
    // Scrolled away, its centre may lie outside the window and so outside any cover; Tab would
    // bring it into its scrolled area's view, and a dialog's scrim or a page over that view
    // keeps it out of reach there as well.
    if (!cover && p.kind == Placement::scrolledAway) {
      const Rect view = p.view.intersect(windowRect);
      if (!view.empty()) {
        const int cx = std::clamp(p.rect.x + p.rect.w / 2, view.x, view.right() - 1);
        const int cy = std::clamp(p.rect.y + p.rect.h / 2, view.y, view.bottom() - 1);
        GtkWidget* over = coverAt(widget, top, cx, cy, false);
        if (over && coversPage(rectOf(over, top))) cover = over;
      }
    }
    if (cover) {
      const Rect c = rectOf(cover, top);
      // A dialog's scrim or a page over the page: what lies below is out of reach, rightly.
      if (!coversPage(c)) finding("overlap", label(widget), "lies under " + typeName(cover) + " " + c.text());
      hidden.insert(widget);
      continue;
    }
    switch (p.kind) {
      case Placement::outside: finding("outside", label(widget), "lies outside the window, " + p.detail); break;
      case Placement::cutByWindow: finding("cut", label(widget), "is cut by the window's edge, " + p.detail); break;
      case Placement::cutByParent: finding("cut", label(widget), p.detail); break;
      default: break;
    }
    // A scrolled area that runs past the window hides what it would scroll to.
    if (p.scroller && !reportedScrollers.count(p.scroller)) {
      reportedScrollers.insert(p.scroller);
      const Rect s = rectOf(p.scroller, top);
      if (!s.within(windowRect))
        finding("cut", label(widget), "its scrolled area " + s.text() + " runs past the window's edge");
    }
    if (gtk_widget_is_sensitive(widget) && p.kind != Placement::outside) controls.insert(widget);
    report.line("name", visit, size, "name", accessibleName(widget), typeName(widget));
  }

  // The picture, before the Tab walk moves anything.
  Picture picture(top);
  picture.save(folder + "/" + visit + "-" + size + ".png");
  saveTree(top, folder + "/" + visit + "-" + size + ".txt");

  // Texts and symbolic icons against what lies behind them.
  for (GtkWidget* widget : all) {
    const bool icon = isSymbolicIcon(widget);
    const bool text = GTK_IS_LABEL(widget) || (GTK_IS_ENTRY(widget) && !textOf(widget).empty());
    if (!icon && !text) continue;
    if (!isShown(widget) || !gtk_widget_is_sensitive(widget)) continue;
    if (text && (textOf(widget).empty() || onlyPictographs(textOf(widget)))) continue;
    const Placement p = place(widget, top, windowRect);
    if (p.kind == Placement::hidden || p.kind == Placement::outside || p.kind == Placement::scrolledAway) continue;
    if (coverOf(widget, top, true)) continue;
    const Rect visible = p.rect.intersect(windowRect);
    if (visible.empty()) continue;
    PangoLayout* layout = GTK_IS_LABEL(widget) ? gtk_label_get_layout(GTK_LABEL(widget)) : nullptr;
    const auto measured = measureText(widget, visible, picture, layout);
    const double limit = icon ? 3.0 : (isLargeText(widget, layout) ? 3.0 : 4.5);
    if (measured.value + 1e-6 < limit)
      finding("contrast", icon ? "<icon " + label(widget) + ">" : textOf(widget),
              ratio(measured.value) + " (" + hex(measured.text) + " on " + hex(measured.background) + ", needs " +
                  ratio(limit) + ")");
  }

  // The texts and icons a widget draws itself, each against what lies behind it.
  for (GtkWidget* widget : all) {
    const auto* parts = toolkit::drawnParts(widget);
    if (!parts || parts->empty() || !isShown(widget) || !gtk_widget_is_sensitive(widget)) continue;
    const Placement p = place(widget, top, windowRect);
    if (p.kind == Placement::hidden || p.kind == Placement::outside || p.kind == Placement::scrolledAway) continue;
    for (const auto& part : *parts) {
      const Rect box{p.rect.x + part.box.x, p.rect.y + part.box.y, part.box.width, part.box.height};
      const std::string text = part.layout ? pango_layout_get_text(part.layout) : "";
      if (part.layout && (text.empty() || onlyPictographs(text))) continue;
      if (!part.layout && !g_str_has_suffix(part.icon.c_str(), "-symbolic")) continue;
      const Rect visible = box.intersect(p.rect).intersect(windowRect);
      if (visible.empty() || coverAt(widget, top, visible.x + visible.w / 2, visible.y + visible.h / 2, true)) continue;
      const auto measured = measureText(widget, visible, picture, part.layout, part.layout ? nullptr : &part.color);
      const double limit = !part.layout ? 3.0 : (isLargeText(widget, part.layout) ? 3.0 : 4.5);
      if (measured.value + 1e-6 < limit)
        finding("contrast", !part.layout ? "<icon " + label(widget) + ">" : text,
                ratio(measured.value) + " (" + hex(measured.text) + " on " + hex(measured.background) + ", needs " +
                    ratio(limit) + ")");
    }
  }

  // Tab, from no focus, through every control and round again.
  std::vector<GtkWidget*> expected;
  readingOrder(top, top, controls, expected);
  gtk_window_set_focus(GTK_WINDOW(top), nullptr);
  driver.drain();
  std::vector<GtkWidget*> walk;
  const size_t limit = std::min<size_t>(expected.size() * 2 + 12, 250);
  for (size_t i = 0; i < limit; ++i) {
    driver.pressKey(GDK_KEY_Tab);
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
    if (!focus) continue;
    if (!walk.empty() && focus == walk.front()) break;
    if (std::find(walk.begin(), walk.end(), focus) != walk.end()) {
      if (focus == walk.back()) {
        finding("tab", label(focus), "Tab stays on it");
        break;
      }
      continue;
    }
    walk.push_back(focus);
  }
  std::vector<GtkWidget*> reached;
  for (GtkWidget* focus : walk) {
    if (controls.count(focus)) {
      reached.push_back(focus);
    } else if (hidden.count(focus) || !isShown(focus)) {
      finding("tab", label(focus), "Tab reaches it while it is not visible");
    } else if (!isInteractive(focus)) {
      finding("tab", label(focus), "Tab stops on it, and it is no control (" + rectOf(focus, top).text() + ")");
    }
  }
  std::string missed;
  size_t missedCount = 0;
  // A group of radio buttons is one Tab stop, as on every desktop: the arrows move within it.
  const auto groupReached = [&](GtkWidget* control) {
    if (!GTK_IS_RADIO_BUTTON(control)) return false;
    for (GSList* member = gtk_radio_button_get_group(GTK_RADIO_BUTTON(control)); member; member = member->next)
      if (std::find(reached.begin(), reached.end(), GTK_WIDGET(member->data)) != reached.end()) return true;
    return false;
  };
  for (GtkWidget* control : expected)
    if (std::find(reached.begin(), reached.end(), control) == reached.end() && !groupReached(control)) {
      if (++missedCount <= 4) missed += (missed.empty() ? "\"" : ", \"") + label(control) + "\"";
    }
  if (missedCount)
    finding("tab", std::to_string(missedCount) + " of " + std::to_string(expected.size()) + " controls",
            "Tab never reaches them: " + missed + (missedCount > 4 ? ", ..." : ""));
  // The order, from where the walk met the first control of the reading order.
  std::vector<GtkWidget*> ordered;
  for (GtkWidget* control : expected)
    if (std::find(reached.begin(), reached.end(), control) != reached.end()) ordered.push_back(control);
  if (!ordered.empty() && ordered.size() == reached.size()) {
    auto start = std::find(reached.begin(), reached.end(), ordered.front());
    std::rotate(reached.begin(), start, reached.end());
    for (size_t i = 0; i < ordered.size(); ++i)
      if (reached[i] != ordered[i]) {
        finding("tab", label(reached[i]), "Tab reaches it before \"" + label(ordered[i]) + "\", against the reading order");
        break;
      }
  }
  gtk_window_set_focus(GTK_WINDOW(top), nullptr);
  driver.drain();
  report.line("visited", visit, size, "", "", std::to_string(controls.size()) + " controls");
}

}  // namespace audit
