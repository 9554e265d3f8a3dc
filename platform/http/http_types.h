// Requests and answers as the interceptor chain and the transport see them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace http {

// Header fields in the order they were set; names compare without regard to case, and setting
// a name again replaces its value in place.
class Headers {
 public:
  using Field = std::pair<std::string, std::string>;

  void set(std::string name, std::string value);
  void add(std::string name, std::string value);
  void remove(std::string_view name);
  std::optional<std::string> get(std::string_view name) const;
  // Every value of the name, in order.
  std::vector<std::string> all(std::string_view name) const;
  bool has(std::string_view name) const { return get(name).has_value(); }
  const std::vector<Field>& fields() const { return _fields; }
  bool empty() const { return _fields.empty(); }

 private:
  std::vector<Field> _fields;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);

enum class CachePolicy { Standard, CacheFirst, Refresh, NoCache };

// Lets an owner end the requests it started: every request that carries it and is still
// running fails as cancelled when `cancel` is called, and one sent afterwards fails at once.
class Cancellation {
 public:
  using Id = std::uint64_t;
  void cancel();
  bool cancelled() const { return _cancelled; }
  // Called once on `cancel` (at once when it happened already); remove it when done.
  Id onCancel(std::function<void()> callback);
  void remove(Id id);

 private:
  bool _cancelled = false;
  Id _nextId = 1;
  std::map<Id, std::function<void()>> _callbacks;
};

// Annotations that interceptors leave on a request for those after them.
using ExtraValue = std::variant<bool, std::string>;

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  // Sent as is; `bodyContentType`, when given, wins over the content-type header (multipart
  // bodies carry their boundary there).
  std::optional<std::string> body;
  std::string bodyContentType;
  std::map<std::string, ExtraValue> extra;
  // Overrides the response cache's default policy for this request.
  std::optional<CachePolicy> cachePolicy;
  // An answer body above this many bytes fails the request; 0 takes the transport's default.
  std::size_t maxBodyBytes = 0;
  // Once connected, the longest wait for the whole answer (not its next part); 0: the process's
  // default deadline (defaultReceiveTimeout).
  std::chrono::microseconds receiveTimeout{0};
  std::shared_ptr<Cancellation> cancellation;
  // Redirects are followed by the transport, one hop at a time. Each hop is a copy of the request
  // for the new address; this hook decides what credentials it still carries. Without one, a hop
  // to another origin (scheme, host, port) loses its Authorization header.
  std::function<void(Request& hop)> onRedirect;
  // A stored answer whose body has at least this many bytes is served with the body left in the
  // store (Response::storedBody) for a reader that takes it in pieces; by default every body is
  // read into the answer.
  std::size_t storedBodyFrom = SIZE_MAX;

  bool flag(const std::string& key) const;
  std::optional<std::string> text(const std::string& key) const;
};

// An answer's body as it lies in the response cache's file, open for reading: a later
// replacement of the entry leaves it as it was. Read on a worker.
class StoredBody {
 public:
  StoredBody(int fd, std::uint64_t offset, std::uint64_t size) : _fd(fd), _offset(offset), _size(size) {}
  ~StoredBody();
  StoredBody(const StoredBody&) = delete;
  StoredBody& operator=(const StoredBody&) = delete;
  std::uint64_t size() const { return _size; }
  // Up to `capacity` bytes from `at` on; fewer only at the end. Throws when the file fails.
  std::size_t readAt(std::uint64_t at, char* buffer, std::size_t capacity) const;
  // The whole body, with room after its end for a parser's padding.
  std::string whole() const;
  // Its first bytes, at most `bytes`.
  std::string head(std::size_t bytes) const;

 private:
  int _fd;
  std::uint64_t _offset;
  std::uint64_t _size;
};

struct Response {
  int status = 0;
  std::string reason;
  Headers headers;
  std::string body;
  // Set instead of `body` for a stored answer the request let stay in the store.
  std::shared_ptr<const StoredBody> storedBody{};
  // The stored answer of the response cache stood in for the network.
  bool fromCache = false;
};

}  // namespace http
