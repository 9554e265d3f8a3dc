#pragma once

#include <boost/json/fwd.hpp>
#include <string>
#include <string_view>

namespace records {

// Nesting limit of every JSON text read: deep enough for the widest answers (each record level is
// two or three JSON levels), low enough that reading records recursively cannot exhaust the stack.
constexpr std::size_t kMaxJsonDepth = 512;

// Parses a JSON text. Syntax errors and nesting beyond kMaxJsonDepth throw CastError
// (expected "JSON", found the parser's reason).
boost::json::value parseJson(std::string_view text);

// Writes a JSON value as compact text. Reals always carry a fraction or exponent ("2.0", never
// "2" or "2E0"), so a real stays a real when read back; non-finite reals are written as null.
std::string writeJson(const boost::json::value& value);
void appendJson(std::string& out, const boost::json::value& value);

// The name of a JSON value's kind as error messages give it: null, bool, int, real, text, list, object.
const char* jsonKindName(const boost::json::value& value);

}  // namespace records
