/*
 * Sends API requests, trying the configured base addresses in turn, and turns the answers into
 * JSON values, texts or typed records. _executeRequest builds the request and picks the address;
 * _send decodes what comes back in one of three ways: a body left in the store is read in pieces
 * on a worker, a large body in memory is parsed on a worker, and the rest is parsed on the calling
 * loop. Answers that cannot be read are taken out of the response cache again. The index of the
 * current base address is shared by all requests of a parser, so concurrent ones must move it with
 * care.
 */
#include "utils/network/dio_parser.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "platform/async/gio_async.h"
#include "platform/http/response_cache.h"
#include "platform/json/json.h"
#include "utils/env/environment.h"

namespace network {

// Limits are read again for each request, so a change applies to those built afterwards.
AnswerSizeLimits& answerSizeLimits() {
  static AnswerSizeLimits limits;
  return limits;
}

std::size_t AnswerSizeLimits::of(AnswerSize size) const {
  switch (size) {
    case AnswerSize::Catalogue: return catalogue;
    case AnswerSize::Document: return document;
    case AnswerSize::Standard: break;
  }
  return standard;
}

void removeNullValues(Query& query) {
  std::erase_if(query, [](const auto& entry) { return !entry.second.has_value(); });
}

namespace detail {

const records::Reader* findReader(std::type_index type) {
  // Models replace entities of the same type.
  if (const auto* reader = records::modelTypes().find(type)) return reader;
  return records::schemaTypes().find(type);
}

// Null is no list either and throws here, so the list readers below test for it first.
const boost::json::array& requireList(const boost::json::value& value) {
  if (!value.is_array())
    throw ParseTypeError("type '" + std::string(value.is_object() ? "Map" : "value") + "' is not a subtype of type 'List'");
  return value.as_array();
}

const boost::json::object& requireObject(const boost::json::value& value) {
  if (!value.is_object())
    throw ParseTypeError("type '" + std::string(value.is_array() ? "List" : "value") + "' is not a subtype of type 'Map'");
  return value.as_object();
}

// Null gives an empty list, but one bad element fails the whole list. An unsigned 5 is accepted;
// 9223372036854775808 is one above the signed range and throws, as does 5.0, which is held as a
// real number.
std::vector<std::int64_t> readIntList(const boost::json::value& value) {
  std::vector<std::int64_t> result;
  if (value.is_null()) return result;
  for (const auto& each : requireList(value)) {
    if (each.is_int64()) result.push_back(each.as_int64());
    else if (each.is_uint64() && each.as_uint64() <= static_cast<std::uint64_t>(INT64_MAX))
      result.push_back(static_cast<std::int64_t>(each.as_uint64()));
    else throw ParseTypeError("a list element is not an integer");
  }
  return result;
}

// Integers are not converted: an element held as an integer, such as the 2 in [1.5, 2], fails the
// whole list.
std::vector<double> readDoubleList(const boost::json::value& value) {
  std::vector<double> result;
  if (value.is_null()) return result;
  for (const auto& each : requireList(value)) {
    if (!each.is_double()) throw ParseTypeError("a list element is not a real number");
    result.push_back(each.as_double());
  }
  return result;
}

std::vector<std::string> readTextList(const boost::json::value& value) {
  std::vector<std::string> result;
  if (value.is_null()) return result;
  for (const auto& each : requireList(value)) {
    if (!each.is_string()) throw ParseTypeError("a list element is not a text");
    result.emplace_back(each.as_string());
  }
  return result;
}

}  // namespace detail

// Decides whether _executeRequest may go on to the next base address. Only failures of unknown
// kind are searched for the words; a time-out or a status with its own kind is ruled out before
// its text is looked at.
bool isTlsFailure(const http::RequestFailure& failure) {
  if (failure.kind() != http::FailureKind::Unknown) return false;
  std::string text = failure.innerText() + " " + failure.message();
  // The parameter is an unsigned char because tolower is undefined for negative values, which
  // bytes above 127 would be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* word : {"tls", "ssl", "certificate_verify_failed", "handshake"})
    if (text.find(word) != std::string::npos) return true;
  return false;
}

DioParser::DioParser(std::shared_ptr<http::HttpClient> client, std::vector<std::string> baseUrls)
    : _client(std::move(client)), _baseUrls(std::move(baseUrls)) {
  // Every base ends in a slash and _executeRequest takes one leading slash off the path, so a base
  // ending in "/api" and the path "/user" join as "/api/user".
  for (auto& url : _baseUrls)
    if (url.empty() || url.back() != '/') url += '/';
}

std::string DioParser::withQuery(std::string url, const Query& query) {
  // An address that already has a query is continued: "a?x=1" with y = 2 becomes "a?x=1&y=2".
  char separator = url.find('?') == std::string::npos ? '?' : '&';
  for (const auto& [key, value] : query) {
    if (!value) continue;
    std::string text;
    if (const auto* number = std::get_if<std::int64_t>(&*value)) text = std::to_string(*number);
    else if (const auto* flag = std::get_if<bool>(&*value)) text = *flag ? "true" : "false";
    else text = std::get<std::string>(*value);
    // With no exceptions allowed and UTF-8 off, everything but unreserved ASCII is escaped, so "&"
    // or "=" inside a value cannot split the query: "ä b" becomes "%C3%A4%20b".
    gchar* escapedKey = g_uri_escape_string(key.c_str(), nullptr, FALSE);
    gchar* escapedValue = g_uri_escape_string(text.c_str(), nullptr, FALSE);
    url += separator;
    url += escapedKey;
    url += '=';
    url += escapedValue;
    g_free(escapedKey);
    g_free(escapedValue);
    separator = '&';
  }
  return url;
}

async::Task<http::Response> DioParser::_executeRequest(std::string method, std::string path, Query query, Body data,
                                                       RequestOptions options, std::shared_ptr<http::Request>* sent,
                                                       std::size_t storedBodyFrom) {
  // Runs once per attempt and therefore copies the query and the body instead of moving them. Each
  // attempt starts from a fresh request, free of what interceptors added to the one before.
  auto makeRequest = [&](std::string url) {
    auto request = std::make_shared<http::Request>();
    // Overwritten by each attempt, so in the end the caller holds the request that got the answer,
    // and with it the right cache key.
    if (sent) *sent = request;
    request->method = method;
    request->url = withQuery(std::move(url), query);
    request->cachePolicy = options.cachePolicy;
    request->maxBodyBytes = answerSizeLimits().of(options.size);
    request->storedBodyFrom = storedBodyFrom;
    if (options.requestId) request->headers.set("X-Request-ID", *options.requestId);
    if (options.retry) request->headers.set("X-Request-Retry", std::to_string(*options.retry));
    if (const auto* json = std::get_if<boost::json::value>(&data)) {
      request->body = json::write(*json);
      request->bodyContentType = "application/json";
    } else if (const auto* text = std::get_if<JsonText>(&data)) {
      request->body = text->text;
      request->bodyContentType = "application/json";
    } else if (const auto* form = std::get_if<Multipart>(&data)) {
      request->body = form->body;
      request->bodyContentType = form->contentType;
    }
    return request;
  };
  removeNullValues(query);
  // A path that begins with "http" counts as a complete address: it gets a single attempt and no
  // base address.
  if (path.rfind("http", 0) == 0) co_return co_await _client->send(makeRequest(path));
  if (_baseUrls.empty()) throw std::runtime_error("All base paths failed.");
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  for (std::size_t attempt = 0; attempt < _baseUrls.size(); ++attempt) {
    // Remembered before the wait, since another request may move the index meanwhile. With three
    // addresses, two requests failing at 0 leave it at 1: the first moves it, the second finds it
    // changed. After 2 it returns to 0. The index is kept after a success, so later requests start
    // at the address that worked.
    const std::size_t k = _currentBaseIndex;
    try {
      co_return co_await _client->send(makeRequest(_baseUrls[k] + path));
    } catch (const http::RequestFailure& error) {
      // Other failures go straight to the caller. The last attempt also rethrows its own failure,
      // so that the real cause is seen.
      if (!isTlsFailure(error) || attempt + 1 >= _baseUrls.size()) throw;
    }
    // Two requests failing at once move the index by one address, not two.
    if (_currentBaseIndex == k) _currentBaseIndex = (k + 1) % _baseUrls.size();
  }
  throw std::runtime_error("All base paths failed.");
}

// The key is computed from the request as sent, with the headers and the scope the interceptors
// put on it; a request built anew would lack them and name another entry.
async::Task<void> DioParser::_forgetStoredAnswer(std::shared_ptr<http::Request> request) {
  if (!request) co_return;
  for (const auto& interceptor : _client->interceptors())
    if (auto* cache = dynamic_cast<http::CacheInterceptor*>(interceptor.get()); cache && cache->options().store)
      co_await cache->options().store->remove(cache->keyFor(*request));
}

namespace {

// Whether a text opens as the reader's shape (an object, or a list): answers of another shape, or
// with a null list, take the ordinary path with its errors.
bool opensAs(std::string_view text, const records::Reader& reader) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  return text[first] == (reader.kind == records::Reader::Kind::Object ? '{' : '[');
}

// What a worker made of a stored answer: its records, or its text for the ordinary path.
struct StoredRead {
  // Set when the worker made records; otherwise text holds the whole answer.
  std::optional<Decoded> decoded;
  std::string text;
};

}  // namespace

