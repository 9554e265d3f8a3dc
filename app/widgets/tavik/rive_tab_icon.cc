#include "widgets/tavik/rive_tab_icon.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>
#include <glibmm/fileutils.h>
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <cstdio>

#include "platform/toolkit/provider_scope.h"
#include "utils/assets/asset_bundle.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/own_pictures.h"
#include "widgets/tavik/tavik_rive.h"

namespace tavik {

namespace {
// The parts of a still that only the selected tab's icon shows.
constexpr const char* kUnselectedStyle =
    ".selected-only{display:none !important}.unselected-only{display:inline !important}";
}  // namespace

void HomeTabSelection::select(std::string tabId) {
  if (tabId == _selected) return;
  _selected = std::move(tabId);
  notifyListeners();
}

HomeTabSelection* HomeTabSelection::maybeOf(Gtk::Widget& widget) {
  return toolkit::ProviderScope::find<HomeTabSelection>(widget);
}

const std::map<std::string, std::string>& RiveTabIcon::_iconArtboards() {
  static const std::map<std::string, std::string> table = {
      {"directions_car", "car"},
      {"two_wheeler", "two_wheeler"},
      {"moped", "moped"},
      {"local_shipping", "local_shipping"},
      {"agriculture", "agriculture"},
      {"forklift", "forklift"},
      {"directions_bus", "directions_bus"},
      {"rv_hookup", "rv_hookup"},
      {"precision_manufacturing", "precision_manufacturing"},
      {"school", "school"},
      {"gavel", "gavel"},
      {"add", "add"},
      {"bookmark", "bookmark"},
      {"menu_book", "menu_book"},
      {"slideshow", "slideshow"},
      {"shield", "shield"},
      {"calendar_today", "calendar_today"},
  };
  return table;
}

std::optional<std::string> RiveTabIcon::artboardFor(const std::string& icon) {
  auto it = _iconArtboards().find(icon);
  if (it == _iconArtboards().end()) return std::nullopt;
  return it->second;
}

Gtk::Widget* RiveTabIcon::forIcon(const std::string& icon, const std::string& tabId, TabIconTheme theme) {
  if (auto artboard = artboardFor(icon)) return Gtk::manage(new RiveTabIcon(tabId, *artboard, icon, theme));
  // Without a colour of the bar's, the icon takes the text colour of its tab, as its label does.
  if (!theme.color) return iconImage(icon, theme.sizeOr24());
  return iconImage(icon, theme.sizeOr24(), *theme.color);
}

std::string RiveTabIcon::stillFor(const std::string& artboard) { return "assets/animations/tab_icons/" + artboard + ".svg"; }

RiveTabIcon::RiveTabIcon(std::string tabId, std::string artboard, std::string icon, TabIconTheme theme)
    : _tabId(std::move(tabId)), _artboard(std::move(artboard)) {
  const int size = theme.sizeOr24();
  set_size_request(size, size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  auto* tint = Gtk::manage(theme.color ? new ColorTint(*theme.color) : new ColorTint());
  Gtk::Widget* placeholder = nullptr;
  if (pictureShips(stillFor(_artboard))) {
    // Our own still of the icon lies beneath the player until the animation plays: in the
    // theme's colours, or flat in the bar's colour when the bar sets one.
    _still = Gtk::manage(new StillPicture(stillFor(_artboard)));
    _still->set_size_request(size, size);
    _still->setExtraStyle(kUnselectedStyle);
    _stillShown = _still;
    if (theme.color) {
      _stillShown = Gtk::manage(new ColorTint(*theme.color));
      static_cast<ColorTint*>(_stillShown)->add(*_still);
    }
    placeholder = Gtk::manage(new Gtk::Box());
  } else {
    // The placeholder is black so that the tint colours it like the animation.
    placeholder = iconImage(icon, size, toolkit::Color(0xFF000000));
  }
  auto* player = Gtk::manage(new TavikRive(kTabIconsAsset, _artboard, "icon", placeholder,
                                           [this](std::shared_ptr<vector_animation::Controller> controller) {
                                             _controller = std::move(controller);
                                             if (_stillShown) _stillShown->hide();
                                             _stillShown = nullptr;
                                             _still = nullptr;
                                           }));
  tint->add(*player);
  if (_stillShown) {
    auto* stack = Gtk::manage(new Gtk::Overlay());
    stack->add(*_stillShown);
    stack->add_overlay(*tint);
    add(*stack);
  } else {
    add(*tint);
  }
  show_all_children();
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { _dependenciesChanged(); });
}

void RiveTabIcon::_dependenciesChanged() {
  auto* selection = HomeTabSelection::maybeOf(*this);
  if (selection != _selection) {
    _selection = selection;
    _listening = selection ? selection->addListener([this] { _selectionChanged(); }) : async::Subscription();
  }
  // Until the icon hangs in a window, it has not been built.
  if (!get_toplevel() || !get_toplevel()->get_is_toplevel()) return;
  _selectionChanged();
}

void RiveTabIcon::_selectionChanged() {
  const bool selected = _selection && _selection->selectedTabId() == _tabId;
  if (_wasSelected == false && selected && _controller) {
    if (auto* trigger = _controller->findTrigger("select")) trigger->fire();
  }
  _wasSelected = selected;
  // The still shows the selected icon filled, the others as outlines.
  if (_still) _still->setExtraStyle(selected ? "" : kUnselectedStyle);
}

std::string OrvixTabIcon::pictureText(const std::string& svg, toolkit::Color color) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", color.red(), color.green(), color.blue());
  // The picture's parts drawn in its current colour name it as "currentColor"; the root's
  // colour property gives that colour to every part that inherits it.
  std::string text = svg;
  const auto root = text.find("<svg");
  if (root == std::string::npos) return {};
  std::string attributes = " color=\"" + std::string(hex) + "\"";
  if (color.alpha() != 255) attributes += " opacity=\"" + std::to_string(color.opacity()) + "\"";
  text.insert(root + 4, attributes);
  return text;
}

OrvixTabIcon::OrvixTabIcon(TabIconTheme theme) : _size(theme.sizeOr24()), _color(theme.colorOrBlack()) {
  set_size_request(_size, _size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  try {
    _svg = pictureText(Glib::file_get_contents(assets::rootBundle().pathOf(kAsset).value_or("")), _color);
  } catch (const Glib::Error&) {
    // A missing picture leaves the square empty.
  }
}

bool OrvixTabIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (_svg.empty()) return true;
  const int scale = get_scale_factor();
  try {
    if (!_pixbuf || _pixbufScale != scale) {
      auto loader = Gdk::PixbufLoader::create("svg");
      loader->set_size(_size * scale, _size * scale);
      loader->write(reinterpret_cast<const guint8*>(_svg.data()), _svg.size());
      loader->close();
      _pixbuf = loader->get_pixbuf();
      _pixbufScale = scale;
    }
    if (!_pixbuf) return true;
    auto surface = Gdk::Cairo::create_surface_from_pixbuf(_pixbuf, scale);
    const double x = (get_allocated_width() - _size) / 2.0;
    const double y = (get_allocated_height() - _size) / 2.0;
    cr->set_source(surface, x, y);
    cr->paint();
  } catch (const Glib::Error&) {
    _svg.clear();
  }
  return true;
}

}  // namespace tavik
