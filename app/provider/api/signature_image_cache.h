// The bytes of every signature image of the cached logbook, kept in the offline database so that
// the logbook shows its signatures without a connection. The synchronisation run fills it, the
// logbook merge prunes it, and the signature views read it, downloading on a miss.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/models/communication.h"
#include "models/models/logbook.h"
#include "platform/async/task.h"
#include "utils/offline/offline_store.h"

namespace provider {

// The URLs of the logbook's signature images, each once, in this order: the applicant's and the
// parent's signature, each entry's student and companion signature, each companion's
// application signature. Offline placeholders (empty URL) are left out.
std::vector<std::string> signatureImageUrls(const models::V2Logbook& logbook);

class SignatureImageCache {
 public:
  using Bytes = offlinedb::Bytes;
  // The bytes of a URL from the image file cache, downloaded when they are not there. An error status
  // fails with http::RequestFailure of kind BadResponse; anything else (no connection) with
  // another failure.
  using Fetch = std::function<async::Task<std::string>(std::string url)>;

  static SignatureImageCache& instance();
  SignatureImageCache();

  // Stores every URL not stored yet. `check` runs before each download and ends the prefetch by
  // throwing (a stopped synchronisation run); that error reaches the caller. A URL the server
  // refuses is skipped until the next run; any other failure ends the prefetch quietly.
  async::Task<void> prefetch(std::vector<std::string> urls, std::function<void()> check);
  // The stored bytes of a URL, else downloaded and stored; none when that fails, for the empty
  // URL and while the offline store is not available.
  async::Task<std::optional<Bytes>> load(std::string url);

  Fetch fetch;

 private:
  async::Task<Bytes> _download(std::string url);
};

}  // namespace provider
