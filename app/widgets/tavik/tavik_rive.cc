/*
 * Loads animation files once and plays their artboards, with a substitute shown until they run.
 * TavikRiveFiles::load hands out one shared future per path; TavikRive awaits it in a coroutine,
 * sits out the rest of its delay and swaps its placeholder for the animation view. TavikRiveLayers
 * waits for its own timer, then stacks such players, each inside a ColorTint, and lets them hide
 * the still. The cache has no lock, so calls to it must stay on one thread.
 */
#include "widgets/tavik/tavik_rive.h"

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <exception>

#include "platform/toolkit/cairo_group.h"
#include "platform/vector_animation/animation_view.h"
#include "utils/assets/asset_bundle.h"
#include "widgets/tavik/own_pictures.h"

namespace tavik {

namespace {
using vector_animation::File;

// An empty value for a future that has no result to carry, just the news that initialisation
// succeeded.
struct Unit {};

struct FileCache {
  std::map<std::string, TavikRiveFiles::FileFuture> files;
  std::optional<vector_animation::SharedFuture<Unit>> initialization;
  assets::AssetBundle* bundle = nullptr;
};

FileCache& cache() {
  static FileCache instance;
  return instance;
}

async::Task<void> initializeRuntime(vector_animation::SharedFuture<Unit> slot) {
  try {
    co_await vector_animation::runtime().initialize();
    slot.complete(Unit{});
  } catch (...) {
    // Kept in the slot, the error reaches the loads that await it, including those that begin
    // later.
    slot.fail(std::current_exception());
  }
}

// Takes path and futures by value because the coroutine can outlive the call that spawned it. The
// bundle is a plain pointer and must live until the load ends.
async::Task<void> loadFile(std::string path, TavikRiveFiles::FileFuture future, vector_animation::SharedFuture<Unit> init,
                           assets::AssetBundle* bundle) {
  try {
    co_await init;
    // A runtime that decodes nothing needs no bytes: on this platform the animation files are not
    // shipped at all, and their absence is no failure.
    if (!vector_animation::runtime().decodes()) {
      future.complete(nullptr);
      co_return;
    }
    auto bytes = co_await bundle->loadBytes(path);
    auto file = co_await vector_animation::runtime().decode(path, std::move(bytes));
    future.complete(std::move(file));
  } catch (const std::exception& error) {
    g_message("animation %s not loaded: %s", path.c_str(), error.what());
    future.fail(std::current_exception());
  }
}
}  // namespace

TavikRiveFiles::FileFuture TavikRiveFiles::load(const std::string& assetPath) {
  auto& c = cache();
  if (auto it = c.files.find(assetPath); it != c.files.end()) return it->second;
  FileFuture future;
  // Stored before the load is spawned, so a second call for this path finds the pending future and
  // starts no second decode.
  c.files.emplace(assetPath, future);
  if (!c.initialization) {
    c.initialization.emplace();
    async::spawn(initializeRuntime(*c.initialization));
  }
  async::spawn(loadFile(assetPath, future, *c.initialization, c.bundle ? c.bundle : &assets::rootBundle()));
  return future;
}

void TavikRiveFiles::useBundleForTesting(assets::AssetBundle* bundle) { cache().bundle = bundle; }

// A bundle set for testing stays in force. Loads already under way still complete the futures they
// hold, but the cache no longer knows them.
void TavikRiveFiles::resetForTesting() {
  cache().files.clear();
  cache().initialization.reset();
}

bool ColorTint::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The child is drawn into a group of its own, whose alpha then serves as the mask for the
  // colour: a pixel covered by half under a colour of opacity 0.8 ends at 0.4.
  cr->push_group();
  Gtk::Bin::on_draw(cr);
  auto drawn = toolkit::popGroup(cr);
  if (_color) {
    cr->set_source_rgba(_color->red() / 255.0, _color->green() / 255.0, _color->blue() / 255.0, _color->opacity());
  } else {
    auto style = get_style_context();
    const Gdk::RGBA text = style->get_color(style->get_state());
    cr->set_source_rgba(text.get_red(), text.get_green(), text.get_blue(), text.get_alpha());
  }
  cr->mask(drawn);
  return true;
}

