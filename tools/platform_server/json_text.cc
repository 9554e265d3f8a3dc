/*
 * Passes JSON reading and writing on to the global json namespace and turns its ParseError into
 * the JsonError that Exchange catches.
 */
#include "json_text.h"

#include "platform/json/json.h"

namespace platform_server {

boost::json::value parseJson(std::string_view text) {
  try {
    return ::json::parse(text);
  } catch (const ::json::ParseError& error) {
    throw JsonError(error.reason());
  }
}

void appendJson(std::string& out, const boost::json::value& value) { ::json::append(out, value); }

std::string writeJson(const boost::json::value& value) { return ::json::write(value); }

}  // namespace platform_server
