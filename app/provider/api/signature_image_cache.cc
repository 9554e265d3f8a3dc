/*
 * Collects the signature URLs of a logbook and keeps their bytes in the offline store. prefetch
 * and load both go through _download, which fetches and saves, but they treat errors differently:
 * prefetch decides whether to go on with the next URL, while load turns an ordinary failure into
 * an empty result.
 */
#include "provider/api/signature_image_cache.h"

#include <glib.h>

#include <set>
#include <stdexcept>

#include "platform/http/failure.h"
#include "platform/http/http_client.h"
#include "utils/network/image_cache_manager.h"
#include "ui/log/logger.h"

namespace provider {

using offline::OfflineStore;

namespace {

// Through the shared image file cache: its plain client carries no credentials to picture hosts.
async::Task<std::string> fetchThroughImageCache(std::string url) {
  co_return co_await network::ImageCacheManager::instance().getBytes(std::move(url));
}

}  // namespace

std::vector<std::string> signatureImageUrls(const models::V2Logbook& logbook) {
  std::vector<std::string> urls;
  std::set<std::string> seen;
  auto add = [&](const std::shared_ptr<models::V2Image>& image) {
    // The set decides whether a URL is new and the vector keeps the order, so A, B, A gives A, B.
    if (image && !image->url.empty() && seen.insert(image->url).second) urls.push_back(image->url);
  };
  add(logbook.applicantSignature);
  add(logbook.parentSignature);
  for (const auto& entry : logbook.entries) {
    add(entry->signatureStudent);
    add(entry->signatureCompanion);
  }
  for (const auto& companion : logbook.companions) add(companion->signatureApplication);
  return urls;
}

SignatureImageCache& SignatureImageCache::instance() {
  static auto* cache = new SignatureImageCache();  // lives as long as the program
  return *cache;
}

SignatureImageCache::SignatureImageCache() : fetch(fetchThroughImageCache) {}

async::Task<void> SignatureImageCache::prefetch(std::vector<std::string> urls, std::function<void()> check) {
  if (!OfflineStore::isAvailable()) co_return;
  // Read once before the loop and not updated by later downloads, so the list should name each URL
  // once, as signatureImageUrls makes it.
  const auto stored = co_await OfflineStore::instance().signatureImageUrls();
  for (const auto& url : urls) {
    if (url.empty() || stored.count(url)) continue;
    // Stands outside the try block, because the handlers below would otherwise log its exception
    // and hide it from the caller.
    if (check) check();
    try {
      co_await _download(url);
    } catch (const http::RequestFailure& failure) {
      // An error status concerns this URL alone, so the loop goes on. Of five URLs, a refused
      // second one still leaves three to try, whereas a lost connection there ends the prefetch.
      if (failure.kind() != http::FailureKind::BadResponse) {
        ui::Logger().debug(std::string("SignatureImageCache: prefetch stopped: ") + failure.what());
        co_return;
      }
      ui::Logger().debug("SignatureImageCache: " + url + " failed: " + failure.what());
    } catch (const std::exception& error) {
      ui::Logger().debug(std::string("SignatureImageCache: prefetch stopped: ") + error.what());
      co_return;
    }
  }
}

async::Task<std::optional<SignatureImageCache::Bytes>> SignatureImageCache::load(std::string url) {
  if (url.empty() || !OfflineStore::isAvailable()) co_return std::nullopt;
  std::optional<Bytes> bytes;
  try {
    bytes = co_await OfflineStore::instance().signatureImage(url);
  } catch (const std::exception& error) {
    // A failed read leaves bytes empty, so it is handled like a miss and the download is tried.
    ui::Logger().debug(std::string("SignatureImageCache: read failed: ") + error.what());
  }
  if (bytes) co_return bytes;
  try {
    co_return co_await _download(url);
  } catch (const std::exception& error) {
    ui::Logger().debug("SignatureImageCache: download of " + url + " failed: " + error.what());
  }
  co_return std::nullopt;
}

async::Task<SignatureImageCache::Bytes> SignatureImageCache::_download(std::string url) {
  const std::string file = co_await fetch(url);
  Bytes bytes(file.begin(), file.end());
  // Saved before the bytes are returned, so a caller that receives them knows the save went
  // through; a save that throws fails the whole download.
  co_await OfflineStore::instance().saveSignatureImage(url, bytes);
  co_return bytes;
}

}  // namespace provider
