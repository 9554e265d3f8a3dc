// The one failure type of HTTP requests and the mapping of transport errors onto its kinds.
#pragma once

#include <glib.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/http/http_types.h"

namespace http {

enum class FailureKind {
  ConnectionTimeout,
  SendTimeout,
  ReceiveTimeout,
  BadCertificate,
  BadResponse,
  Cancelled,
  ConnectionError,
  Unknown,
};

// "connectionTimeout", "badResponse", ...: the names used in log lines.
std::string_view failureKindName(FailureKind kind);

// What caused a transport failure, for those who tell "no internet" from "server unreachable".
enum class InnerError {
  None,
  Socket,  // resolving or connecting failed at the socket level
  Tls,     // the TLS handshake or the peer's certificate failed
  Other,
};

class RequestFailure : public std::runtime_error {
 public:
  RequestFailure(FailureKind kind, std::string message, std::string innerText = {}, InnerError inner = InnerError::None,
                 std::optional<Response> response = std::nullopt);

  FailureKind kind() const { return _kind; }
  const std::string& message() const { return _message; }
  // The text of the underlying transport error; empty when there is none.
  const std::string& innerText() const { return _innerText; }
  InnerError inner() const { return _inner; }
  const std::optional<Response>& response() const { return _response; }
  std::optional<int> status() const;
  // The request that failed, as the interceptors left it; none for failures made elsewhere.
  const std::shared_ptr<const Request>& request() const { return _request; }
  void setRequest(std::shared_ptr<const Request> request) { _request = std::move(request); }

  // A status outside 200 to 299, carrying the answer.
  static RequestFailure badResponse(Response response);

 private:
  FailureKind _kind;
  std::string _message;
  std::string _innerText;
  InnerError _inner;
  std::optional<Response> _response;
  std::shared_ptr<const Request> _request;
};

// Maps an error of the HTTP session. `connected` tells whether the connection (with its TLS
// handshake) had been made when the error arrived; `connectTimedOut` that the connect timer
// cancelled the request.
RequestFailure failureFromError(const GError* error, bool connected, bool connectTimedOut);

}  // namespace http
