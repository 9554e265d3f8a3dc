// The question page of portrait windows up to 1000 wide: the picture fills the space behind a
// panel that slides up from the bottom and holds the question. Collapsed, the panel leaves the
// picture twice the window's width to pan across; open, the picture stands at the window's
// width above it. A tap on the picture (or Enter on it) opens a collapsed panel, and otherwise
// collapses it, keeping the tapped part of the picture in view.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/layout.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>

#include "models/models/communication.h"
#include "platform/async/clock.h"
#include "platform/toolkit/sliding_up_panel.h"

namespace ui {
class SimpleNetworkImage;
}

namespace screens::question {

// The panel's sizes for an area `width` × `height` (the window less the app bar), a picture of
// aspect `aspect` (width ÷ height) and the panel content's height once it was measured.
struct PanelLayoutSizes {
  double pictureHeight = 0;            // the picture at the window's width
  double minHeight = 0;                // collapsed
  double maxHeight = 0;                // open
  std::optional<double> snapFraction;  // the content's share of the open panel, when it overflows
  double freeHeight = 0;               // what the picture (or the placeholder) leaves for the panel at the start
  double startPosition = 0;
  std::optional<double> snapPoint;
};
PanelLayoutSizes panelLayoutSizes(double width, double height, double aspect, bool hasPicture,
                                  std::optional<double> contentHeight, double bottomInset = 0);
// A picture's width ÷ height; 945 and 430 stand in for what is unknown (also without a picture).
double panelPictureAspect(const models::V2Image* image);
// The picture's width behind a panel of `panelHeight`: fitted to the height left above the panel,
// and never narrower than the window.
double panelPictureWidth(double width, double height, double panelHeight, double aspect);

class QuestionPanelLayout : public toolkit::SlidingUpPanel {
 public:
  struct Parts {
    ui::SimpleNetworkImage* picture = nullptr;  // managed; null: the question has no picture
    double aspect = 945.0 / 430.0;
    Gtk::Widget* placeholder = nullptr;  // managed; shown without a picture
    Gtk::Widget* content = nullptr;      // managed: the grip row and the question body
  };
  QuestionPanelLayout(Parts parts, bool animations, async::Clock& clock);

  const PanelLayoutSizes& sizes() const { return _sizes; }
  // The picture as a control (null without a picture).
  Gtk::Widget* pictureButton() const { return _pictureButton; }
  Gtk::Widget* placeholder() const { return _placeholder; }
  // A tap on the picture at `x` on the screen.
  void tapPicture(double x);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  Gtk::ScrolledWindow _pictureScroll;
  // Sized by hand: the picture takes exactly its computed size, whatever its pixels' size.
  Gtk::Layout _pictureArea;
  Gtk::Box _placeholderArea{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::ScrolledWindow _contentScroll;
  ui::SimpleNetworkImage* _picture = nullptr;
  Gtk::Widget* _pictureButton = nullptr;
  Gtk::Widget* _placeholder = nullptr;
  Gtk::Widget* _content = nullptr;
  double _aspect;
  PanelLayoutSizes _sizes;
  bool _placed = false;
  bool _userMoved = false;
  double _pressX = -1;
  double _imageScrollOffset = 0;
  std::optional<double> _offsetAppliedAt;
  bool _settingOffset = false;
};

}  // namespace screens::question
