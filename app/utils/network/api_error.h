// Which dialog a failed request shows: the choice is pure, so screens and tests share one table.
#pragma once

#include <boost/json.hpp>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/failure.h"

namespace network {

// A handler a screen gives for one status code; it takes precedence over the defaults.
struct ErrorHandler {
  int status;
  std::function<bool(const boost::json::value& body)> filter = [](const boost::json::value&) { return true; };
  std::function<void(const boost::json::value& body)> action;
};

// A failure that already carries the text to show (title and text of a localised message).
struct LocalizedFailure {
  std::string title;
  std::string text;
};

enum class ApiErrorKind {
  NoInternet,
  ServerNotReachable,
  ConnectionTimeout,
  SendTimeout,
  ReceiveTimeout,
  Cancelled,
  BadCertificate,
  General,
  Localized,
  Handled,  // a handler of the status runs instead of a dialog
  // A command (network/command.h) whose answer never came: the connection failed and the
  // command, named by its operation, was not carried out.
  CommandNotDone,
};

struct ApiErrorChoice {
  ApiErrorKind kind = ApiErrorKind::General;
  // For Localized: the message's title and text, shown unchanged.
  std::string title;
  std::string text;
  // For a bad response no handler took: "Status <code>" and the body as JSON ("{}" without one).
  std::optional<std::string> statusText;
  std::optional<std::string> bodyText;
  // For CommandNotDone: the command's operation name.
  std::string operation;
  // For Handled: the handler and the body it gets.
  const ErrorHandler* handler = nullptr;
  boost::json::value body;
};

// The status of a failure's answer, -1 without one.
int statusOf(const http::RequestFailure& failure);
// The integer after the first "code=" of a text that names NSURLErrorDomain; none otherwise.
std::optional<int> appleUrlErrorCode(const std::string& text);
// The first line of the text that is not blank, cut before its first ":".
std::string detailsHeading(const std::string& text);
// The text with the value of every secret query parameter ("examComputerToken",
// "connectionCode", and any name ending in "token", in any letter case) replaced by "***", and
// every occurrence of one of `secrets` too (a server may echo a token in its own words).
std::string redactSecrets(const std::string& text, const std::vector<std::string>& secrets = {});
// The secrets a request carries: the values of its secret query parameters (as written and
// decoded) and the credential of its Authorization header.
std::vector<std::string> secretsOf(const http::Request& request);

// `handlers` are the screen's, tried before `defaults` (both by status, first match wins).
ApiErrorChoice classifyApiError(std::exception_ptr failure, const std::vector<ErrorHandler>& handlers,
                                const std::vector<ErrorHandler>& defaults);

}  // namespace network
