/*
 * Sorts a failure into the kind of dialog it needs and keeps secrets out of texts meant for
 * display. Classification rethrows the exception to tell its type, then looks at the failure kind,
 * and for a bad response parses the body and searches the handlers. Redaction works in two steps:
 * secretsOf collects the values a request carried, using the pattern pass of redactSecrets to find
 * them, and redactSecrets can then remove those values from other texts.
 */
#include "utils/network/api_error.h"

#include <glib.h>

#include <cctype>

#include "platform/json/json.h"
#include "utils/network/command.h"

namespace network {

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Matches by text, since these failures arrive as Unknown with only their inner text to go by. An
// Apple code other than these two is left to classifyApiError, which makes it ServerNotReachable.
bool isNativeNetworkError(const std::string& text) {
  for (const char* code :
       {"ERR_INTERNET_DISCONNECTED", "ERR_NAME_NOT_RESOLVED", "ERR_NETWORK_CHANGED", "ERR_ADDRESS_UNREACHABLE"})
    if (contains(text, code)) return true;
  const auto apple = appleUrlErrorCode(text);
  return apple && (*apple == -1009 || *apple == -1020);
}

ApiErrorChoice of(ApiErrorKind kind) {
  ApiErrorChoice choice;
  choice.kind = kind;
  return choice;
}

}  // namespace

int statusOf(const http::RequestFailure& failure) { return failure.response() ? failure.response()->status : -1; }

std::optional<int> appleUrlErrorCode(const std::string& text) {
  if (!contains(text, "NSURLErrorDomain")) return std::nullopt;
  const std::size_t at = text.find("code=");
  if (at == std::string::npos) return std::nullopt;
  std::size_t i = at + 5;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  const std::size_t digits = i;
  long value = 0;
  // Nine digits at most keep the value below 1000000000, so it fits an int and cannot overflow.
  // "code=-1009" gives -1009; "code=" without a digit gives nothing.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - digits < 9)
    value = value * 10 + (text[i++] - '0');
  if (i == digits) return std::nullopt;
  return static_cast<int>(negative ? -value : value);
}

std::string detailsHeading(const std::string& text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // A line without a colon is returned whole, because find then gives npos. "\nSocketException:
    // failed" gives "SocketException".
    if (line.find_first_not_of(" \t\r") != std::string::npos) return line.substr(0, line.find(':'));
    start = end + 1;
  }
  return "";
}

namespace {

// Takes the name by value to lower its case in place; "authToken" matches through its ending.
bool isSecretName(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "examcomputertoken" || name == "connectioncode") return true;
  return name.size() >= 5 && name.compare(name.size() - 5, 5, "token") == 0;
}

bool isNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }

}  // namespace

std::vector<std::string> secretsOf(const http::Request& request) {
  std::vector<std::string> secrets;
  const std::string redacted = redactSecrets(request.url);
  // Where the redacted address says "***", the original holds a secret value: walk both.
  for (std::size_t i = 0, j = 0; i < redacted.size() && j < request.url.size();) {
    if (redacted.compare(i, 3, "***") == 0 && (i == 0 || redacted[i - 1] == '=')) {
      std::size_t end = j;
      // The character after the stars marks where the value stops in the original. For
      // "?token=abc&x=1" it is "&", so the value is "abc"; at the end of the address the value
      // runs to the end. An empty value adds no secret.
      const char next = i + 3 < redacted.size() ? redacted[i + 3] : '\0';
      while (end < request.url.size() && request.url[end] != next) ++end;
      if (end > j) {
        const std::string value = request.url.substr(j, end - j);
        secrets.push_back(value);
        g_autofree char* decoded = g_uri_unescape_string(value.c_str(), nullptr);
        // A server may echo the value unescaped, so the decoded form is kept too when it differs.
        // Decoding can fail and return null.
        if (decoded && value != decoded) secrets.emplace_back(decoded);
      }
      i += 3;
      j = end;
      continue;
    }
    ++i;
    ++j;
  }
  if (const auto authorization = request.headers.get("authorization")) {
    const std::size_t blank = authorization->find(' ');
    // Drops the scheme word: "Bearer abc" leaves "abc", and a header without a blank is taken
    // whole.
    std::string credential = blank == std::string::npos ? *authorization : authorization->substr(blank + 1);
    if (!credential.empty()) secrets.push_back(std::move(credential));
  }
  return secrets;
}

