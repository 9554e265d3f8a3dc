/*
 * Turns the raw parts of a request into checked values for a handler, and answers bad input with
 * an HttpError of status 400. The members of Exchange read route parameters, query values and
 * bodies; the functions in field can then read single keys out of the object that jsonBody or
 * formBody returns. Those typed readers go through optional, directly or by way of another reader,
 * so a JSON null and a missing key behave alike. The reads leave the Exchange unchanged, so they
 * can come in any order.
 */
#include "exchange.h"

#include <boost/json.hpp>
#include <cctype>
#include <cmath>

#include "json_text.h"
#include "world.h"

namespace platform_server {
namespace json = boost::json;

Reply Reply::json(const json::value& value, unsigned status) { return Reply{status, "application/json", writeJson(value)}; }

HttpError::HttpError(unsigned status, const std::string& message)
    : std::runtime_error(message), status(status), body{{"error", message}} {}

HttpError::HttpError(unsigned status, json::object body, const std::string& message)
    : std::runtime_error(message), status(status), body(std::move(body)) {}

// A name that params lacks throws std::out_of_range, not HttpError, so pass only names from the
// route's pattern.
const std::string& Exchange::param(const char* name) const { return params.at(name); }

std::int64_t Exchange::intParam(const char* name) const {
  const std::string& text = param(name);
  // Skips the sign only when something follows it: "-5" starts at 1, while a lone "-" starts at 0
  // and fails the digit test.
  std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  // At most 18 digits keeps the value below the int64 limit of about 9.22e18, so stoll cannot
  // overflow. Leading zeros count towards the 18.
  if (text.size() == i || text.size() - i > 18) throw HttpError(400, std::string(name) + " is not an integer");
  for (; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) throw HttpError(400, std::string(name) + " is not an integer");
  return std::stoll(text);
}

// A key given with an empty value yields an empty string, not nullopt. For a repeated key find may
// pick any of its values, so use queryValues where repeats matter.
std::optional<std::string> Exchange::queryValue(const char* name) const {
  const auto it = query.find(name);
  if (it == query.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> Exchange::queryValues(const char* name) const {
  std::vector<std::string> values;
  auto [from, to] = query.equal_range(name);
  for (auto it = from; it != to; ++it) {
    std::size_t start = 0;
    const std::string& v = it->second;
    while (start <= v.size()) {
      const std::size_t comma = v.find(',', start);
      const std::size_t end = comma == std::string::npos ? v.size() : comma;
      // Empty pieces are dropped: for "7,,9" the second round has start and end both at 2 and
      // pushes nothing, so the result is 7 and 9.
      if (end > start) values.push_back(v.substr(start, end - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return values;
}

// Parses the body anew on each call and does not look at contentType.
json::object Exchange::jsonBody() const {
  json::value value;
  try {
    value = parseJson(body);
  } catch (const JsonError& error) {
    throw HttpError(400, std::string("the body is no JSON: ") + error.what());
  }
  if (!value.is_object()) throw HttpError(400, "the body is no JSON object");
  // The value is local, so its object can be moved out instead of copied.
  return std::move(value.get_object());
}

// The first part with the name wins. The pointer leads into form and holds only while that vector
// is unchanged.
const FormPart* Exchange::formPart(const char* name) const {
  for (const auto& part : form)
    if (part.name == name) return &part;
  return nullptr;
}

json::object Exchange::formBody() const {
  const FormPart* part = formPart("body");
  if (!part) throw HttpError(400, "the form has no field body");
  json::value value;
  try {
    value = parseJson(part->data);
  } catch (const JsonError& error) {
    throw HttpError(400, std::string("the field body is no JSON: ") + error.what());
  }
  if (!value.is_object()) throw HttpError(400, "the field body is no JSON object");
  return std::move(value.get_object());
}

std::string Exchange::accountId() const {
  if (!account) return {};
  // get_string does not check the kind, so an account must hold "id" as a string; a missing "id"
  // makes at throw.
  return std::string(account->at("id").get_string());
}

namespace field {
namespace {
// Being noreturn lets the readers use their pointer right after the check, and lets real end on
// this call without a return.
[[noreturn]] void wrong(const char* key, const char* kind) { throw HttpError(400, std::string(key) + " must be " + kind); }
}  // namespace

// The pointer leads into o, so it must not outlive o or a change to it.
const json::value* optional(const json::object& o, const char* key) {
  const json::value* v = o.if_contains(key);
  return v && !v->is_null() ? v : nullptr;
}

std::string text(const json::object& o, const char* key) {
  const json::value* v = optional(o, key);
  if (!v || !v->is_string()) wrong(key, "a text");
  return std::string(v->get_string());
}

std::optional<std::string> optionalText(const json::object& o, const char* key) {
  const json::value* v = optional(o, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrong(key, "a text");
  return std::string(v->get_string());
}

// No conversion takes place: a number held as a double is refused even if it is whole.
std::int64_t integer(const json::object& o, const char* key) {
  const json::value* v = optional(o, key);
  if (!v || !v->is_int64()) wrong(key, "an integer");
  return v->get_int64();
}

// Only absence gives nullopt; a wrong kind still reaches integer and throws.
std::optional<std::int64_t> optionalInteger(const json::object& o, const char* key) {
  if (!optional(o, key)) return std::nullopt;
  return integer(o, key);
}

// Whole numbers are accepted and widened, so 3 reads as 3.0; infinities and NaN are refused.
double real(const json::object& o, const char* key) {
  const json::value* v = optional(o, key);
  if (!v) wrong(key, "a number");
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_double() && std::isfinite(v->get_double())) return v->get_double();
  wrong(key, "a number");
}

bool boolean(const json::object& o, const char* key) {
  const json::value* v = optional(o, key);
  if (!v || !v->is_bool()) wrong(key, "true or false");
  return v->get_bool();
}

std::optional<bool> optionalBoolean(const json::object& o, const char* key) {
  if (!optional(o, key)) return std::nullopt;
  return boolean(o, key);
}

std::string dateTime(const json::object& o, const char* key) {
  std::string t = text(o, key);
  if (!isDateTime(t)) wrong(key, "an ISO-8601 date-time");
  return t;
}

std::optional<std::string> optionalDateTime(const json::object& o, const char* key) {
  if (!optional(o, key)) return std::nullopt;
  return dateTime(o, key);
}

const json::array& list(const json::object& o, const char* key) {
  // Static, because the function returns a reference that must stay valid when the key is absent.
  static const json::array empty;
  const json::value* v = optional(o, key);
  if (!v) return empty;
  if (!v->is_array()) wrong(key, "a list");
  return v->get_array();
}

const json::object& object(const json::object& o, const char* key) {
  const json::value* v = optional(o, key);
  if (!v || !v->is_object()) wrong(key, "an object");
  return v->get_object();
}
}  // namespace field

// Walks the text from left to right, with at as the position of the next unread character.
bool isDateTime(const std::string& t) {
  // yyyy-MM-dd, then optionally Thh:mm[:ss[.fraction]] and Z or ±hh:mm.
  auto digits = [&](std::size_t at, std::size_t n) {
    // Tests the length first, so the loop cannot read past the end.
    if (at + n > t.size()) return false;
    for (std::size_t i = at; i < at + n; ++i)
      if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
  };
  // The length test must come before t[4] and t[7], since the first digits call proves only four
  // characters.
  if (!digits(0, 4) || t.size() < 10 || t[4] != '-' || !digits(5, 2) || t[7] != '-' || !digits(8, 2)) return false;
  const int month = std::stoi(t.substr(5, 2)), day = std::stoi(t.substr(8, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  std::size_t at = 10;
  if (at == t.size()) return true;
  if (t[at] != 'T' && t[at] != ' ') return false;
  ++at;
  if (!digits(at, 2) || at + 2 >= t.size() || t[at + 2] != ':' || !digits(at + 3, 2)) return false;
  if (std::stoi(t.substr(at, 2)) > 23 || std::stoi(t.substr(at + 3, 2)) > 59) return false;
  // Moves past hh:mm, from 11 to 16, where seconds, a zone or the end may follow.
  at += 5;
  if (at < t.size() && t[at] == ':') {
    if (!digits(at + 1, 2) || std::stoi(t.substr(at + 1, 2)) > 59) return false;
    at += 3;
    if (at < t.size() && t[at] == '.') {
      ++at;
      const std::size_t start = at;
      while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) ++at;
      // A point needs at least one digit after it; the number of digits has no upper limit.
      if (at == start) return false;
    }
  }
  if (at == t.size()) return true;
  if (t[at] == 'Z') return at + 1 == t.size();
  if (t[at] != '+' && t[at] != '-') return false;
  // An offset such as "+02:00" is six characters and must end the text; testing the size first
  // keeps t[at + 3] in range.
  return t.size() == at + 6 && digits(at + 1, 2) && t[at + 3] == ':' && digits(at + 4, 2);
}

}  // namespace platform_server
