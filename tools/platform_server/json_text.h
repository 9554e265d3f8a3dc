#pragma once

#include <boost/json/value.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace platform_server {

// A JSON text that does not parse, or nests deeper than kMaxJsonDepth.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The program's one JSON layer reads and writes for the server too, so both ends share its rules.
constexpr std::size_t kMaxJsonDepth = ::json::kMaxDepth;

// Parses one JSON text; throws JsonError with the parser's reason.
boost::json::value parseJson(std::string_view text);

// Compact JSON text. Reals always carry a fraction or an exponent ("2.0", never "2" or "2E0"), so
// a real stays a real for the client's readers; non-finite reals are written as null.
std::string writeJson(const boost::json::value& value);
void appendJson(std::string& out, const boost::json::value& value);

}  // namespace platform_server
