/*
 * Turns JSON text into Boost.JSON values and back. Parsing drives a handler that pushes finished
 * values onto a value stack, counts them against a limit and reads reals again from their text;
 * the root is released from the stack only when the whole input was accepted. Failures become
 * ParseError, with flags in the handler telling apart causes that the error code alone would blur.
 * Writing recurses through the append overloads, which add to the end of a caller's string and
 * keep reals distinguishable from integers.
 */
#include "platform/json/json.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_stack.hpp>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/json/limits.h"

namespace json {
namespace {

namespace bj = boost::json;

// Builds the value as the JSON library's own parser does, except for reals: the library reads
// some doubles one unit in the last place off, so their text is read again exactly.
struct ExactHandler {
  // The parser itself reads these four limits and fails an oversized list or object with its own
  // error code, separately from the total kept by count.
  static constexpr std::size_t max_object_size = kMaxListElements;
  static constexpr std::size_t max_array_size = kMaxListElements;
  static constexpr std::size_t max_key_size = bj::string::max_size();
  static constexpr std::size_t max_string_size = bj::string::max_size();

  bj::value_stack st;
  std::string number;  // a number's text so far, when the input split it
  // These two flags record why a callback stopped the parse, so that parse can choose a specific
  // message.
  bool outOfRange = false;
  bool tooMany = false;
  std::size_t elements = 0;
  HugeReals hugeReals = HugeReals::fail;

  // Counts one more value of the text; false (and the parse fails) beyond the limit.
  bool count(bj::error_code& ec) {
    // Keys are not counted, and a container counts as one value when it closes: [1,2] makes three.
    if (++elements <= kMaxElements) return true;
    tooMany = true;
    ec = bj::error::array_too_large;
    return false;
  }

  bool on_document_begin(bj::error_code&) {
    // Only the stack is reset here; the counter and flags start fresh because parse creates a new
    // handler for each text.
    st.reset();
    return true;
  }
  bool on_document_end(bj::error_code&) { return true; }
  bool on_object_begin(bj::error_code&) { return true; }
  bool on_object_end(std::size_t n, bj::error_code& ec) {
    if (!count(ec)) return false;
    // The n finished members on top of the stack are folded into one object, so the values must
    // have been pushed in text order.
    st.push_object(n);
    return true;
  }
  bool on_array_begin(bj::error_code&) { return true; }
  bool on_array_end(std::size_t n, bj::error_code& ec) {
    if (!count(ec)) return false;
    st.push_array(n);
    return true;
  }
  bool on_key_part(bj::string_view s, std::size_t, bj::error_code&) {
    // The stack joins these characters with the final piece given to on_key, so nothing is
    // gathered here.
    st.push_chars(s);
    return true;
  }
  bool on_key(bj::string_view s, std::size_t, bj::error_code&) {
    st.push_key(s);
    return true;
  }
  bool on_string_part(bj::string_view s, std::size_t, bj::error_code&) {
    st.push_chars(s);
    return true;
  }
  bool on_string(bj::string_view s, std::size_t, bj::error_code& ec) {
    if (!count(ec)) return false;
    st.push_string(s);
    return true;
  }
  bool on_number_part(bj::string_view s, bj::error_code&) {
    // Digits are kept only for on_double; the integer callbacks receive a finished value and just
    // discard them.
    number.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t i, bj::string_view, bj::error_code& ec) {
    if (!count(ec)) return false;
    // Without this, the digits of a split integer would be put in front of the next real.
    number.clear();
    st.push_int64(i);
    return true;
  }
  bool on_uint64(std::uint64_t u, bj::string_view, bj::error_code& ec) {
    if (!count(ec)) return false;
    number.clear();
    st.push_uint64(u);
    return true;
  }
  bool on_double(double approximate, bj::string_view s, bj::error_code& ec) {
    if (!count(ec)) return false;
    std::string_view text(s.data(), s.size());
    // When the number was split, s holds only its last piece: "1.2" followed by "5" must be read
    // as "1.25".
    if (!number.empty()) {
      number.append(s.data(), s.size());
      text = number;
    }
    double exact = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), exact);
    // This must come after from_chars, since text may be a view into number.
    number.clear();
    if (result.ec == std::errc::result_out_of_range) {
      // Too small a magnitude reads as zero; too large a one has no double.
      if (std::isinf(approximate) || std::fabs(approximate) >= 1) {
        if (hugeReals == HugeReals::infinite) {
          st.push_double(std::copysign(HUGE_VAL, approximate));
          return true;
        }
        outOfRange = true;
        ec = bj::error::exponent_overflow;
        return false;
      }
      // The sign is kept, so -1e-400 becomes -0.0.
      exact = std::copysign(0.0, approximate);
    } else if (result.ec != std::errc()) {
      // Text that from_chars cannot read keeps the library's own value.
      exact = approximate;
    }
    st.push_double(exact);
    return true;
  }
  bool on_bool(bool b, bj::error_code& ec) {
    if (!count(ec)) return false;
    st.push_bool(b);
    return true;
  }
  bool on_null(bj::error_code& ec) {
    if (!count(ec)) return false;
    st.push_null();
    return true;
  }
  bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
  bool on_comment(bj::string_view, bj::error_code&) { return true; }
};

