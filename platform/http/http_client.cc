/*
 * Sends HTTP requests over libsoup and passes them through a chain of interceptors.
 * HttpClient::send asks the interceptors first, then Transport::send, which calls sendOnce for
 * every redirect hop; the transport returns answers of any status, and HttpClient turns those
 * outside 200 to 299 into failures. Within sendOnce an Exchange is shared with the signal handlers
 * and timers. Both timers and the caller's cancellation stop a request through the same
 * GCancellable, so flags in the Exchange record which timer fired and must be checked before the
 * error itself is read.
 */
#include "platform/http/http_client.h"

#include <gio/gio.h>

#include <algorithm>
#include <tuple>
#include <string>

#include "platform/async/gio_async.h"
#include "platform/async/timer.h"

namespace http {

// The default hooks change nothing: an empty optional lets the chain go on, so an interceptor
// overrides only what it needs.
async::Task<std::optional<Response>> Interceptor::onRequest(std::shared_ptr<Request>) { co_return std::nullopt; }
async::Task<void> Interceptor::onResponse(std::shared_ptr<Request>, std::shared_ptr<Response>) { co_return; }
async::Task<std::optional<Response>> Interceptor::onError(std::shared_ptr<Request>, std::shared_ptr<RequestFailure>) {
  co_return std::nullopt;
}

namespace {

async::Duration& receiveDeadline() {
  static async::Duration deadline = std::chrono::seconds(120);
  return deadline;
}

}  // namespace

async::Duration defaultReceiveTimeout() { return receiveDeadline(); }

// Zero and negative values are ignored and the former deadline stays. sendOnce reads the value
// once per hop, so requests already on their way keep theirs.
void setDefaultReceiveTimeout(async::Duration timeout) {
  if (timeout.count() > 0) receiveDeadline() = timeout;
}

namespace {

// What the signal handlers of one message share with the sending frame.
struct Exchange {
  // Owned here together with the cancellable and released by the destructor; the timers are only
  // borrowed from sendOnce's frame.
  SoupMessage* message = nullptr;
  GCancellable* cancellable = nullptr;
  bool connected = false;
  bool connectTimedOut = false;
  bool receiveTimedOut = false;
  async::Timer* connectTimer = nullptr;
  async::Timer* receiveTimer = nullptr;
  async::Duration receiveTimeout{0};

  ~Exchange() {
    if (message) {
      // The session may hold the message longer than this frame lives, so the handlers, which
      // carry `this`, must go before the reference does.
      g_signal_handlers_disconnect_by_data(message, this);
      g_object_unref(message);
    }
    if (cancellable) g_object_unref(cancellable);
  }
  // Can run twice for one message, on the finished connection and again on the written headers;
  // the second call finds the receive timer active and leaves it running.
  void markConnected() {
    connected = true;
    if (connectTimer) connectTimer->cancel();
    armReceiveTimer();
  }
  // Started once, when the connection stands: the whole answer must arrive within it, so a
  // server that sends a byte now and then cannot hold the request.
  void armReceiveTimer() {
    if (!receiveTimer || receiveTimeout.count() <= 0 || receiveTimer->isActive() || receiveTimedOut) return;
    receiveTimer->start(receiveTimeout, [this] {
      // Set before cancelling, so that the code woken by the cancellation can tell a deadline from
      // a cancelled request.
      receiveTimedOut = true;
      g_cancellable_cancel(cancellable);
    });
  }
  static void networkEvent(SoupMessage*, GSocketClientEvent event, GIOStream*, gpointer data) {
    if (event == G_SOCKET_CLIENT_COMPLETE) static_cast<Exchange*>(data)->markConnected();
  }
  // A connection reused from the pool reports no network events.
  static void wroteHeaders(SoupMessage*, gpointer data) { static_cast<Exchange*>(data)->markConnected(); }
};

// libsoup closes the body stream when its last reference goes.
void closeQuietly(GInputStream* stream) { g_object_unref(stream); }

Headers readHeaders(SoupMessageHeaders* soupHeaders) {
  Headers headers;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soupHeaders);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) headers.add(name, value);
  return headers;
}

