#pragma once

#include <boost/json/fwd.hpp>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace records {

// The program's one JSON reader and writer, with the record layer's error: a text that does not
// parse ends the read with CastError (expected "JSON", found the reader's reason).
constexpr std::size_t kMaxJsonDepth = json::kMaxDepth;

boost::json::value parseJson(std::string_view text);

inline std::string writeJson(const boost::json::value& value) { return json::write(value); }
inline void appendJson(std::string& out, const boost::json::value& value) { json::append(out, value); }
inline void appendJson(std::string& out, const boost::json::object& object) { json::append(out, object); }

}  // namespace records
