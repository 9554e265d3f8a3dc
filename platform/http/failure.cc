/*
 * Builds request failures and sorts transport errors into their kinds. In failureFromError the
 * order of the tests matters: a request stopped by the connect timer also reports a cancellation,
 * and an error before the connection stands counts as a connection failure only once cancellation,
 * TLS and time-out are ruled out.
 */
#include "platform/http/failure.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

namespace http {

std::string_view failureKindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::ConnectionTimeout: return "connectionTimeout";
    case FailureKind::SendTimeout: return "sendTimeout";
    case FailureKind::ReceiveTimeout: return "receiveTimeout";
    case FailureKind::BadCertificate: return "badCertificate";
    case FailureKind::BadResponse: return "badResponse";
    case FailureKind::Cancelled: return "cancel";
    case FailureKind::ConnectionError: return "connectionError";
    case FailureKind::Unknown: return "unknown";
  }
  return "unknown";
}

// The base class is built first and copies its text before the members move the strings away.
// what() falls back to the inner text when there is no message.
RequestFailure::RequestFailure(FailureKind kind, std::string message, std::string innerText, InnerError inner,
                               std::optional<Response> response)
    : std::runtime_error(message.empty() ? innerText : message),
      _kind(kind),
      _message(std::move(message)),
      _innerText(std::move(innerText)),
      _inner(inner),
      _response(std::move(response)) {}

// Empty for failures that never got an answer, such as time-outs.
std::optional<int> RequestFailure::status() const {
  if (!_response) return std::nullopt;
  return _response->status;
}

RequestFailure RequestFailure::badResponse(Response response) {
  std::string message = "The request failed with status code " + std::to_string(response.status) + ".";
  return RequestFailure(FailureKind::BadResponse, std::move(message), {}, InnerError::None, std::move(response));
}

RequestFailure failureFromError(const GError* error, bool connected, bool connectTimedOut) {
  const std::string text = error && error->message ? error->message : "";
  // Must come before the cancellation test, since the timer ends the request through its
  // cancellable.
  if (connectTimedOut) {
    return RequestFailure(FailureKind::ConnectionTimeout, "The connection took longer than the connect time-out.", text);
  }
  if (!error) return RequestFailure(FailureKind::Unknown, {}, "unknown transport error", InnerError::Other);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    return RequestFailure(FailureKind::Cancelled, "The request was cancelled.", text);
  }
  if (error->domain == G_TLS_ERROR) {
    // Kind unknown with a text naming TLS: the request executor moves on to the next address.
    return RequestFailure(FailureKind::Unknown, {}, "TLS handshake failed: " + text, InnerError::Tls);
  }
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    // The same GIO error means a slow answer once connected and a slow connection before that.
    return RequestFailure(connected ? FailureKind::ReceiveTimeout : FailureKind::ConnectionTimeout,
                          "The connection timed out.", text);
  }
  // Past this test only errors on a standing connection remain.
  if (error->domain == G_RESOLVER_ERROR || !connected) {
    return RequestFailure(FailureKind::ConnectionError, "The connection errored: " + text, "SocketException: " + text,
                          InnerError::Socket);
  }
  // Lost mid-answer (reset, closed, cut short) or an answer libsoup could not read.
  return RequestFailure(FailureKind::Unknown, {}, text, InnerError::Other);
}

}  // namespace http
