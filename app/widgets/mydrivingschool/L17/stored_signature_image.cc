/*
 * Shows a signature from the store if its bytes can be loaded and decoded, and otherwise falls
 * back to a network image of the same URL. setUrl starts a load and raises a generation counter;
 * `_load` compares it after each wait, so a late result for an earlier URL is dropped. Fitted then
 * sizes and draws the decoded picture, shrinking it to fit but never enlarging it.
 */
#include "widgets/mydrivingschool/L17/stored_signature_image.h"

#include <gdkmm/general.h>

#include <algorithm>

#include "provider/api/signature_image_cache.h"
#include "ui/image/image_codec.h"
#include "ui/log/logger.h"
#include "ui/widgets/simple_network_image.h"

namespace mydrivingschool {

namespace {

// A signature is drawn on a pad a few hundred pixels high; nothing shown needs more.
constexpr int kLongestDecodedEdge = 2048;

async::Task<std::optional<std::string>> loadFromSignatureStore(std::string url) {
  auto bytes = co_await provider::SignatureImageCache::instance().load(std::move(url));
  if (!bytes) co_return std::nullopt;
  co_return std::string(bytes->begin(), bytes->end());
}

}  // namespace

StoredSignatureImage::StoredSignatureImage(std::string url, StoredSignatureImageOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _options(std::move(options)) {
  // The loader has to be in place before `setUrl` below, which can start loading straight away.
  if (!_options.load) _options.load = loadFromSignatureStore;
  // Keeps a parent's `show_all`, such as the card's, from revealing the picture before `_load`
  // shows it.
  _stored.set_no_show_all(true);
  pack_start(_stored, false, false);
  setUrl(std::move(url));
}

void StoredSignatureImage::setUrl(std::string url) {
  // The same URL isn't loaded twice. The generation test lets the constructor's call through even
  // if its URL equals the initial `_url`, so that an empty one still gets settled.
  if (url == _url && _generation > 0) return;
  _url = std::move(url);
  ++_generation;
  _settled = false;
  if (_url.empty()) {
    _settled = true;
    return;
  }
  async::spawn(_load(_url, _liveness.guard()));
}

async::Task<void> StoredSignatureImage::_load(std::string url, async::LivenessGuard alive) {
  const unsigned generation = _generation;
  auto load = _options.load;
  auto bytes = co_await load(url);
  // If the URL changes from generation 1 to 2 during the load, the first result finds 1 != 2 and
  // stops. `alive` is tested first because `_generation` is a member.
  if (!alive || generation != _generation) co_return;
  if (!bytes) {
    _showNetworkPicture();
    co_return;
  }
  ui::Bytes data(bytes->begin(), bytes->end());
  auto decoding = ui::decodeImageFromData(std::move(data), kLongestDecodedEdge);
  auto picture = co_await std::move(decoding);
  // Decoding is a second wait, so both tests are needed again.
  if (!alive || generation != _generation) co_return;
  if (!picture) {
    ui::Logger().debug("StoredSignatureImage: stored picture not readable, showing the network picture");
    _showNetworkPicture();
    co_return;
  }
  if (_network) _network->hide();
  _stored.setPicture(picture, _options.height);
  _stored.show();
  _showing = Showing::storedPicture;
  _settled = true;
}

void StoredSignatureImage::_showNetworkPicture() {
  _stored.hide();
  // The network image is built for one URL, so one left from an earlier load is taken out first.
  if (_network) {
    remove(*_network);
    delete _network;
  }
  ui::SimpleNetworkImageOptions network;
  network.fit = ui::ImageFit::contain;
  network.height = _options.height;
  _network = Gtk::manage(new ui::SimpleNetworkImage(_url, network));
  pack_start(*_network, false, false);
  _network->show();
  _showing = Showing::networkPicture;
  _settled = true;
}

void StoredSignatureImage::Fitted::setPicture(Glib::RefPtr<Gdk::Pixbuf> picture, int height) {
  _picture = std::move(picture);
  _height = height;
  queue_resize();
}

void StoredSignatureImage::Fitted::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  natural = 0;
  if (!_picture || _picture->get_height() <= 0) return;
  // The picture's own height is the limit: 300x100 in a height of 120 asks for a width of 300,
  // while 600x240 is halved and asks for 300 too. The lower bound of 1 catches very narrow
  // pictures whose width would round down to 0.
  const int height = std::min(_height, _picture->get_height());
  natural = std::max(1, _picture->get_width() * height / _picture->get_height());
}

void StoredSignatureImage::Fitted::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // The full height is requested even for a lower picture; `on_draw` centres it in the space.
  minimum = natural = _picture ? _height : 0;
}

bool StoredSignatureImage::Fitted::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!_picture) return true;
  const double width = get_allocated_width(), height = get_allocated_height();
  // The 1.0 prevents enlarging. A 600x240 picture in 200x120 gets min(1/3, 1/2, 1) = 1/3, is drawn
  // as 200x80 and starts at y = 20.
  const double scale = std::min(
      {width / _picture->get_width(), height / _picture->get_height(), 1.0});  // fitted inside, aspect kept
  const double x = (width - _picture->get_width() * scale) / 2, y = (height - _picture->get_height() * scale) / 2;
  // Moved before scaling, because the offsets are in widget pixels and would otherwise shrink with
  // the picture.
  cr->translate(x, y);
  cr->scale(scale, scale);
  Gdk::Cairo::set_source_pixbuf(cr, _picture, 0, 0);
  cr->paint();
  return true;
}

}  // namespace mydrivingschool
