/*
 * Builds small GTK controls whose look is fixed mostly in their constructors, and reports user
 * actions through callbacks the caller passes in. What happens later runs on the main loop: the
 * entry formatter rewrites its text on an idle turn, and the avatar draws initials until its
 * coroutine has stored a picture and asked for a redraw. The rating, card and map keep no state of
 * their own for a click; their handlers hold copies of what they need and tolerate an empty
 * callback.
 */
#include "ui/widgets/kit_inputs.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

#include "intl/intl_localizations.h"
#include "platform/map/map_view.h"
#include "platform/toolkit/accessibility.h"
#include "ui/widgets/avatar_rules.h"
#include "ui/widgets/external_links.h"
#include "ui/widgets/simple_network_image.h"

namespace ui {
namespace {

// The provider is attached to this widget's own style context, so its rules do not reach the
// children and two widgets can use the same class name with different rules.
void addCss(Gtk::Widget& widget, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

std::string upperCaseText(const std::string& text) {
  // The root locale keeps the result the same on every system; a Turkish locale would turn "i"
  // into a dotted capital.
  std::string out;
  icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

void attachUpperCaseTextFormatter(Gtk::Entry& entry) {
  // Upper-casing can lengthen the text ("ß" → "SS"): the cursor moves with the text before it,
  // or the next letter typed would land between the two S. Done once the edit has placed the
  // cursor, on the next turn of the loop; the slot dies with the entry.
  entry.signal_changed().connect([&entry] {
    // The set_text below emits changed again and queues another run. That run finds the text
    // already upper-cased and returns, which ends the cycle.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [&entry] {
          const Glib::ustring text = entry.get_text();
          const std::string upper = upperCaseText(text);
          if (upper == text.raw()) return;
          const int position = entry.get_position();
          // Positions count characters, not bytes. With "aß" before the cursor, position 2 becomes
          // 3, the length of "ASS".
          const Glib::ustring before(upperCaseText(text.substr(0, static_cast<Glib::ustring::size_type>(position))));
          entry.set_text(upper);
          entry.set_position(static_cast<int>(before.length()));
        },
        entry));
  });
}

bool avatarShowsInitials(const std::string& pictureUrl, const std::string& contentBase) {
  return pictureUrl.empty() || pictureUrl == contentBase + "null";
}

AvatarCircle::AvatarCircle(std::string name, double scale) : _name(std::move(name)), _scale(scale) {
  // Only the requested size is rounded: at scale 1.5 the widget asks for 68, while drawing uses
  // the exact 67.5.
  const int diameter = static_cast<int>(std::lround(45 * _scale));
  set_size_request(diameter, diameter);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  toolkit::setAccessible(*this, _name, ATK_ROLE_IMAGE);
}

AvatarCircle::AvatarCircle(std::string name, std::string pictureUrl, std::string contentBase, double scale)
    : AvatarCircle(std::move(name), scale) {
  // The delegated constructor has finished by now, so the liveness member exists when its guard is
  // taken.
  if (!avatarShowsInitials(pictureUrl, contentBase)) async::spawn(_load(std::move(pictureUrl), _liveness.guard()));
}

// The address is taken by value because the coroutine outlives the constructor call that starts
// it. Nothing of the widget may be touched after the wait until the guard has been checked, as the
// avatar may be gone by then.
async::Task<void> AvatarCircle::_load(std::string url, async::LivenessGuard alive) {
  const PictureSource source = networkPictureSource();
  if (!source) co_return;
  try {
    auto picture = co_await source(url);
    if (!alive) co_return;
    _picture = picture;
    queue_draw();
  } catch (...) {
    // A picture that cannot be loaded leaves the initials.
  }
}

bool AvatarCircle::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double d = 45 * _scale;
  const double cx = get_allocated_width() / 2.0;
  const double cy = get_allocated_height() / 2.0;
  const std::uint32_t color = nameToColor(_name);
  cr->arc(cx, cy, d / 2, 0, 2 * M_PI);
  cr->set_source_rgb(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
  if (_picture) {
    // The picture covers the square of the circle, clipped round.
    cr->fill_preserve();
    // The circle's path was kept by the fill before, so it can serve as the clip; the name's
    // colour stays visible through transparent parts of the picture.
    cr->clip();
    // The larger ratio fills the circle and lets the longer side run over. At scale 1 a picture of
    // 90 × 180 gives max(0.5, 0.25) = 0.5 and is drawn 45 × 90, centred.
    const double cover = std::max(d / _picture->get_width(), d / _picture->get_height());
    cr->translate(cx - _picture->get_width() * cover / 2, cy - _picture->get_height() * cover / 2);
    cr->scale(cover, cover);
    Gdk::Cairo::set_source_pixbuf(cr, _picture, 0, 0);
    cr->paint();
    return true;
  }
  cr->fill();
  auto layout = create_pango_layout(getInitials(_name));
  Pango::FontDescription font = get_style_context()->get_font();
  font.set_weight(Pango::WEIGHT_BOLD);
  // An absolute size is in Pango units per device unit, so the initials scale with the circle and
  // not with the font resolution.
  font.set_absolute_size(20 * _scale * PANGO_SCALE);
  layout->set_font_description(font);
  int w = 0;
  int h = 0;
  layout->get_pixel_size(w, h);
  cr->set_source_rgb(1, 1, 1);
  cr->move_to(cx - w / 2.0, cy - h / 2.0);
  layout->show_in_cairo_context(cr);
  return true;
}

StarRating::StarRating(double size, int amount, std::function<void(int)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  set_halign(Gtk::ALIGN_START);
  // Amounts of 0 or less leave all stars hollow, and 5 or more fill them all.
  for (int n = 1; n <= 5; ++n) {
    auto* star = Gtk::manage(new Gtk::Button());
    auto* glyph = Gtk::manage(new Gtk::Label());
    const bool filled = n <= amount;
    // Markup sizes are in 1024ths of a point, and 0.75 turns pixels at 96 dpi into points: a size
    // of 40 gives 30 points, written as 30720.
    glyph->set_markup("<span foreground=\"#FFC107\" size=\"" + std::to_string(static_cast<int>(size * 0.75 * PANGO_SCALE)) +
                      "\">" + (filled ? "★" : "☆") + "</span>");
    star->add(*glyph);
    star->set_relief(Gtk::RELIEF_NONE);
    star->set_margin_start(static_cast<int>(size / 10));
    star->set_margin_end(static_cast<int>(size / 10));
    star->get_style_context()->add_class("circular");
    toolkit::setAccessible(*star, intl::intl("{count} von 5 Sternen", {{"count", std::to_string(n)}}), ATK_ROLE_PUSH_BUTTON);
    if (filled) star->get_accessible()->notify_state_change(ATK_STATE_SELECTED, true);
    // A click only reports the star's number; the glyphs stay as built, so showing a new amount
    // takes a new rating.
    star->signal_clicked().connect([onChanged, n] {
      if (onChanged) onChanged(n);
    });
    pack_start(*star, false, false);
  }
}

SelectableCard::SelectableCard(Gtk::Widget& child, bool selected, std::function<void()> onTap) {
  add(child);
  get_style_context()->add_class("tavik-selectable-card");
  // The border is 2px in both states and merely transparent when unselected, so the child does not
  // shift when a selected card replaces an unselected one.
  addCss(*this, std::string(".tavik-selectable-card { border-radius: 12px; margin: 0; background-image: none; "
                            "background-color: @theme_base_color; border: ") +
                    (selected ? "2px solid @tk_primary; }" : "2px solid transparent; }"));
  signal_clicked().connect([onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

ClickableDynamicMap::ClickableDynamicMap(Settings settings, std::string link, double latitude, double longitude)
    : _map(std::make_unique<map::MapView>(settings.tiles)) {
  _map->setCamera({latitude, longitude}, 16.8);
  _map->setMarkers({map::Marker{{latitude, longitude}, 30, 0xFFFF3B30}});
  _map->setBackground(0xFFE0E0E0);
  _map->setCornerRadius(8);
  _map->set_size_request(-1, 400);
  add(*_map);
  _tap.set_relief(Gtk::RELIEF_NONE);
  _tap.get_style_context()->add_class("tavik-map-tap");
  addCss(_tap, ".tavik-map-tap { background: transparent; border-radius: 8px; border: none; }");
  toolkit::setAccessible(_tap, intl::intl("In Karten öffnen"), ATK_ROLE_PUSH_BUTTON);
  // The transparent button lies over the map and takes the clicks.
  add_overlay(_tap);
  _tap.signal_clicked().connect([settings, link, latitude, longitude] {
    const std::string target = link.empty() ? buildUniversalMapsUrl(settings.searchBase, latitude, longitude) : link;
    if (settings.open) settings.open(completedExternalLink(target));
  });
}

// Defined here because the header only declares MapView, and deleting it through the unique_ptr
// needs the complete type.
ClickableDynamicMap::~ClickableDynamicMap() = default;

}  // namespace ui
