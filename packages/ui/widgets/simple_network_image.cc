/*
 * Draws a picture that is loaded asynchronously, over a blurred placeholder. `_show` picks the
 * address and either swaps in a picture kept in `_loaded` or spawns `_load`, which stores its
 * result and moves the phase on. Drawing takes its blend from `pictureOpacity`, computed from the
 * phase and the clock, while `_tick` keeps asking for frames until the fade ends. `_current` is
 * the address wanted now, and a load that finishes for another one does not change what is
 * displayed.
 */
#include "ui/widgets/simple_network_image.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/toolkit/cairo_shapes.h"
#include "platform/toolkit/color.h"
#include "ui/log/logger.h"
#include "ui/widgets/blur_hash.h"

namespace ui {

namespace {
// Created on first use, so it is ready even if a source is installed during static initialisation.
PictureSource& networkSource() {
  static PictureSource source;
  return source;
}

// A hash that cannot be decoded costs just the placeholder: the error is logged and the widget
// carries on without one.
Glib::RefPtr<Gdk::Pixbuf> decodePlaceholder(const std::optional<std::string>& hash) {
  if (!hash) return {};
  try {
    auto pixels = decodeBlurHash(*hash, SimpleNetworkImage::kPlaceholderSize, SimpleNetworkImage::kPlaceholderSize);
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, SimpleNetworkImage::kPlaceholderSize,
                                      SimpleNetworkImage::kPlaceholderSize);
    // Copied row by row because a pixbuf may pad its rows: the source has 32 * 4 = 128 bytes per
    // row, the target `get_rowstride()`.
    for (int y = 0; y < SimpleNetworkImage::kPlaceholderSize; ++y)
      std::copy_n(pixels.data() + y * SimpleNetworkImage::kPlaceholderSize * 4, SimpleNetworkImage::kPlaceholderSize * 4,
                  pixbuf->get_pixels() + y * pixbuf->get_rowstride());
    return pixbuf;
  } catch (const BlurHashError& error) {
    Logger().debug(std::string("blur hash not shown: ") + error.what());
    return {};
  }
}
}  // namespace

void setNetworkPictureSource(PictureSource source) { networkSource() = std::move(source); }

const PictureSource& networkPictureSource() { return networkSource(); }

// Returns a reference to one of its arguments, so both must outlive the result; the widget passes
// its own members.
const std::string& alternatingAddress(bool value, const std::string& address,
                                      const std::optional<std::string>& alternative) {
  return !value && alternative ? *alternative : address;
}

SimpleNetworkImage::SimpleNetworkImage(std::string address, SimpleNetworkImageOptions options, async::Clock& clock,
                                       AlternationClock* alternation)
    : _address(std::move(address)), _options(std::move(options)), _clock(clock) {
  get_style_context()->add_class("simple-network-image");
  _placeholder = decodePlaceholder(_options.blurHash);
  AlternationClock& shared = alternation ? *alternation : alternationProvider();
  _show(alternatingAddress(shared.current(), _address, _options.alternativeAddress));
  // Only a picture with two addresses has anything to follow.
  if (_options.alternativeAddress)
    _alternation = shared.stream().listen(
        [this](const bool& value) { _show(alternatingAddress(value, _address, _options.alternativeAddress)); });
}

SimpleNetworkImage::~SimpleNetworkImage() {
  // Destroyed by GTK, the widget has already dropped its tick callbacks with its object.
  if (_tickId && gobj()) remove_tick_callback(_tickId);
}

void SimpleNetworkImage::_show(const std::string& address) {
  // The same address again is ignored unless its load failed, in which case this call tries once
  // more.
  if (address == _current && _phase != Phase::failed) return;
  _current = address;
  if (auto found = _loaded.find(address); found != _loaded.end()) {
    // Seen before: swap at once, as a picture that stays until the next is ready would.
    _picture = found->second;
    // A fade under way continues with the swapped-in picture; from any other phase it shows at
    // full strength without fading.
    if (_phase != Phase::fading) _phase = Phase::shown;
    if (_sizeFollowsPicture()) queue_resize();
    queue_draw();
    return;
  }
  // With a picture already on display the phase is left alone, so the old one stays visible while
  // the next loads.
  if (!_picture) _phase = Phase::loading;
  async::spawn(_load(address, _liveness.guard()));
}