// Returns nothing for an empty body, a string value for an answer that is not JSON, and otherwise
// a parsed value or finished records. Listeners are told as soon as an answer arrives, so also
// when decoding it fails afterwards.
async::Task<std::optional<Decoded>> DioParser::_send(std::string method, std::string path, Query query, Body data,
                                                     RequestOptions options, std::shared_ptr<http::Request>* out,
                                                     const records::Reader* reader) {
  // Taken now because the method is moved into the request below.
  const bool isGet = method == "GET";
  // A large stored answer to be read into records may stay in the store: it is read from there
  // part by part, so that its text is never whole in memory.
  const std::size_t storedBodyFrom = isGet && reader ? answerSizeLimits().readOnWorkerFrom : SIZE_MAX;
  std::shared_ptr<http::Request> sent;
  http::Response response = co_await _executeRequest(std::move(method), std::move(path), std::move(query), std::move(data),
                                                     options, &sent, storedBodyFrom);
  if (out) *out = sent;
  notifyListeners();
  // A missing content type gives an empty text and the answer is treated as plain text. Types such
  // as "application/problem+json" count as JSON.
  const std::string type = response.headers.get("content-type").value_or("");
  const bool isJson = type.find("json") != std::string::npos;
  Decoded decoded;
  bool readOnWorker = false;
  std::optional<std::string> unreadable;
  std::exception_ptr failure;
  // Records read on a worker: a failure to read JSON is an unreadable answer, any other (a value of
  // the wrong type) is the caller's, as for a small answer that does not read as the asked type.
  const auto caught = [&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const records::CastError& cast) {
      if (cast.expected() == "JSON" && cast.key().empty()) unreadable = cast.found();
      else failure = error;
    } catch (...) {
      failure = error;
    }
  };
  if (response.storedBody) {
    // Another shape, or not JSON at all, is read whole and goes the ordinary way.
    auto read = [reader = isJson ? reader : nullptr, stored = std::move(response.storedBody)] {
      StoredRead made;
      // Only the first 256 bytes are looked at to learn the shape, so an answer of the wrong shape
      // is found out before any record is read.
      if (!reader || !opensAs(stored->head(256), *reader)) {
        made.text = stored->whole();
        return made;
      }
      // Each piece starts where the last one ended: after 4096 bytes got, the next read begins at
      // 4096. It advances by what was really read, not by the capacity asked for.
      std::uint64_t offset = 0;
      const records::TextSource source{[&](char* buffer, std::size_t capacity) {
                                         const std::size_t got = stored->readAt(offset, buffer, capacity);
                                         offset += got;
                                         return got;
                                       },
                                       [&] { return stored->whole(); }};
      made.decoded.emplace();
      made.decoded->readOnWorker = true;
      if (reader->kind == records::Reader::Kind::Object) made.decoded->record = reader->readObjectPieces(source);
      else made.decoded->list = reader->readListPieces(source);
      return made;
    };
    try {
      StoredRead made = co_await async::runOnWorker(std::move(read));
      if (made.decoded) {
        decoded = std::move(*made.decoded);
        readOnWorker = true;
      } else {
        // From here the text is handled as if it had come in memory, by the block below.
        response.body = std::move(made.text);
      }
    } catch (...) {
      caught(std::current_exception());
    }
  }
  // Skipped when the stored answer already gave records or failed; a second decoding would find no
  // text.
  if (!readOnWorker && !failure && !unreadable) {
    if (response.body.empty()) co_return std::nullopt;
    if (!isJson) {
      Decoded text;
      text.value = boost::json::string(response.body);
      co_return text;
    }
    if (reader && response.body.size() >= answerSizeLimits().readOnWorkerFrom && opensAs(response.body, *reader)) {
      // A large answer: parsed and made into records off the main loop, its text freed there as
      // soon as it is parsed; the loop gets the records whole.
      auto read = [reader, text = std::move(response.body)]() mutable {
        Decoded made;
        made.readOnWorker = true;
        if (reader->kind == records::Reader::Kind::Object) made.record = reader->readObjectTaking(std::move(text));
        else made.list = reader->readListTaking(std::move(text));
        return made;
      };
      // A string that was moved from has an unspecified content, so it is emptied explicitly. A
      // failure thrown further down then carries an empty body.
      response.body = std::string();
      try {
        decoded = co_await async::runOnWorker(std::move(read));
        readOnWorker = true;
      } catch (...) {
        caught(std::current_exception());
      }
    } else {
      try {
        // Only the value is set here; no records are made from a small answer at this point, even
        // when a reader was given.
        decoded.value = json::parse(response.body);
      } catch (const json::ParseError& error) {
        unreadable = error.reason();
      }
    }
  }
  // Counts both worker routes, but only answers that were read successfully.
  if (readOnWorker) ++_answersReadOnWorker;
  if (failure) {
    // A stored answer with a value of the wrong type would fail again each time it is served, so
    // it is dropped before the error goes on.
    if (isGet) co_await _forgetStoredAnswer(sent);
    std::rethrow_exception(failure);
  }
  if (unreadable) {
    // An answer that does not read is never kept: the next request asks the server again.
    co_await _forgetStoredAnswer(sent);
    // The response travels with the failure. For an answer parsed on the loop its body is still
    // there, as the text is released only further down.
    throw http::RequestFailure(http::FailureKind::Unknown, "The answer is not valid JSON: " + *unreadable, "FormatException",
                               http::InnerError::Other, std::move(response));
  }
  response.body.clear();
  // clear() alone keeps the memory reserved; this asks for its return before the caller goes on
  // with the decoded answer.
  response.body.shrink_to_fit();
  co_return decoded;
}

// The body is handed over as received: neither its content type nor its form is checked, and an
// empty one counts as no answer.
async::Task<std::optional<std::string>> DioParser::getBinary(std::string path, Query query, AnswerSize size) {
  http::Response response = co_await _executeRequest("GET", std::move(path), std::move(query), Body{}, sizeOnly(size));
  notifyListeners();
  if (response.body.empty()) co_return std::nullopt;
  // The move is needed: a member of a local object is not moved by itself on return, and the whole
  // body would be copied.
  co_return std::move(response.body);
}

}  // namespace network
