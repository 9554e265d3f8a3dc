// The players of the program's vector animations: the shared file cache, the player of one
// artboard with one state machine, a stack of artboards each in one flat colour, and the tint
// that colours whatever is drawn inside it.
#pragma once

#include <gtkmm/bin.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/toolkit/color.h"
#include "platform/vector_animation/runtime.h"
#include "platform/vector_animation/shared_future.h"

namespace assets {
class AssetBundle;
}

namespace tavik {

// The decoded animation files of the program run, by asset path, never emptied. The first load
// of any file starts the runtime's initialisation, which every load then awaits; a failed
// initialisation or decode stays cached, so later loads fail (or find nothing) the same way.
class TavikRiveFiles {
 public:
  using FileFuture = vector_animation::SharedFuture<std::shared_ptr<vector_animation::File>>;

  // The one future for `assetPath`: null when the asset cannot be decoded; a failure when the
  // runtime did not start or the asset could not be read. Two calls share one decode, also
  // while the first is loading.
  static FileFuture load(const std::string& assetPath);

  // Reads assets from `bundle` instead of the program's own (null: the program's own).
  static void useBundleForTesting(assets::AssetBundle* bundle);
  // Forgets every file and the initialisation.
  static void resetForTesting();
};

// Draws its child in one colour, keeping the child's coverage (every painted pixel takes the
// colour).
class ColorTint : public Gtk::Bin {
 public:
  explicit ColorTint(toolkit::Color color) : _color(color) {}
  // In the text colour of where it stands, as the theme in force gives it.
  ColorTint() = default;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::optional<toolkit::Color> _color;
};

// Shows `placeholder` until the artboard plays: the file loads from the cache and the start
// delay passes (together), then a controller for the artboard and state machine is made and
// shown fitted into the box, and `onLoaded` gets it. A file that does not decode, or a runtime
// or name failure, leaves the placeholder for good. The inputs are fixed at construction; a
// caller that wants another animation makes a new player.
class TavikRive : public Gtk::Bin {
 public:
  using OnLoaded = std::function<void(std::shared_ptr<vector_animation::Controller>)>;

  // `placeholder` is a managed widget that the player owns.
  TavikRive(std::string asset, std::string artboard, std::string stateMachine, Gtk::Widget* placeholder,
            OnLoaded onLoaded = {}, async::Duration delay = async::Duration(0), async::Clock& clock = async::defaultClock());
  ~TavikRive() override;

  // Null until the animation plays.
  const std::shared_ptr<vector_animation::Controller>& controller() const { return _controller; }
  bool playing() const { return static_cast<bool>(_controller); }

 private:
  async::Task<void> _load();
  std::string _asset, _artboard, _stateMachine;
  OnLoaded _onLoaded;
  async::Duration _delay;
  async::Clock& _clock;
  async::MonotonicTime _createdAt;
  std::shared_ptr<vector_animation::Controller> _controller;
  // Last: destroyed first, so a load in flight never sees a half-destroyed player.
  async::Task<void> _loading;
};

// Artboards of one file stacked in list order (the first at the bottom), each playing the common
// state machine in one flat colour. Takes its whole box, empty, until `delay` has passed; from
// then on the picture `stillPicture` (an asset key, none: nothing) fills the box beneath the
// layers until one of them plays, so that a file no runtime plays still shows a picture.
class TavikRiveLayers : public Gtk::Bin {
 public:
  using Layer = std::pair<std::string, toolkit::Color>;
  TavikRiveLayers(std::string asset, std::string stateMachine, std::vector<Layer> layers,
                  async::Duration delay = async::Duration(0), async::Clock& clock = async::defaultClock(),
                  std::string stillPicture = {});

  bool ready() const { return _ready; }
  // The players, bottom first; empty until ready.
  const std::vector<TavikRive*>& players() const { return _players; }
  // The still picture while it shows; null before the delay, once a layer plays, or without one.
  Gtk::Widget* still() const { return _still; }

 private:
  void _becomeReady();
  std::string _asset, _stateMachine;
  std::vector<Layer> _layers;
  async::Clock& _clock;
  std::string _stillPicture;
  Gtk::Widget* _still = nullptr;
  bool _ready = false;
  std::vector<TavikRive*> _players;
  async::Timer _delay;
};

}  // namespace tavik