// The transport may end a body at a closed connection as if it were whole; a body shorter than
// its announced length is a cut answer.
RequestFailure cutShort(std::size_t received, std::uint64_t announced) {
  return RequestFailure(FailureKind::Unknown,
                        "The answer ended after " + std::to_string(received) + " of " + std::to_string(announced) +
                            " bytes.",
                        "Connection closed while receiving data", InnerError::Other);
}

RequestFailure receiveTimedOut() {
  return RequestFailure(FailureKind::ReceiveTimeout, "The answer took longer than the receive deadline.",
                        "receive time-out");
}

RequestFailure brokenEncoding(const std::string& encoding) {
  return RequestFailure(FailureKind::Unknown,
                        "The " + encoding + " answer ended before its compressed stream did, or is not " + encoding + ".",
                        "Connection closed while receiving data", InnerError::Other);
}

RequestFailure tooManyRedirects(int limit) {
  return RequestFailure(FailureKind::Unknown, "More than " + std::to_string(limit) + " redirects.", "too many redirects",
                        InnerError::Other);
}

RequestFailure tooLarge(std::size_t limit) {
  return RequestFailure(FailureKind::Unknown, "The answer is larger than the limit of " + std::to_string(limit) + " bytes.",
                        "answer too large", InnerError::Other);
}

// Decodes a compressed body as it arrives. libsoup's own decoder takes a stream that breaks off
// for a whole one, so the transport decodes and insists on the end of the compressed stream.
class BodyDecoder {
 public:
  // More asks for further input, Finished means the compressed stream reached its own end, Broken
  // that it is damaged or broke off, and TooLarge that the decoded text passed the limit.
  enum class Result { More, Finished, Broken, TooLarge };

  explicit BodyDecoder(GZlibCompressorFormat format) : _format(format) { reset(); }
  ~BodyDecoder() { g_object_unref(_converter); }
  BodyDecoder(const BodyDecoder&) = delete;
  BodyDecoder& operator=(const BodyDecoder&) = delete;

  // Appends what `data` decodes to `out`; `atEnd` when the wire has no more.
  Result feed(const char* data, std::size_t size, bool atEnd, std::string& out, std::size_t limit) {
    std::size_t offset = 0;
    // Bytes that follow the end of the compressed stream are ignored.
    while (!_finished) {
      // At the end of the wire the converter runs even without input, as only it can tell whether
      // the stream was complete.
      if (offset == size && !atEnd) return Result::More;
      gsize read = 0, written = 0;
      GError* error = nullptr;
      const auto result = g_converter_convert(_converter, data + offset, size - offset, _buffer, sizeof _buffer,
                                              atEnd ? G_CONVERTER_INPUT_AT_END : G_CONVERTER_NO_FLAGS, &read, &written,
                                              &error);
      if (result == G_CONVERTER_ERROR) {
        const bool partial = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT);
        const bool invalid = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA);
        g_error_free(error);
        // Too little input is normal between two chunks, but at the end of the wire it means the
        // stream broke off.
        if (partial && !atEnd) return Result::More;
        // "deflate" is meant as a zlib stream, but some servers send it raw.
        if (invalid && _format == G_ZLIB_COMPRESSOR_FORMAT_ZLIB && !_started) {
          // Nothing has been consumed yet, so the same bytes go to the new converter. The format
          // is no longer zlib afterwards, which rules out a second switch.
          _format = G_ZLIB_COMPRESSOR_FORMAT_RAW;
          reset();
          continue;
        }
        return Result::Broken;
      }
      _started = _started || read > 0 || written > 0;
      offset += read;
      out.append(_buffer, written);
      // Checked after every buffer, so a small body that expands enormously is stopped at most 64
      // KiB past the limit.
      if (out.size() > limit) return Result::TooLarge;
      // Without an error, no progress in either direction would loop forever; it counts as waiting
      // for input, or as broken at the end.
      if (result == G_CONVERTER_FINISHED) _finished = true;
      else if (read == 0 && written == 0) return atEnd ? Result::Broken : Result::More;
    }
    return Result::Finished;
  }

 private:
  void reset() {
    if (_converter) g_object_unref(_converter);
    _converter = G_CONVERTER(g_zlib_decompressor_new(_format));
  }

  GZlibCompressorFormat _format;
  GConverter* _converter = nullptr;
  // Whether the converter has made any progress; from then on a change of format would lose data.
  bool _started = false;
  bool _finished = false;
  char _buffer[64 * 1024];
};

