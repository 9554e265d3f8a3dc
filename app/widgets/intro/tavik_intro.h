// The product flavour's intro: its round mark flies from the launch image into the header, one
// full turn on the way, and hands over to the animated word mark. Not played on this platform.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <memory>
#include <optional>

#include "platform/async/change_notifier.h"
#include "platform/async/task.h"
#include "platform/toolkit/animation_controller.h"
#include "platform/vector_animation/runtime.h"
#include "widgets/intro/whitelabel_intro.h"

namespace intro {

// A flag that the header and the overlay share: the word mark has drawn its first frame.
class WordMarkStarted : public async::ChangeNotifier {
 public:
  bool value() const { return _value; }
  void set(bool value);

 private:
  bool _value = false;
};

class TavikIntro {
 public:
  static constexpr double kDuration = 2900;
  static constexpr Size kKeyBox{300, 63.96360230161916};
  static constexpr double kKeyGap = 8;
  static constexpr Size kWordMarkBox{318.7341094607253, 82.69771176234444};
  static constexpr Offset kMarkCentre{21.32042017931219, 31.86939649404523};
  static constexpr double kMarkSize = 63.73611668673893;
  static constexpr const char* kWordMarkAsset = "assets/animations/wordmark.riv";

  static bool enabled();
  static double _t(const toolkit::AnimationController& controller) { return controller.value() * kDuration; }
  static double _interval(const toolkit::AnimationController& controller, const toolkit::Curve& curve, double start,
                          double end) {
    return introInterval(curve, _t(controller), start, end);
  }

  // The flying mark in a frame: its square box on the screen and its turn.
  struct Mark {
    Rect box;
    double rotation = 0;
  };
  // `keyOrigin` is the key box's top-left corner, when it is laid out.
  static Mark mark(double t, Size screen, std::optional<Offset> keyOrigin);
  // The slogan's opacity; its rise is (1 − v) × 12.
  static double sloganProgress(double t);
};

class TavikIntroHeader : public Gtk::Box {
 public:
  TavikIntroHeader(toolkit::AnimationController& controller, IntroKey& key, std::shared_ptr<WordMarkStarted> started);
  bool showsBanner() const { return _banner; }
  bool showsWordMark() const;
  // Our own still of the word mark shows, as no animation plays it.
  bool showsStillWordMark() const;

 private:
  async::Task<void> _loadWordMark();
  void _update();
  toolkit::AnimationController& _controller;
  std::shared_ptr<WordMarkStarted> _started;
  class WordMarkBox* _keyBox = nullptr;
  Gtk::Widget* _slogan = nullptr;
  std::shared_ptr<vector_animation::File> _file;
  bool _loaded = false;
  bool _banner = false;
  async::Task<void> _loading;
};

class TavikIntroOverlay : public Gtk::DrawingArea {
 public:
  TavikIntroOverlay(toolkit::AnimationController& controller, IntroKey& key, std::shared_ptr<WordMarkStarted> started,
                    toolkit::Color launchBackground, bool dark);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_realize() override;

 private:
  toolkit::AnimationController& _controller;
  IntroKey& _key;
  std::shared_ptr<WordMarkStarted> _started;
  toolkit::Color _background;
  Image _launchPicture;
  async::Subscription _listening;
};

// The product's mark in white (stand-in artwork): a ring and its inner strokes, drawn into the
// square `box`.
void paintProductMark(const Canvas& cr, const Rect& box);

}  // namespace intro
