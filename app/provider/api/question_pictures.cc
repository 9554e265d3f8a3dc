/*
 * Offers two picture loaders that differ in where the bytes come from: a direct GET through a
 * shared transport, or the image cache manager. Both decode the bytes and throw if no picture
 * results, so a caller that gets a result never gets null.
 */
#include "provider/api/question_pictures.h"

#include <memory>
#include <stdexcept>

#include "platform/http/http_client.h"
#include "ui/image/image_codec.h"
#include "utils/network/image_cache_manager.h"

#include <glib.h>

namespace provider {

namespace {
async::Task<Glib::RefPtr<Gdk::Pixbuf>> loadPicture(std::shared_ptr<http::Transport> transport, std::string address) {
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0)
    throw std::runtime_error("not a picture address");
  auto request = std::make_shared<http::Request>();
  request->url = std::move(address);
  // 32 shifted left by 20 is 33,554,432 bytes, or 32 MiB.
  request->maxBodyBytes = std::size_t(32) << 20;
  http::Response response = co_await transport->send(request);
  if (response.status < 200 || response.status >= 300)
    throw std::runtime_error("picture answered " + std::to_string(response.status));
  ui::Bytes bytes(response.body.begin(), response.body.end());
  auto picture = co_await ui::decodeImageFromData(std::move(bytes));
  if (!picture) throw std::runtime_error("picture does not decode");
  co_return picture;
}
async::Task<Glib::RefPtr<Gdk::Pixbuf>> loadCachedPicture(std::string address) {
  const std::string stored = co_await network::ImageCacheManager::instance().getBytes(std::move(address));
  ui::Bytes bytes(stored.begin(), stored.end());
  auto picture = co_await ui::decodeImageFromData(std::move(bytes));
  if (!picture) throw std::runtime_error("picture does not decode");
  co_return picture;
}
}  // namespace

PictureLoader cachedPictureSource() { return loadCachedPicture; }

PictureLoader questionPictureSource() {
  auto transport = std::make_shared<http::Transport>();
  // The loader and its copies keep the one transport alive, and each running download holds its
  // own reference.
  return [transport](std::string address) { return loadPicture(transport, std::move(address)); };
}

}  // namespace provider
