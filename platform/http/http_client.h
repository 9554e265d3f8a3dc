// An HTTP client over a libsoup session with an ordered chain of interceptors.
//
// A request runs the request hooks of the interceptors in list order; a hook may answer the
// request itself (the rest of the chain and the network are skipped) or throw to fail it. The
// transport then sends it; a status outside 200 to 299 fails it as a bad response carrying the
// answer. Answers run the response hooks in list order; failures run the error hooks in list
// order, and the first hook that returns an answer ends the request with it. Everything runs on
// the main context.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/http/failure.h"
#include "platform/http/http_types.h"

namespace http {

class Interceptor {
 public:
  virtual ~Interceptor() = default;
  virtual async::Task<std::optional<Response>> onRequest(std::shared_ptr<Request> request);
  virtual async::Task<void> onResponse(std::shared_ptr<Request> request, std::shared_ptr<Response> response);
  // Returns an answer to end the request with it; throwing a RequestFailure hands that failure
  // to the hooks after this one instead.
  virtual async::Task<std::optional<Response>> onError(std::shared_ptr<Request> request,
                                                       std::shared_ptr<RequestFailure> failure);
};

struct TransportOptions {
  // Only connecting (with the TLS handshake) is timed; an answer may take as long as it takes.
  async::Duration connectTimeout = std::chrono::seconds(15);
  // Answers larger than this fail instead of growing memory, unless a request sets its own.
  // Compressed answers are counted as decoded.
  std::size_t maxBodyBytes = std::size_t(64) << 20;
  // Redirects followed for one request before it fails.
  int maxRedirects = 10;
};

// The deadline for the whole answer of every request that sets none of its own, whichever client
// sends it, so that no request of the process can wait for ever on a server that accepted and
// never answers. 120 s until the program sets its own; a zero or negative value is ignored.
// Main thread only.
async::Duration defaultReceiveTimeout();
void setDefaultReceiveTimeout(async::Duration timeout);

// Sends requests through one SoupSession with libsoup's default certificate validation.
// Redirects (301, 302, 303, 307, 308 to http or https) are followed here rather than by libsoup,
// so that every hop passes the request's `onRedirect` check before it is sent. Compressed answers
// (gzip, deflate) are decoded here too: one that ends before its compressed stream does, or an
// answer shorter on the wire than its Content-Length, fails instead of passing as whole.
class Transport {
 public:
  explicit Transport(TransportOptions options = {}, async::Clock& clock = async::defaultClock());
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;
  virtual ~Transport();

  // Fails with RequestFailure for transport errors; any status is returned as an answer.
  virtual async::Task<Response> send(std::shared_ptr<Request> request);
  SoupSession* session() const { return _session; }
  const TransportOptions& options() const { return _options; }

 private:
  async::Task<Response> sendOnce(std::shared_ptr<Request> request);

  TransportOptions _options;
  async::Clock& _clock;
  SoupSession* _session;
};

class HttpClient {
 public:
  explicit HttpClient(std::shared_ptr<Transport> transport);

  void addInterceptor(std::shared_ptr<Interceptor> interceptor);
  // Inserts directly after `anchor`, or at the end when the anchor is not in the list.
  void insertInterceptorAfter(const Interceptor* anchor, std::shared_ptr<Interceptor> interceptor);
  const std::vector<std::shared_ptr<Interceptor>>& interceptors() const { return _interceptors; }
  Transport& transport() const { return *_transport; }

  // Fails with RequestFailure, or with what a request hook threw.
  async::Task<Response> send(std::shared_ptr<Request> request);

 private:
  std::shared_ptr<Transport> _transport;
  std::vector<std::shared_ptr<Interceptor>> _interceptors;
};

}  // namespace http