std::string redactSecrets(const std::string& text, const std::vector<std::string>& secrets) {
  if (!secrets.empty()) {
    std::string replaced = text;
    for (const auto& secret : secrets) {
      // Short values would blank ordinary words; tokens and codes are longer.
      if (secret.size() < 4) continue;
      // The search resumes behind the three stars just written, so replaced text is not scanned
      // again.
      for (std::size_t at = replaced.find(secret); at != std::string::npos; at = replaced.find(secret, at + 3))
        replaced.replace(at, secret.size(), "***");
    }
    // The second pass, without a list, handles secret query parameters by name.
    return redactSecrets(replaced);
  }
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    out += c;
    ++i;
    if (c != '?' && c != '&') continue;
    std::size_t nameEnd = i;
    while (nameEnd < text.size() && isNameCharacter(text[nameEnd])) ++nameEnd;
    // When the name is not secret, only the "?" or "&" has been consumed, so the main loop copies
    // the name and value as ordinary text.
    if (nameEnd == i || nameEnd >= text.size() || text[nameEnd] != '=' || !isSecretName(text.substr(i, nameEnd - i)))
      continue;
    out.append(text, i, nameEnd + 1 - i);
    std::size_t valueEnd = nameEnd + 1;
    // A value runs over the characters a query value may hold unescaped, and escapes.
    while (valueEnd < text.size() &&
           (isNameCharacter(text[valueEnd]) || text[valueEnd] == '~' || text[valueEnd] == '%' || text[valueEnd] == '+'))
      ++valueEnd;
    out += "***";
    i = valueEnd;
  }
  return out;
}

ApiErrorChoice classifyApiError(std::exception_ptr failure, const std::vector<ErrorHandler>& handlers,
                                const std::vector<ErrorHandler>& defaults) {
  try {
    std::rethrow_exception(failure);
  } catch (const LocalizedFailure& message) {
    ApiErrorChoice choice = of(ApiErrorKind::Localized);
    choice.title = message.title;
    choice.text = message.text;
    // CommandFailure derives from RequestFailure, so its clause has to stay above that one or the
    // operation name would be lost.
    return choice;
  } catch (const CommandFailure& command) {
    ApiErrorChoice choice = of(ApiErrorKind::CommandNotDone);
    choice.operation = command.operation();
    return choice;
  } catch (const http::RequestFailure& request) {
    using K = http::FailureKind;
    const K kind = request.kind();
    // Has to come before the switch, which would turn the same failures into ServerNotReachable or
    // General.
    if ((kind == K::ConnectionError && request.inner() == http::InnerError::Socket) ||
        (kind == K::Unknown && isNativeNetworkError(request.innerText())))
      return of(ApiErrorKind::NoInternet);
    switch (kind) {
      case K::ConnectionError: return of(ApiErrorKind::ServerNotReachable);
      case K::ConnectionTimeout: return of(ApiErrorKind::ConnectionTimeout);
      case K::SendTimeout: return of(ApiErrorKind::SendTimeout);
      case K::ReceiveTimeout: return of(ApiErrorKind::ReceiveTimeout);
      case K::Cancelled: return of(ApiErrorKind::Cancelled);
      case K::BadCertificate: return of(ApiErrorKind::BadCertificate);
      case K::Unknown:
        return of(appleUrlErrorCode(request.innerText()) ? ApiErrorKind::ServerNotReachable : ApiErrorKind::General);
      case K::BadResponse: break;
    }
    const int status = statusOf(request);
    // Without a body the empty object stays and is written as "{}"; a body that is not JSON is
    // kept as a JSON string.
    boost::json::value body = boost::json::object();
    if (request.response() && !request.response()->body.empty()) {
      try {
        body = json::parse(request.response()->body);
      } catch (const json::ParseError&) {
        body = boost::json::string(request.response()->body);
      }
    }
    // The choice points into one of these lists, so both must outlive it. An empty filter accepts
    // any body. An exception from a filter leaves this function, because the catch (...) below
    // covers only the try block.
    for (const auto* list : {&handlers, &defaults})
      for (const auto& handler : *list)
        if (handler.status == status && (!handler.filter || handler.filter(body))) {
          ApiErrorChoice choice = of(ApiErrorKind::Handled);
          choice.handler = &handler;
          choice.body = std::move(body);
          return choice;
        }
    ApiErrorChoice choice = of(ApiErrorKind::General);
    choice.statusText = "Status " + std::to_string(status);
    choice.bodyText = json::write(body);
    return choice;
  } catch (...) {
    return of(ApiErrorKind::General);
  }
}

}  // namespace network
