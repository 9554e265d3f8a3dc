// A picture from the network (or the program's assets) with a BlurHash placeholder: the
// placeholder shows until the picture arrives, then the picture fades in over it (400 ms) as it
// fades out. With an alternative address the picture follows the shared alternation clock.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "ui/widgets/alternation_clock.h"

namespace ui {

// Loads the picture an address names; throws when it cannot.
using PictureSource = std::function<async::Task<Glib::RefPtr<Gdk::Pixbuf>>(std::string address)>;

// The loader of network pictures (the shared image file cache installs it). Without one, every
// network picture fails to load.
void setNetworkPictureSource(PictureSource source);
// The installed loader (empty when none is).
const PictureSource& networkPictureSource();

enum class ImageFit { contain, cover, fill, fitHeight, fitWidth, none };

struct SimpleNetworkImageOptions {
  std::optional<std::string> alternativeAddress;
  async::Duration fadeDuration = std::chrono::milliseconds(400);
  std::optional<std::string> blurHash;
  std::optional<ImageFit> fit;
  std::optional<int> width, height;
  std::optional<double> aspectRatio;
  // Rounds the corners of the placeholder and the picture alike.
  double cornerRadius = 0;
  // When given, addresses name pictures of the program's assets, loaded by this source.
  PictureSource imageProviderFactory;
};

// Which address shows for an alternation value: the alternative one on false, when there is one.
const std::string& alternatingAddress(bool value, const std::string& address, const std::optional<std::string>& alternative);

class SimpleNetworkImage : public Gtk::DrawingArea {
 public:
  SimpleNetworkImage(std::string address, SimpleNetworkImageOptions options = {},
                     async::Clock& clock = async::defaultClock(), AlternationClock* alternation = nullptr);
  ~SimpleNetworkImage() override;

  enum class Phase { loading, fading, shown, failed };
  Phase phase() const { return _phase; }
  // The address shown (or being loaded) now.
  const std::string& currentAddress() const { return _current; }
  // The picture's share of the blend: 0 placeholder only, 1 picture only.
  double pictureOpacity() const;
  bool hasPlaceholder() const { return bool(_placeholder); }

  static constexpr int kPlaceholderSize = 32;
  static constexpr std::uint32_t kErrorColor = 0xFFFF3B30;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void _show(const std::string& address);
  async::Task<void> _load(std::string address, async::LivenessGuard alive);
  void _paintPicture(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& picture, double opacity,
                     ImageFit fit);
  bool _tick();
  bool _sizeFollowsPicture() const;

  std::string _address;
  SimpleNetworkImageOptions _options;
  async::Clock& _clock;
  std::string _current;
  Glib::RefPtr<Gdk::Pixbuf> _placeholder;
  std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> _loaded;
  Glib::RefPtr<Gdk::Pixbuf> _picture;
  Phase _phase = Phase::loading;
  async::MonotonicTime _fadeStart{};
  guint _tickId = 0;
  std::optional<async::Subscription> _alternation;
  async::Liveness _liveness;
};

}  // namespace ui
