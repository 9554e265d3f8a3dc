// The app's one dialog shape: a title, a picture or an animation, a message, optional extra
// content and up to two buttons, at most 316 wide and scrolling when taller than the window.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/toolkit/color.h"

namespace tavik {

struct BannerDialogButton {
  std::string label;
  // Default: BannerDialog::defaultHandler, which closes the dialog.
  std::function<void()> action;
  std::function<void()> onLongPress;
  // Shown, but with neither action.
  bool disabled = false;
};

// A button that runs `action`, or closes the dialog without one.
inline BannerDialogButton bannerButton(std::string label, std::function<void()> action = {}) {
  BannerDialogButton button;
  button.label = std::move(label);
  button.action = std::move(action);
  return button;
}

struct BannerDialogOptions {
  std::optional<std::string> message;
  // A picture file (asset path); ignored when an animation is given.
  std::optional<std::string> image;
  // A managed view shown instead of the picture.
  Gtk::Widget* animation = nullptr;
  std::optional<toolkit::Color> backgroundColor;
  // Default (without extra content): "Weiter", which closes the dialog.
  std::optional<BannerDialogButton> primaryButton;
  std::optional<BannerDialogButton> secondaryButton;
  // A managed view under the message.
  Gtk::Widget* extraContent = nullptr;
};

class BannerDialog : public Gtk::Box {
 public:
  static constexpr int kMaxWidth = 316;

  BannerDialog(const std::string& title, BannerDialogOptions options = {});

  // Closes the dialog `widget` stands in (the top dialog of its host).
  static void defaultHandler(Gtk::Widget& widget);

  bool hasPrimaryButton() const { return _hasPrimary; }
  // The spacing below the buttons: 32 with only a primary button (two 16-high gaps), 16 with both.
  int bottomSpacing() const { return _bottomSpacing; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  // As high as the column is at the given width: a scroller on its own would ask for the
  // column's height at its narrowest (every text wrapped word by word).
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

 private:
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Widget* _scroller = nullptr;
  bool _hasPrimary = false;
  int _bottomSpacing = 0;
  Glib::RefPtr<Gtk::CssProvider> _style;
  Glib::RefPtr<Gtk::CssProvider> _textStyle;
};

// Opens a BannerDialog as a modal dialog (a tap outside closes it) in the window of `context`
// and returns at once.
void showBannerDialog(Gtk::Widget& context, const std::string& title, std::optional<std::string> message = {},
                      std::optional<std::string> image = {}, std::optional<BannerDialogButton> confirmButton = {},
                      std::optional<BannerDialogButton> cancelButton = {});

}  // namespace tavik