// `encoding` receives the lowercased name even when there is no decoder for it. A body in another
// coding, say "br", is handed on as it came, with its header.
std::optional<GZlibCompressorFormat> decoderFormatOf(const Headers& headers, std::string& encoding) {
  const auto value = headers.get("content-encoding");
  if (!value) return std::nullopt;
  g_autofree char* lowered = g_ascii_strdown(value->c_str(), -1);
  encoding = g_strstrip(lowered);
  if (encoding == "gzip" || encoding == "x-gzip") return G_ZLIB_COMPRESSOR_FORMAT_GZIP;
  if (encoding == "deflate") return G_ZLIB_COMPRESSOR_FORMAT_ZLIB;
  return std::nullopt;
}

// Two addresses have the same origin when scheme, host and port agree. Case is levelled and a
// missing port replaced by the scheme's own, so https without a port equals https with 443. The
// result always holds a value.
std::optional<std::tuple<std::string, std::string, int>> originOf(GUri* uri) {
  auto lowered = [](const char* text) {
    g_autofree char* down = text ? g_ascii_strdown(text, -1) : nullptr;
    return down ? std::string(down) : std::string();
  };
  const std::string scheme = lowered(g_uri_get_scheme(uri));
  int port = g_uri_get_port(uri);
  if (port < 0) port = scheme == "https" ? 443 : scheme == "http" ? 80 : -1;
  return std::make_tuple(scheme, lowered(g_uri_get_host(uri)), port);
}

// The request for the next hop of a redirect answer; none when the answer is no redirect.
std::shared_ptr<Request> redirectHop(const Request& request, const Response& response) {
  const int status = response.status;
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return nullptr;
  const auto location = response.headers.get("location");
  if (!location) return nullptr;
  GUri* base = g_uri_parse(request.url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!base) return nullptr;
  // Resolves a relative location against the address just requested, not the first one of the
  // chain.
  GUri* target = g_uri_parse_relative(base, location->c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!target) {
    g_uri_unref(base);
    return nullptr;
  }
  const auto from = originOf(base);
  const auto to = originOf(target);
  g_autofree char* url = g_uri_to_string(target);
  g_uri_unref(base);
  g_uri_unref(target);
  const std::string scheme = std::get<0>(*to);
  // A redirect to any other scheme is not followed; the caller gets the redirect answer itself.
  if (scheme != "http" && scheme != "https") return nullptr;

  // A copy, so the hop keeps the cancellation, limits and time-out while the request it came from
  // stays unchanged.
  auto hop = std::make_shared<Request>(request);
  hop->url = url;
  // As browsers do: a 303 always becomes a GET, and so does a POST answered by 301 or 302.
  if (status == 303 ? request.method != "HEAD" : (status == 301 || status == 302) && request.method == "POST") {
    // The body goes together with everything that describes it. 307 and 308 never get here and
    // repeat the method and body.
    hop->method = "GET";
    hop->body.reset();
    hop->bodyContentType.clear();
    hop->headers.remove("content-type");
    hop->headers.remove("content-length");
  }
  // A request with its own hook decides about its headers there. Otherwise the credentials are
  // dropped as soon as scheme, host or port changes, even from http to https on one host.
  if (request.onRedirect) request.onRedirect(*hop);
  else if (from != to) hop->headers.remove("authorization");
  return hop;
}

}  // namespace

// "timeout" 0 turns off libsoup's own socket time-out, leaving the deadlines to the timers in
// sendOnce. The transport must outlive its running sends, which read its members after each wait.
Transport::Transport(TransportOptions options, async::Clock& clock)
    // The start of a signed-in session sends some twenty requests side by side; libsoup's
    // default of two connections per host would queue them.
    : _options(options),
      _clock(clock),
      _session(soup_session_new_with_options("timeout", 0u, "idle-timeout", 60u, "max-conns", 64, "max-conns-per-host", 24,
                                             nullptr)) {
  // With libsoup's decoder gone the body arrives as it was on the wire, which both BodyDecoder and
  // the comparison with the announced length rely on.
  soup_session_remove_feature_by_type(_session, SOUP_TYPE_CONTENT_DECODER);
}

