// Icons of the home page's tabs: the animated tab icon, which plays when its tab becomes the
// selected one and shows our own still of the icon (filled while its tab is selected) until it
// plays, and the partner-learning tab's tinted picture.
#pragma once

#include <gtkmm/bin.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/change_notifier.h"
#include "platform/async/subscription.h"
#include "platform/vector_animation/runtime.h"
#include "platform/toolkit/color.h"

namespace tavik {

class StillPicture;

// The selected tab of the home page, provided above its tab bar (a toolkit::ProviderScope).
class HomeTabSelection : public async::ChangeNotifier {
 public:
  const std::string& selectedTabId() const { return _selected; }
  void select(std::string tabId);
  // The selection of the nearest scope above `widget`, or null outside a home page.
  static HomeTabSelection* maybeOf(Gtk::Widget& widget);

 private:
  std::string _selected;
};

// Size and colour of the icons of a tab bar; each is absent when the bar sets none.
struct TabIconTheme {
  std::optional<int> size;
  std::optional<toolkit::Color> color;
  int sizeOr24() const { return size.value_or(24); }
  toolkit::Color colorOrBlack() const { return color.value_or(toolkit::Color(0xFF000000)); }
};

inline constexpr const char* kTabIconsAsset = "assets/animations/tab_icons.riv";

class RiveTabIcon : public Gtk::Bin {
 public:
  // `artboard` is any artboard of the tab icons' file; `icon` the design icon it stands for (its
  // accessible name).
  RiveTabIcon(std::string tabId, std::string artboard, std::string icon, TabIconTheme theme = {});

  // An animated icon for an icon of the table, else the plain icon (managed widgets).
  static Gtk::Widget* forIcon(const std::string& icon, const std::string& tabId, TabIconTheme theme = {});
  // The artboard of an icon in the table, or nothing.
  static std::optional<std::string> artboardFor(const std::string& icon);

  // The asset key of our own still of `artboard`, shown while no animation plays.
  static std::string stillFor(const std::string& artboard);

  const std::string& artboard() const { return _artboard; }
  const std::shared_ptr<vector_animation::Controller>& controller() const { return _controller; }
  // The still while it shows; null once the animation plays.
  StillPicture* still() const { return _still; }

 private:
  void _dependenciesChanged();
  void _selectionChanged();
  static const std::map<std::string, std::string>& _iconArtboards();
  std::string _tabId, _artboard;
  std::shared_ptr<vector_animation::Controller> _controller;
  StillPicture* _still = nullptr;
  Gtk::Widget* _stillShown = nullptr;
  std::optional<bool> _wasSelected;
  HomeTabSelection* _selection = nullptr;
  async::Subscription _listening;
};

// The picture "assets/icons/orvix.svg" in a square of the theme's icon size, with the picture's
// current colour set to the theme's colour.
class OrvixTabIcon : public Gtk::DrawingArea {
 public:
  static constexpr const char* kAsset = "assets/icons/orvix.svg";
  explicit OrvixTabIcon(TabIconTheme theme = {});

  // The picture's text with its current colour set to `color`; empty when it cannot be read.
  static std::string pictureText(const std::string& svg, toolkit::Color color);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  int _size;
  toolkit::Color _color;
  std::string _svg;
  Glib::RefPtr<Gdk::Pixbuf> _pixbuf;
  int _pixbufScale = 0;
};

}  // namespace tavik
