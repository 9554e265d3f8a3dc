/*
 * Shows a question as a picture behind a panel that slides over it. panelLayoutSizes works out the
 * panel's range and start position from the area, the picture's aspect and the content's height,
 * and the constructor connects the picture, the panel and the taps. An allocation recomputes those
 * sizes, hands them to the sliding panel, fits the picture to the panel's present height and, once
 * the base class has laid everything out, pans the picture. The panel is held at its start
 * position until a drag or a tap sets _userMoved.
 */
#include "screens/question/question_panel_layout.h"

#include <algorithm>
#include <cmath>

#include "intl/intl_localizations.h"
#include "ui/widgets/semantic_ink_well.h"
#include "ui/widgets/simple_network_image.h"

namespace screens::question {

namespace {
constexpr double kPlaceholderSize = 164;
constexpr double kMinPanelHeight = 100;
}  // namespace

// For an area of 400 by 800, aspect 2 and no measured content, the picture is 200 high and the
// panel runs from 400 to 600. With a picture 600 is free, so the start position is 1; without one
// 800 - 400 / 1.5 = 533 is free, which gives 133 / 200 = 0.67.
PanelLayoutSizes panelLayoutSizes(double width, double height, double aspect, bool hasPicture,
                                  std::optional<double> contentHeight, double bottomInset) {
  PanelLayoutSizes sizes;
  const double a = aspect > 0 ? aspect : 945.0 / 430.0;
  sizes.pictureHeight = width / a;
  const double h = sizes.pictureHeight;
  sizes.minHeight = std::max(height - 2 * h, kMinPanelHeight);
  if (contentHeight && *contentHeight > height - h) {
    sizes.maxHeight = std::min(height, *contentHeight + bottomInset);
    if (sizes.maxHeight > 0) sizes.snapFraction = *contentHeight / sizes.maxHeight;
  } else {
    sizes.maxHeight = std::min(height, height - h);
  }
  // A picture taller than the area leaves no range: the panel stays at its minimum.
  sizes.maxHeight = std::max(sizes.maxHeight, sizes.minHeight);
  sizes.freeHeight = hasPicture ? height - h : height - width / 1.5;
  const double m = sizes.minHeight, M = sizes.maxHeight, d = sizes.freeHeight;
  // A free height outside the panel's range starts the panel collapsed; testing M > m first also
  // rules out a division by zero.
  sizes.startPosition = M > m && m <= d && d <= M ? (d - m) / (M - m) : 0.0;
  if (sizes.startPosition == 1.0) sizes.snapPoint = sizes.snapFraction;
  else sizes.snapPoint = sizes.startPosition;
  return sizes;
}

double panelPictureAspect(const models::V2Image* image) {
  const double width = image && image->width > 0 ? double(image->width) : 945.0;
  const double height = image && image->height > 0 ? double(image->height) : 430.0;
  return width / height;
}

// In an area of 400 by 800 with aspect 2, a panel of 400 gives (800 - 400) * 2 = 800, twice the
// window; a panel of 600 gives 400, exactly the window's width.
double panelPictureWidth(double width, double height, double panelHeight, double aspect) {
  return std::max((height - panelHeight) * aspect, width);
}

QuestionPanelLayout::QuestionPanelLayout(Parts parts, bool animations, async::Clock& clock)
    : toolkit::SlidingUpPanel(clock),
      _picture(parts.picture),
      _placeholder(parts.placeholder),
      _content(parts.content),
      _aspect(parts.aspect > 0 ? parts.aspect : 945.0 / 430.0) {
  get_style_context()->add_class("qs-panel-layout");
  setAnimated(animations);
  setSnapping(_picture != nullptr);
  if (_picture) {
    // Behind the panel: the picture in a horizontal scroll area without overscroll.
    _pictureScroll.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_EXTERNAL);
    _pictureScroll.set_kinetic_scrolling(false);
    _pictureScroll.set_overlay_scrolling(true);
    auto* well = Gtk::manage(new ui::SemanticInkWell(
        _picture, ui::InkWell{[this] { tapPicture(_pressX >= 0 ? _pressX : get_allocated_width() / 2.0); }, {}, 0},
        intl::intl("Bild vergrößern"), std::nullopt, clock));
    // Connected ahead of the default handler so that _pressX is known when the tap runs; returning
    // false lets the press travel on.
    well->signal_button_press_event().connect(
        [this](GdkEventButton* event) {
          // Where on the screen: the picture's own x less how far it is scrolled.
          _pressX = event->x - _pictureScroll.get_hadjustment()->get_value();
          return false;
        },
        false);
    well->signal_key_press_event().connect(
        [this](GdkEventKey*) {
          // A key has no place on the picture, so -1 makes the tap use the middle of the layout's
          // width.
          _pressX = -1;
          return false;
        },
        false);
    _pictureButton = well;
    _pictureArea.put(*well, 0, 0);
    _pictureScroll.add(_pictureArea);
    _pictureScroll.get_hadjustment()->signal_value_changed().connect([this] {
      // The pan in on_size_allocate raises _settingOffset, so its scaled value does not overwrite
      // the remembered target.
      if (!_settingOffset) _imageScrollOffset = _pictureScroll.get_hadjustment()->get_value();
    });
    setBody(_pictureScroll);
  } else {
    if (_placeholder) {
      _placeholder->set_halign(Gtk::ALIGN_CENTER);
      _placeholder->set_valign(Gtk::ALIGN_START);
      _placeholderArea.pack_start(*_placeholder, false, false);
    }
    setBody(_placeholderArea);
  }
  _contentScroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  _contentScroll.add(*_content);
  // The focus keeps its control in view inside the panel.
  if (auto* column = dynamic_cast<Gtk::Container*>(_content))
    column->set_focus_vadjustment(_contentScroll.get_vadjustment());
  setScrollAdjustment(_contentScroll.get_vadjustment());
  panelSurface().get_style_context()->add_class("qs-panel");
  setPanel(_contentScroll);
  signalDragStart().connect([this] { _userMoved = true; });
}

