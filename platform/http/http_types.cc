/*
 * Edits and looks up header fields, runs cancellation callbacks, reads request annotations and
 * reads stored bodies from an open file. Header names pass through one comparison that ignores
 * case, so lookup, replacement and removal agree on which names are the same. The larger reads of
 * a stored body go through readAt, which turns a position in the body into one in the file.
 */
#include "platform/http/http_types.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace http {

// Sizes are compared first because std::equal reads as many characters of b as a has, and would
// run past a shorter b.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void Headers::set(std::string name, std::string value) {
  auto found = std::find_if(_fields.begin(), _fields.end(),
                            [&](const Field& f) { return equalsIgnoringCase(f.first, name); });
  if (found == _fields.end()) {
    _fields.emplace_back(std::move(name), std::move(value));
    return;
  }
  found->second = std::move(value);
  // Later duplicates of the name go: the one value set wins.
  _fields.erase(std::remove_if(found + 1, _fields.end(),
                               [&](const Field& f) { return equalsIgnoringCase(f.first, found->first); }),
                _fields.end());
}

void Headers::add(std::string name, std::string value) { _fields.emplace_back(std::move(name), std::move(value)); }

void Headers::remove(std::string_view name) {
  _fields.erase(std::remove_if(_fields.begin(), _fields.end(),
                               [&](const Field& f) { return equalsIgnoringCase(f.first, name); }),
                _fields.end());
}

std::optional<std::string> Headers::get(std::string_view name) const {
  for (const auto& field : _fields)
    if (equalsIgnoringCase(field.first, name)) return field.second;
  return std::nullopt;
}

std::vector<std::string> Headers::all(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& field : _fields)
    if (equalsIgnoringCase(field.first, name)) values.push_back(field.second);
  return values;
}

void Cancellation::cancel() {
  if (_cancelled) return;
  _cancelled = true;
  // The callbacks run from a local map, so one that calls onCancel or remove does not disturb this
  // loop. The flag is already set, so a callback registered meanwhile runs at once.
  auto callbacks = std::move(_callbacks);
  _callbacks.clear();
  for (auto& [id, callback] : callbacks) callback();
}

Cancellation::Id Cancellation::onCancel(std::function<void()> callback) {
  if (_cancelled) {
    callback();
    // Stored ids start at 1, so passing this 0 to remove erases nothing.
    return 0;
  }
  const Id id = _nextId++;
  _callbacks.emplace(id, std::move(callback));
  return id;
}

void Cancellation::remove(Id id) { _callbacks.erase(id); }

bool Request::flag(const std::string& key) const {
  auto found = extra.find(key);
  return found != extra.end() && std::holds_alternative<bool>(found->second) && std::get<bool>(found->second);
}

std::optional<std::string> Request::text(const std::string& key) const {
  auto found = extra.find(key);
  if (found == extra.end() || !std::holds_alternative<std::string>(found->second)) return std::nullopt;
  return std::get<std::string>(found->second);
}

std::string StoredBody::head(std::size_t bytes) const {
  std::string text(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, _size)), '\0');
  text.resize(readAt(0, text.data(), text.size()));
  return text;
}

// The object owns the descriptor it was built with, which is also why it cannot be copied.
StoredBody::~StoredBody() { ::close(_fd); }

std::size_t StoredBody::readAt(std::uint64_t at, char* buffer, std::size_t capacity) const {
  // Keeps the subtraction below from wrapping. With a size of 100, at 90 and a capacity of 64,
  // wanted becomes 10.
  if (at >= _size) return 0;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, _size - at));
  std::size_t filled = 0;
  while (filled < wanted) {
    // pread may return less than asked, hence the loop, and it leaves the descriptor's own
    // position alone, so reads at different places do not disturb each other.
    const ssize_t got = ::pread(_fd, buffer + filled, wanted - filled, static_cast<off_t>(_offset + at + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::system_error(errno, std::generic_category(), "Cannot read the stored answer");
    if (got == 0) throw std::runtime_error("The stored answer is shorter than its entry");
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

std::string StoredBody::whole() const {
  std::string text;
  text.reserve(static_cast<std::size_t>(_size) + 64);
  // Growing within the reserved capacity keeps the 64 spare bytes allocated behind the text.
  text.resize(static_cast<std::size_t>(_size));
  readAt(0, text.data(), text.size());
  return text;
}

}  // namespace http
