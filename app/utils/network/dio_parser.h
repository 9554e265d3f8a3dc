// The request executor of the REST client: endpoint paths to URLs over the API base addresses
// (moving on to the next address after a TLS failure), and decoded answers to the record type
// the caller asks for.
#pragma once

#include <boost/json.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "models/records/records.h"
#include "platform/async/change_notifier.h"
#include "platform/async/task.h"
#include "platform/http/http_client.h"

namespace network {

using QueryValue = std::variant<std::int64_t, std::string, bool>;
using Query = std::map<std::string, std::optional<QueryValue>>;

// A decoded answer of the wrong shape for the asked type.
class ParseTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How big an answer may get, by the kind of endpoint: the catalogue and the answer history are
// large, documents (PDF exports) middling, everything else small. An answer above its limit fails
// instead of growing memory. Process-wide settings, read at each request.
enum class AnswerSize { Standard, Catalogue, Document };
struct AnswerSizeLimits {
  std::size_t standard = std::size_t(32) << 20;
  std::size_t catalogue = std::size_t(512) << 20;
  std::size_t document = std::size_t(128) << 20;
  // JSON answers from this size on are read into records on a worker, the text freed as soon as
  // it is parsed, and handed to the main loop whole.
  std::size_t readOnWorkerFrom = std::size_t(1) << 20;

  std::size_t of(AnswerSize size) const;
};
AnswerSizeLimits& answerSizeLimits();

struct RequestOptions {
  std::optional<http::CachePolicy> cachePolicy;
  AnswerSize size = AnswerSize::Standard;
  // A write's "X-Request-ID" (a command's, the same on each of its tries) and, from its second
  // try on, the try's number as "X-Request-Retry".
  std::optional<std::string> requestId;
  std::optional<int> retry;
};

// The body of a request: JSON, JSON already written (a record's text), a ready multipart body
// with its content type, or nothing.
struct Multipart {
  std::string contentType;
  std::string body;
};
struct JsonText {
  std::string text;
};
using Body = std::variant<std::monostate, boost::json::value, Multipart, JsonText>;

// Removes the entries without a value, in place.
void removeNullValues(Query& query);

namespace detail {
template <class T>
struct IsShared : std::false_type {};
template <class R>
struct IsShared<std::shared_ptr<R>> : std::true_type {
  using Record = R;
};
template <class T>
struct IsList : std::false_type {};
template <class R>
struct IsList<records::List<R>> : std::true_type {};

const records::Reader* findReader(std::type_index type);
// The reader of a record or record-list type T, for reading straight from text; none for others.
template <class T>
const records::Reader* textReaderFor() {
  if constexpr (IsShared<T>::value) return findReader(typeid(typename IsShared<T>::Record));
  else if constexpr (IsList<T>::value) return findReader(typeid(T));
  else return nullptr;
}
std::vector<std::int64_t> readIntList(const boost::json::value& value);
std::vector<double> readDoubleList(const boost::json::value& value);
std::vector<std::string> readTextList(const boost::json::value& value);
const boost::json::object& requireObject(const boost::json::value& value);
const boost::json::array& requireList(const boost::json::value& value);
}  // namespace detail

// The decoded value as T: std::shared_ptr<Record>, records::List<Record>, or a list of integers,
// reals or texts. A type without an entry yields none; a value of the wrong shape throws
// ParseTypeError.
template <class T>
std::optional<T> parser(const boost::json::value& value) {
  if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
    return detail::readIntList(value);
  } else if constexpr (std::is_same_v<T, std::vector<double>>) {
    return detail::readDoubleList(value);
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return detail::readTextList(value);
  } else if constexpr (detail::IsShared<T>::value) {
    const records::Reader* reader = detail::findReader(typeid(typename detail::IsShared<T>::Record));
    if (!reader) return std::nullopt;
    detail::requireObject(value);
    return std::static_pointer_cast<typename detail::IsShared<T>::Record>(reader->readObject(value));
  } else if constexpr (detail::IsList<T>::value) {
    const records::Reader* reader = detail::findReader(typeid(T));
    if (!reader) return std::nullopt;
    if (value.is_null()) return T{};
    detail::requireList(value);
    return T(reader->readList(value));
  } else {
    return std::nullopt;
  }
}

// A decoded answer: its JSON value, or the record or list a worker read from a large answer.
struct Decoded {
  boost::json::value value;
  bool readOnWorker = false;
  std::shared_ptr<void> record;
  records::AnyList list;

  template <class T>
  std::optional<T> as() {
    if (!readOnWorker) return parser<T>(value);
    if constexpr (detail::IsShared<T>::value) {
      return std::static_pointer_cast<typename detail::IsShared<T>::Record>(std::move(record));
    } else if constexpr (detail::IsList<T>::value) {
      return T(std::move(list));
    } else {
      return std::nullopt;
    }
  }
};