TavikRive::TavikRive(std::string asset, std::string artboard, std::string stateMachine, Gtk::Widget* placeholder,
                     OnLoaded onLoaded, async::Duration delay, async::Clock& clock)
    : _asset(std::move(asset)),
      _artboard(std::move(artboard)),
      _stateMachine(std::move(stateMachine)),
      _onLoaded(std::move(onLoaded)),
      _delay(delay),
      _clock(clock),
      _createdAt(clock.now()) {
  if (placeholder) add(*placeholder);
  show_all_children();
  _loading = _load();
  _loading.start();
}

TavikRive::~TavikRive() {
  if (_controller) _controller->dispose();
}

async::Task<void> TavikRive::_load() {
  std::shared_ptr<File> file;
  try {
    file = co_await TavikRiveFiles::load(_asset);
  } catch (const std::exception&) {
    co_return;  // reported by the cache; the placeholder stays
  }
  // The delay counts from construction, not from the end of the load: with a delay of 300 ms, a
  // load of 200 ms leaves 100 ms to wait and one of 400 ms none.
  const auto waited = _clock.now() - _createdAt;
  if (waited < _delay) co_await async::sleepFor(_delay - waited, _clock);
  if (!file) co_return;
  try {
    // Made before the placeholder is removed, so a controller that cannot be made leaves the
    // placeholder standing.
    _controller = std::shared_ptr<vector_animation::Controller>(file->makeController(_artboard, _stateMachine));
  } catch (const std::exception& error) {
    g_message("animation %s: %s", _asset.c_str(), error.what());
    co_return;
  }
  // A removed child is not freed by its container.
  if (auto* placeholder = get_child()) {
    remove();
    delete placeholder;
  }
  auto* view = Gtk::manage(new vector_animation::AnimationView(_controller));
  add(*view);
  view->show();
  // Called last, when the view is already in place, so a receiver can hide its own substitute
  // without leaving a gap.
  if (_onLoaded) _onLoaded(_controller);
}

TavikRiveLayers::TavikRiveLayers(std::string asset, std::string stateMachine, std::vector<Layer> layers,
                                 async::Duration delay, async::Clock& clock, std::string stillPicture)
    : _asset(std::move(asset)),
      _stateMachine(std::move(stateMachine)),
      _layers(std::move(layers)),
      _clock(clock),
      _stillPicture(std::move(stillPicture)),
      _delay(clock) {
  auto* empty = Gtk::manage(new Gtk::Box());
  empty->set_hexpand(true);
  empty->set_vexpand(true);
  add(*empty);
  show_all_children();
  _delay.start(delay, [this] { _becomeReady(); });
}

void TavikRiveLayers::_becomeReady() {
  _ready = true;
  if (auto* empty = get_child()) {
    remove();
    delete empty;
  }
  auto* stack = Gtk::manage(new Gtk::Overlay());
  stack->set_hexpand(true);
  stack->set_vexpand(true);
  bool first = true;
  if (!_stillPicture.empty()) {
    auto* still = Gtk::manage(new StillPicture(_stillPicture));
    _still = still;
    stack->add(*still);
    first = false;
  }
  // The players are children of this view, so they never call back into a destroyed one.
  auto hideStill = [this](const std::shared_ptr<vector_animation::Controller>&) {
    // The first player to start hides the still; those that follow find null here and change
    // nothing.
    if (!_still) return;
    _still->hide();
    _still = nullptr;
  };
  for (const auto& [artboard, color] : _layers) {
    auto* tint = Gtk::manage(new ColorTint(color));
    // The common delay is already over, so the players get none of their own. Each has an empty
    // box as placeholder, which lets the still show through until then.
    auto* player = Gtk::manage(
        new TavikRive(_asset, artboard, _stateMachine, Gtk::manage(new Gtk::Box()), hideStill, async::Duration(0), _clock));
    tint->add(*player);
    _players.push_back(player);
    // An overlay has one main child, set with add, and draws the others above it. The still takes
    // that place if there is one, otherwise the first layer does.
    if (first) {
      stack->add(*tint);
    } else {
      stack->add_overlay(*tint);
    }
    first = false;
  }
  add(*stack);
  show_all_children();
}

}  // namespace tavik
