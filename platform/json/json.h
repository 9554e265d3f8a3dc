#pragma once

// The one JSON reader and writer of the program: records and preferences read and write through
// it, so numbers, nesting and non-finite reals follow one rule everywhere.

#include <boost/json/fwd.hpp>
#include <boost/json/kind.hpp>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace json {

// Nesting limit of every JSON text read: deep enough for the widest answers, low enough that the
// recursive readers above cannot exhaust the stack.
constexpr std::size_t kMaxDepth = 512;

// A text that is no JSON, too deep, beyond the element limits (limits.h), or with a huge real.
class ParseError : public std::runtime_error {
 public:
  explicit ParseError(std::string reason) : std::runtime_error(reason), _reason(std::move(reason)) {}
  const std::string& reason() const { return _reason; }

 private:
  std::string _reason;
};

// What a real beyond the double range becomes: a parse failure, or an infinity for a reader that
// drops such values itself (the preference store keeps the rest of its file).
enum class HugeReals { fail, infinite };

// Parses one JSON text. Every number is read exactly (the nearest double, so a written real reads
// back to itself); integers beyond 64 bits become reals, as the JSON library keeps them.
boost::json::value parse(std::string_view text, HugeReals hugeReals = HugeReals::fail);

// Compact text. Reals always carry a fraction or exponent ("2.0", never "2" or "2E0") and read
// back exactly; non-finite reals have no JSON form and are written as null.
std::string write(const boost::json::value& value);
void append(std::string& out, const boost::json::value& value);
void append(std::string& out, const boost::json::object& object);
void append(std::string& out, const boost::json::array& array);
// A text as a quoted JSON string.
void appendString(std::string& out, std::string_view text);
// A real as write() gives it ("null" for a non-finite one).
void appendReal(std::string& out, double value);
// An integer as write() gives it.
void appendInt(std::string& out, std::int64_t value);

// The name of a value's kind in messages: null, bool, int, real, text, list, object.
const char* kindName(boost::json::kind kind);
const char* kindName(const boost::json::value& value);

}  // namespace json