class DioParser : public async::ChangeNotifier {
 public:
  DioParser(std::shared_ptr<http::HttpClient> client, std::vector<std::string> baseUrls);

  // An answer that does not read as T is dropped from the response cache before the failure
  // reaches the caller, so that the next request asks the server again.
  template <class T>
  async::Task<std::optional<T>> get(std::string path, Query query = {}, RequestOptions options = {}) {
    std::shared_ptr<http::Request> sent;
    auto value = co_await _send("GET", std::move(path), std::move(query), Body{}, options, &sent,
                                detail::textReaderFor<T>());
    if (!value) co_return std::nullopt;
    std::exception_ptr failure;
    try {
      co_return value->template as<T>();
    } catch (...) {
      failure = std::current_exception();
    }
    co_await _forgetStoredAnswer(sent);
    std::rethrow_exception(failure);
  }
  template <class T>
  async::Task<std::optional<T>> post(std::string path, Body data = {}, Query query = {}, RequestOptions options = {}) {
    auto value = co_await _send("POST", std::move(path), std::move(query), std::move(data), options, nullptr,
                                detail::textReaderFor<T>());
    co_return value ? value->template as<T>() : std::nullopt;
  }
  // Writes other than POST take no caller options but the answer's size kind.
  template <class T>
  async::Task<std::optional<T>> patch(std::string path, Body data = {}, Query query = {},
                                      AnswerSize size = AnswerSize::Standard) {
    auto value = co_await _send("PATCH", std::move(path), std::move(query), std::move(data), sizeOnly(size), nullptr,
                                detail::textReaderFor<T>());
    co_return value ? value->template as<T>() : std::nullopt;
  }
  template <class T>
  async::Task<std::optional<T>> put(std::string path, Body data = {}, AnswerSize size = AnswerSize::Standard) {
    auto value = co_await _send("PUT", std::move(path), {}, std::move(data), sizeOnly(size), nullptr,
                                detail::textReaderFor<T>());
    co_return value ? value->template as<T>() : std::nullopt;
  }
  template <class T>
  async::Task<std::optional<T>> del(std::string path, Body data = {}, Query query = {},
                                    AnswerSize size = AnswerSize::Standard) {
    auto value = co_await _send("DELETE", std::move(path), std::move(query), std::move(data), sizeOnly(size), nullptr,
                                detail::textReaderFor<T>());
    co_return value ? value->template as<T>() : std::nullopt;
  }
  // Any write with every option (a command's request id among them).
  template <class T>
  async::Task<std::optional<T>> write(std::string method, std::string path, Body data, Query query, RequestOptions options) {
    auto value = co_await _send(std::move(method), std::move(path), std::move(query), std::move(data), options, nullptr,
                                detail::textReaderFor<T>());
    co_return value ? value->template as<T>() : std::nullopt;
  }
  // The answer's bytes; none for an empty body.
  async::Task<std::optional<std::string>> getBinary(std::string path, Query query = {},
                                                    AnswerSize size = AnswerSize::Document);

  // Throws ParseTypeError when an operation that promises a record got none.
  template <class T>
  static T required(std::optional<T> value) {
    if (!value) throw ParseTypeError("type 'Null' is not a subtype of the expected result");
    return std::move(*value);
  }

  const std::shared_ptr<http::HttpClient>& client() const { return _client; }
  const std::vector<std::string>& baseUrls() const { return _baseUrls; }
  std::size_t currentBaseIndex() const { return _currentBaseIndex; }
  // How many answers were read into records on a worker.
  std::size_t answersReadOnWorker() const { return _answersReadOnWorker; }
  void notify() { notifyListeners(); }

  // "https://host/" + "v2/x?key=value": query keys and values percent-encoded.
  static std::string withQuery(std::string url, const Query& query);
  static RequestOptions sizeOnly(AnswerSize size) {
    RequestOptions options;
    options.size = size;
    return options;
  }

 private:
  async::Task<http::Response> _executeRequest(std::string method, std::string path, Query query, Body data,
                                              RequestOptions options, std::shared_ptr<http::Request>* sent = nullptr,
                                              std::size_t storedBodyFrom = SIZE_MAX);
  // With a reader, a large JSON answer of the reader's shape is read into records on a worker.
  async::Task<std::optional<Decoded>> _send(std::string method, std::string path, Query query, Body data,
                                            RequestOptions options, std::shared_ptr<http::Request>* sent = nullptr,
                                            const records::Reader* reader = nullptr);
  async::Task<void> _forgetStoredAnswer(std::shared_ptr<http::Request> request);

  std::shared_ptr<http::HttpClient> _client;
  std::vector<std::string> _baseUrls;
  std::size_t _currentBaseIndex = 0;
  std::size_t _answersReadOnWorker = 0;
};

// Whether a failure is one at the TLS level, which moves the executor to the next address.
bool isTlsFailure(const http::RequestFailure& failure);

}  // namespace network