Transport::~Transport() {
  soup_session_abort(_session);
  g_object_unref(_session);
}

async::Task<Response> Transport::send(std::shared_ptr<Request> request) {
  for (int hops = 0;; ++hops) {
    Response response = co_await sendOnce(request);
    auto hop = redirectHop(*request, response);
    if (!hop) co_return response;
    // With a limit of 2, two redirects are followed and a third one throws, after three requests.
    if (hops == _options.maxRedirects) throw tooManyRedirects(_options.maxRedirects);
    // Only the local pointer changes, so the caller's request keeps its first address. Every hop
    // starts with fresh timers.
    request = std::move(hop);
  }
}

// Sends one message and reads its whole answer, whatever the status. The order of the locals
// matters: they are destroyed in reverse, so the cancel callback and the timers go before the
// Exchange they point into.
async::Task<Response> Transport::sendOnce(std::shared_ptr<Request> request) {
  Exchange exchange;
  exchange.message = soup_message_new(request->method.c_str(), request->url.c_str());
  if (!exchange.message)
    throw RequestFailure(FailureKind::Unknown, "Invalid URL: " + request->url, "invalid URL", InnerError::Other);
  // Redirects are left to redirectHop, which adapts the method, body and headers.
  soup_message_add_flags(exchange.message, SOUP_MESSAGE_NO_REDIRECT);
  exchange.cancellable = g_cancellable_new();
  SoupMessageHeaders* out = soup_message_get_request_headers(exchange.message);
  for (const auto& [name, value] : request->headers.fields()) soup_message_headers_append(out, name.c_str(), value.c_str());
  // Offers just the codings BodyDecoder can read. A caller that sets the header itself may get a
  // body that stays encoded.
  if (!request->headers.has("accept-encoding")) soup_message_headers_replace(out, "Accept-Encoding", "gzip, deflate");
  if (request->body) {
    std::string type = request->bodyContentType;
    // The explicit type wins, then the request's header, then the general binary type.
    if (type.empty()) type = request->headers.get("content-type").value_or("application/octet-stream");
    GBytes* bytes = g_bytes_new(request->body->data(), request->body->size());
    soup_message_set_request_body_from_bytes(exchange.message, type.c_str(), bytes);
    g_bytes_unref(bytes);
  }

  async::Timer connectTimer(_clock);
  exchange.connectTimer = &connectTimer;
  g_signal_connect(exchange.message, "network-event", G_CALLBACK(&Exchange::networkEvent), &exchange);
  g_signal_connect(exchange.message, "wrote-headers", G_CALLBACK(&Exchange::wroteHeaders), &exchange);
  async::Timer receiveTimer(_clock);
  exchange.receiveTimer = &receiveTimer;
  exchange.receiveTimeout = request->receiveTimeout.count() > 0 ? async::Duration(request->receiveTimeout)
                                                                : defaultReceiveTimeout();
  std::shared_ptr<Cancellation> cancellation = request->cancellation;
  // Checked before registering, so a request cancelled earlier never reaches the network.
  if (cancellation && cancellation->cancelled())
    throw RequestFailure(FailureKind::Cancelled, "The request was cancelled.", "cancelled");
  GCancellable* ownCancellable = exchange.cancellable;
  // The callback holds a bare pointer, which is valid because Unregister removes the callback
  // before the Exchange drops its reference.
  const Cancellation::Id cancelId = cancellation
                                        ? cancellation->onCancel([ownCancellable] { g_cancellable_cancel(ownCancellable); })
                                        : 0;
  struct Unregister {
    std::shared_ptr<Cancellation> cancellation;
    Cancellation::Id id;
    ~Unregister() {
      if (cancellation) cancellation->remove(id);
    }
  } unregister{cancellation, cancelId};
  Exchange* shared = &exchange;
  // Runs from here until the connection stands, so time spent waiting for a free connection counts
  // as well.
  connectTimer.start(_options.connectTimeout, [shared] {
    shared->connectTimedOut = true;
    g_cancellable_cancel(shared->cancellable);
  });

  SoupSession* session = _session;
  auto sent = co_await async::gio(
      [session, &exchange](GAsyncReadyCallback callback, gpointer data) {
        soup_session_send_async(session, exchange.message, G_PRIORITY_DEFAULT, exchange.cancellable, callback, data);
      },
      exchange.cancellable);
  GError* error = nullptr;
  // Returns once the headers are in; the body is still to be read from the stream.
  GInputStream* stream = soup_session_send_finish(session, sent.get(), &error);
  // The answer or the error is here, so a late connect time-out must not cancel the reading of the
  // body.
  connectTimer.cancel();
  if (!stream) {
    // GIO reports a plain cancellation here, so without the flag a missed deadline would look like
    // a cancelled request.
    if (exchange.receiveTimedOut) {
      g_clear_error(&error);
      throw receiveTimedOut();
    }
    RequestFailure failure = failureFromError(error, exchange.connected, exchange.connectTimedOut);
    g_clear_error(&error);
    throw failure;
  }

  Response response;
  response.status = static_cast<int>(soup_message_get_status(exchange.message));
  const char* reason = soup_message_get_reason_phrase(exchange.message);
  response.reason = reason ? reason : "";
  SoupMessageHeaders* in = soup_message_get_response_headers(exchange.message);
  response.headers = readHeaders(in);

  // Zero in the request means the transport's own limit.
  const std::size_t limit = request->maxBodyBytes ? request->maxBodyBytes : _options.maxBodyBytes;
  const bool lengthAnnounced = soup_message_headers_get_encoding(in) == SOUP_ENCODING_CONTENT_LENGTH;
  const auto announced = static_cast<std::uint64_t>(soup_message_headers_get_content_length(in));
  // Refused before any of the body is read. For a compressed body this compares the compressed
  // size; feed checks the decoded one.
  if (lengthAnnounced && announced > limit) {
    closeQuietly(stream);
    throw tooLarge(limit);
  }
  // A HEAD answer and a 304 announce the length of a body they never carry.
  const bool bodyless = request->method == "HEAD" || response.status == 304 || response.status == 204 ||
                        (response.status >= 100 && response.status < 200);
  std::string encoding;
  // A HEAD answer may name a coding without carrying a body. A decoder would take the empty stream
  // for one that broke off.
  const auto format = bodyless ? std::nullopt : decoderFormatOf(response.headers, encoding);
  std::unique_ptr<BodyDecoder> decoder = format ? std::make_unique<BodyDecoder>(*format) : nullptr;
  // An announced length is reserved at once (with room for a parser's padding after the end), so
  // a large body grows without being copied on the way.
  if (lengthAnnounced && !bodyless && !decoder) response.body.reserve(static_cast<std::size_t>(announced) + 64);
  std::uint64_t onWire = 0;
  constexpr gsize kChunk = 64 * 1024;
  // Each round reads one chunk; an empty chunk marks the end of the body and is still fed to the
  // decoder, so that it can check its own end.
  for (;;) {
    auto read = co_await async::gio(
        [stream, &exchange](GAsyncReadyCallback callback, gpointer data) {
          g_input_stream_read_bytes_async(stream, kChunk, G_PRIORITY_DEFAULT, exchange.cancellable, callback, data);
        },
        exchange.cancellable);
    GBytes* chunk = g_input_stream_read_bytes_finish(stream, read.get(), &error);
    if (!chunk) {
      if (exchange.receiveTimedOut) {
        g_clear_error(&error);
        closeQuietly(stream);
        throw receiveTimedOut();
      }
      // The connection stood by then, so a GIO time-out here is a receive time-out and never a
      // connection one.
      RequestFailure failure = failureFromError(error, true, false);
      g_clear_error(&error);
      closeQuietly(stream);
      throw failure;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
    onWire += size;
    auto decoded = BodyDecoder::Result::More;
    if (decoder) {
      decoded = decoder->feed(bytes, size, size == 0, response.body, limit);
    } else if (response.body.size() + size > limit) {
      decoded = BodyDecoder::Result::TooLarge;
    } else {
      response.body.append(bytes, size);
    }
    // `bytes` points into the chunk, so it may be released only after the data has been decoded or
    // copied.
    g_bytes_unref(chunk);
    if (decoded == BodyDecoder::Result::TooLarge) {
      closeQuietly(stream);
      throw tooLarge(limit);
    }
    if (size == 0) {
      // The wire has ended, so anything but Finished means that part of the compressed stream is
      // missing.
      if (decoded == BodyDecoder::Result::Broken || (decoder && decoded != BodyDecoder::Result::Finished)) {
        closeQuietly(stream);
        throw brokenEncoding(encoding);
      }
      break;
    }
    // Damage found midway ends the reading at once instead of waiting for the rest.
    if (decoded == BodyDecoder::Result::Broken) {
      closeQuietly(stream);
      throw brokenEncoding(encoding);
    }
  }
  receiveTimer.cancel();
  closeQuietly(stream);
  // The announced length counts the bytes on the wire, before any decoding.
  if (lengthAnnounced && !bodyless && onWire < announced) {
    // With 800 bytes announced and 500 received, this throws even if the compressed stream itself
    // was complete.
    throw cutShort(static_cast<std::size_t>(onWire), announced);
  }
  if (decoder) {
    // The body now stands decoded; its wire length and coding no longer describe it.
    response.headers.remove("content-encoding");
    response.headers.remove("content-length");
  }
  co_return response;
}

HttpClient::HttpClient(std::shared_ptr<Transport> transport) : _transport(std::move(transport)) {}

// The order of adding is the order of calling for all three hooks; answers do not run through the
// chain backwards.
void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor) {
  _interceptors.push_back(std::move(interceptor));
}