// The address is taken by value because the coroutine outlives the call that started it, and a
// reference could dangle after the suspension.
async::Task<void> SimpleNetworkImage::_load(std::string address, async::LivenessGuard alive) {
  const PictureSource& source = _options.imageProviderFactory ? _options.imageProviderFactory : networkSource();
  Glib::RefPtr<Gdk::Pixbuf> picture;
  std::exception_ptr failure;
  try {
    if (!source) throw std::runtime_error("no picture source for " + address);
    picture = co_await source(address);
    if (!picture) throw std::runtime_error("no picture at " + address);
  } catch (...) {
    // The failure is kept for later so that the liveness check comes before anything else is done
    // with it.
    failure = std::current_exception();
  }
  // The widget may have been destroyed while the load was suspended; the code below touches
  // members and must stay after this check.
  if (!alive) co_return;
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      Logger().debug(std::string("picture not loaded: ") + error.what());
    }
    // A failure is shown only if the address is still wanted and there is no earlier picture to
    // keep; otherwise it is just logged.
    if (address == _current && !_picture) {
      _phase = Phase::failed;
      queue_draw();
    }
    co_return;
  }
  // Stored even when the alternation has moved on meanwhile, so the next turn of this address
  // swaps without loading.
  _loaded[address] = picture;
  if (address != _current) co_return;
  const bool first = !_picture;
  _picture = picture;
  // A size the options leave open follows the picture: ask for it again now that it is known.
  if (_sizeFollowsPicture()) queue_resize();
  // Just the first picture fades in; later ones replace it directly. Requiring a positive duration
  // also keeps `pictureOpacity` from dividing by zero.
  if (first && _options.fadeDuration.count() > 0) {
    _phase = Phase::fading;
    _fadeStart = _clock.now();
    if (!_tickId) _tickId = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return _tick(); });
  } else {
    _phase = Phase::shown;
  }
  queue_draw();
}

// Asks for a redraw before testing the end, so the last frame is painted at full opacity.
// Returning false removes the callback, and clearing the id stops the destructor from removing it
// a second time.
bool SimpleNetworkImage::_tick() {
  queue_draw();
  if (pictureOpacity() < 1.0) return true;
  _phase = Phase::shown;
  _tickId = 0;
  return false;
}

double SimpleNetworkImage::pictureOpacity() const {
  switch (_phase) {
    case Phase::loading:
    case Phase::failed: return 0.0;
    case Phase::shown: return 1.0;
    case Phase::fading: break;
  }
  // With a fade of 400 ms, 100 ms in gives 0.25, and `on_draw` paints the placeholder at 0.75. The
  // clamp holds a late frame at 1.
  const double t = double((_clock.now() - _fadeStart).count()) / double(_options.fadeDuration.count());
  return std::clamp(t, 0.0, 1.0);
}

// True when the options leave at least one dimension open. A height with a ratio fixes both, so
// swaps need no new layout; a width alone or a ratio alone leaves one open.
bool SimpleNetworkImage::_sizeFollowsPicture() const {
  const bool width = _options.width || (_options.height && _options.aspectRatio);
  const bool height = _options.height || _options.aspectRatio;
  return !width || !height;
}

Gtk::SizeRequestMode SimpleNetworkImage::get_request_mode_vfunc() const {
  return _options.aspectRatio ? Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH : Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

void SimpleNetworkImage::get_preferred_width_vfunc(int& minimum, int& natural) const {
  if (_options.width) {
    minimum = natural = *_options.width;
  } else if (_options.height && _options.aspectRatio) {
    // A height of 90 with a ratio of 1.5 asks for a width of 135.
    minimum = natural = int(std::lround(*_options.height * *_options.aspectRatio));
  } else if (_options.height && _picture && _picture->get_height() > 0) {
    // As high as asked, as wide as the picture's proportions make it.
    minimum = natural = int(std::lround(double(*_options.height) * _picture->get_width() / _picture->get_height()));
  } else {
    // Nothing fixes the width: the picture's own is the wish, but the layout may shrink the widget
    // to nothing.
    minimum = 0;
    natural = _picture ? _picture->get_width() : 0;
  }
}

// An explicit height wins over the ratio. Otherwise a ratio of 1.5 turns an allotted width of 300
// into a height of 200, and without a usable ratio the width has no influence.
void SimpleNetworkImage::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  if (_options.height) {
    minimum = natural = *_options.height;
  } else if (_options.aspectRatio && *_options.aspectRatio > 0) {
    minimum = natural = int(std::lround(width / *_options.aspectRatio));
  } else {
    get_preferred_height_vfunc(minimum, natural);
  }
}