void QuestionPanelLayout::tapPicture(double x) {
  _userMoved = true;
  if (position() == 0.0) {
    open();
    return;
  }
  _imageScrollOffset = std::max(0.0, x);
  close();
}

void QuestionPanelLayout::on_size_allocate(Gtk::Allocation& allocation) {
  const double width = allocation.get_width(), height = allocation.get_height();
  // The content's height as it lays out at this width.
  std::optional<double> content;
  if (_content && width > 0) {
    int min = 0, nat = 0;
    _content->get_preferred_height_for_width(static_cast<int>(width), min, nat);
    if (nat > 0) content = double(nat);
  }
  _sizes = panelLayoutSizes(width, height, _aspect, _picture != nullptr, content);
  setHeights(_sizes.minHeight, _sizes.maxHeight);
  setSnapPoint(_sizes.snapPoint);
  // Until the student moves it, the panel stands at its start position.
  if (!_userMoved && !isDragging()) {
    // The first placement jumps; a later change of the start position, such as after a resize,
    // slides there unless a slide is already running.
    if (!_placed) {
      jumpTo(_sizes.startPosition);
      _placed = true;
    } else if (std::abs(position() - _sizes.startPosition) > 1e-3 && !isAnimating()) {
      animateTo(_sizes.startPosition);
    }
  }
  const double panel = panelHeight();
  if (_picture) {
    const double w = panelPictureWidth(width, height, panel, _aspect);
    const int pictureWidth = static_cast<int>(std::lround(w)), pictureHeight = static_cast<int>(std::lround(w / _aspect));
    _picture->set_size_request(pictureWidth, pictureHeight);
    _pictureArea.set_size(pictureWidth, pictureHeight);
  } else if (_placeholder) {
    _placeholder->set_margin_top(static_cast<int>(std::max(0.0, std::floor((height - panel - kPlaceholderSize) / 2))));
  }
  // The size requests above have to be set before this call lays the children out, and the scroll
  // range below is read after it.
  toolkit::SlidingUpPanel::on_size_allocate(allocation);
  if (_picture && (!_offsetAppliedAt || *_offsetAppliedAt != position())) {
    // While the panel slides the picture pans towards where it was tapped (or scrolled to).
    auto adjustment = _pictureScroll.get_hadjustment();
    const double top = std::max(0.0, adjustment->get_upper() - adjustment->get_page_size());
    _settingOffset = true;
    // Open (position 1) the offset is 0, collapsed it is the full target: a target of 300 gives
    // 150 at position 0.5.
    adjustment->set_value(std::clamp(_imageScrollOffset * (1 - position()), 0.0, top));
    _settingOffset = false;
    _offsetAppliedAt = position();
  }
}

}  // namespace screens::question