void HttpClient::insertInterceptorAfter(const Interceptor* anchor, std::shared_ptr<Interceptor> interceptor) {
  auto found = std::find_if(_interceptors.begin(), _interceptors.end(),
                            [&](const auto& each) { return each.get() == anchor; });
  // An anchor that is not in the list puts the new interceptor at the end. The anchor is only
  // compared, never dereferenced.
  if (found == _interceptors.end()) {
    _interceptors.push_back(std::move(interceptor));
    return;
  }
  _interceptors.insert(found + 1, std::move(interceptor));
}

async::Task<Response> HttpClient::send(std::shared_ptr<Request> request) {
  // A snapshot: a list changed while this request runs does not change its chain.
  const auto chain = _interceptors;
  for (const auto& interceptor : chain) {
    auto answered = co_await interceptor->onRequest(request);
    // An answer given here skips the network, the remaining interceptors and all onResponse hooks.
    // A failure thrown by onRequest leaves send directly, without any onError.
    if (answered) co_return std::move(*answered);
  }

  std::shared_ptr<RequestFailure> failure;
  std::shared_ptr<Response> response;
  try {
    response = std::make_shared<Response>(co_await _transport->send(request));
    // A 304 is a failure too, as is a redirect the transport did not follow; both reach onError
    // with their answer attached.
    if (response->status < 200 || response->status > 299)
      failure = std::make_shared<RequestFailure>(RequestFailure::badResponse(*response));
  } catch (const RequestFailure& transportFailure) {
    // Only stored here, because C++ forbids co_await inside a catch block and the onError hooks
    // have to be awaited. Exceptions of other types pass through to the caller.
    failure = std::make_shared<RequestFailure>(transportFailure);
  }

  if (!failure) {
    for (const auto& interceptor : chain) co_await interceptor->onResponse(request, response);
    co_return std::move(*response);
  }
  // Set before the hooks run, so that they can read the request from the failure.
  failure->setRequest(request);
  for (const auto& interceptor : chain) {
    std::optional<Response> answered;
    std::shared_ptr<RequestFailure> replaced;
    try {
      answered = co_await interceptor->onError(request, failure);
    } catch (const RequestFailure& other) {
      // A hook that throws replaces the failure; the interceptors after it see the new one, and
      // the last one standing is thrown.
      replaced = std::make_shared<RequestFailure>(other);
    }
    // The first hook to supply an answer settles the request: later onError hooks and all
    // onResponse hooks are skipped.
    if (answered) co_return std::move(*answered);
    if (replaced) {
      failure = replaced;
      // A failure from another request that a hook made keeps the request it already names.
      if (!failure->request()) failure->setRequest(request);
    }
  }
  throw *failure;
}

}  // namespace http