void SimpleNetworkImage::get_preferred_height_vfunc(int& minimum, int& natural) const {
  if (_options.height) {
    minimum = natural = *_options.height;
  } else if (_options.width && _options.aspectRatio && *_options.aspectRatio > 0) {
    minimum = natural = int(std::lround(*_options.width / *_options.aspectRatio));
  } else {
    minimum = 0;
    natural = _picture ? _picture->get_height() : 0;
  }
}

void SimpleNetworkImage::_paintPicture(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& picture,
                                       double opacity, ImageFit fit) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double pw = picture->get_width(), ph = picture->get_height();
  // Also guards the divisions by the picture's size below.
  if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0 || opacity <= 0) return;
  double sx = 1, sy = 1;
  switch (fit) {
    case ImageFit::fill:
      sx = w / pw;
      sy = h / ph;
      break;
    case ImageFit::contain: sx = sy = std::min(w / pw, h / ph); break;
    case ImageFit::cover: sx = sy = std::max(w / pw, h / ph); break;
    case ImageFit::fitHeight: sx = sy = h / ph; break;
    case ImageFit::fitWidth: sx = sy = w / pw; break;
    case ImageFit::none: break;
  }
  cr->save();
  cr->rectangle(0, 0, w, h);
  cr->clip();
  // Centres the scaled picture, with a negative offset where it overflows. For `cover`, a 100x100
  // picture in a 200x100 area scales by 2 and starts at y = (100 - 200) / 2 = -50, so the clip
  // trims 50 from top and bottom. Translating before scaling keeps the offset in widget units.
  cr->translate((w - pw * sx) / 2, (h - ph * sy) / 2);
  cr->scale(sx, sy);
  Gdk::Cairo::set_source_pixbuf(cr, picture, 0, 0);
  // The stretched placeholder stays smooth; pictures keep cairo's good filter.
  cr->paint_with_alpha(opacity);
  cr->restore();
}

bool SimpleNetworkImage::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double opacity = pictureOpacity();
  if (_options.cornerRadius > 0) {
    // Set outside any save and restore, so this clip holds for everything drawn below.
    toolkit::roundedRectangle(cr, 0, 0, get_allocated_width(), get_allocated_height(), _options.cornerRadius);
    cr->clip();
  }
  // The small square placeholder is stretched over the whole area whatever fit the picture uses,
  // and goes first so the picture blends over it.
  if (_placeholder && opacity < 1.0) _paintPicture(cr, _placeholder, 1.0 - opacity, ImageFit::fill);
  if (_picture && opacity > 0.0) _paintPicture(cr, _picture, opacity, _options.fit.value_or(ImageFit::contain));
  if (_phase == Phase::failed && _placeholder) {
    // An error outline of 30 in red at 75 % over the placeholder's centre.
    const toolkit::Color red(kErrorColor);
    const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
    cr->save();
    cr->set_source_rgba(red.red() / 255.0, red.green() / 255.0, red.blue() / 255.0, 0.75);
    cr->set_line_width(2.5);
    cr->arc(cx, cy, 12.5, 0, 2 * M_PI);
    cr->stroke();
    // The exclamation mark: a bar from 7 above the centre to 1 below it, then a dot from 3.5 to 6
    // below.
    cr->rectangle(cx - 1.25, cy - 7, 2.5, 8);
    cr->rectangle(cx - 1.25, cy + 3.5, 2.5, 2.5);
    cr->fill();
    cr->restore();
  }
  return true;
}

}  // namespace ui