// Lengthens the string by n characters and returns where they start, for the caller to fill.
// Capacity at least doubles when it runs out, so repeated small additions stay cheap. The pointer
// holds only until the string next reallocates.
char* appendRaw(std::string& out, std::size_t n) {
  const std::size_t size = out.size();
  if (out.capacity() - size < n) out.reserve(std::max(out.capacity() * 2, size + n));
  out.resize(size + n);
  return out.data() + size;
}

template <class Int>
void appendWhole(std::string& out, Int value) {
  // The longest 64-bit integers take 20 characters, sign included, so to_chars cannot run out of
  // room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

}  // namespace

bj::value parse(std::string_view text, HugeReals hugeReals) {
  bj::parse_options options;
  options.max_depth = kMaxDepth;
  bj::basic_parser<ExactHandler> parser(options);
  parser.handler().hugeReals = hugeReals;
  bj::error_code error;
  // The false argument says that no more input follows, so a value cut short is an error rather
  // than a pause.
  const std::size_t used = parser.write_some(false, text.data(), text.size(), error);
  // The parser stops after one complete value, so "1 2" leaves text over and is rejected here.
  if (!error && used < text.size()) error = bj::error::extra_data;
  if (error) {
    // The flags are tested before the code because count reports array_too_large as well;
    // otherwise exceeding the total would be described as one oversized list.
    if (parser.handler().outOfRange) throw ParseError("a number beyond the double range");
    if (parser.handler().tooMany) throw ParseError("more than " + std::to_string(kMaxElements) + " elements");
    if (error == bj::error::array_too_large || error == bj::error::object_too_large)
      throw ParseError("a list or object of more than " + std::to_string(kMaxListElements) + " elements");
    throw ParseError(error.message());
  }
  return parser.handler().st.release();
}

const char* kindName(const bj::value& value) { return kindName(value.kind()); }

const char* kindName(bj::kind kind) {
  switch (kind) {
    case bj::kind::null: return "null";
    case bj::kind::bool_: return "bool";
    case bj::kind::int64:
    // Both integer kinds share a name, as the split depends only on the size and sign of the
    // number.
    case bj::kind::uint64: return "int";
    case bj::kind::double_: return "real";
    case bj::kind::string: return "text";
    case bj::kind::array: return "list";
    case bj::kind::object: return "object";
  }
  return "?";
}

// Writes a quoted string, copying stretches that need no escape in one go. For a"b, the quote at
// index 1 flushes a, run moves to 2, the escape is written, and b is flushed after the loop.
void appendString(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t run = 0;  // start of the pending run of characters that need no escape
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as below 0x20 and pass through
    // unchanged.
    const auto u = static_cast<unsigned char>(s[i]);
    if (u >= 0x20 && u != '"' && u != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (u) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        char* p = appendRaw(out, 6);
        p[0] = '\\';
        p[1] = 'u';
        p[2] = '0';
        p[3] = '0';
        p[4] = kHex[u >> 4];
        p[5] = kHex[u & 15];
      }
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

void appendReal(std::string& out, double d) {
  // JSON has no infinity or NaN, so an infinity admitted by HugeReals::infinite is written as null
  // and does not survive a round trip.
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  out += text;
  // The shortest form of 2.0 is "2", which would read back as an integer.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Containers call back into this overload for their members, so the recursion goes as deep as the
// value is nested.
void append(std::string& out, const bj::value& value) {
  switch (value.kind()) {
    case bj::kind::null: out += "null"; break;
    case bj::kind::bool_: out += value.get_bool() ? "true" : "false"; break;
    case bj::kind::int64: appendWhole(out, value.get_int64()); break;
    case bj::kind::uint64: appendWhole(out, value.get_uint64()); break;
    case bj::kind::double_: appendReal(out, value.get_double()); break;
    case bj::kind::string: appendString(out, value.get_string()); break;
    case bj::kind::array: append(out, value.get_array()); break;
    case bj::kind::object: append(out, value.get_object()); break;
  }
}

void append(std::string& out, const bj::array& array) {
  out.push_back('[');
  bool first = true;
  for (const auto& item : array) {
    if (!first) out.push_back(',');
    first = false;
    append(out, item);
  }
  out.push_back(']');
}

void append(std::string& out, const bj::object& object) {
  out.push_back('{');
  bool first = true;
  // Members are written in the object's own iteration order, without sorting.
  for (const auto& entry : object) {
    if (!first) out.push_back(',');
    first = false;
    appendString(out, entry.key());
    out.push_back(':');
    append(out, entry.value());
  }
  out.push_back('}');
}

void appendInt(std::string& out, std::int64_t value) { appendWhole(out, value); }

std::string write(const bj::value& value) {
  std::string out;
  append(out, value);
  return out;
}

}  // namespace json
