#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform_server {

class World;
struct Route;

// One answer of a handler, before the server adds its ETag or a fault changes it.
struct Reply {
  unsigned status = 200;
  std::string contentType = "application/json";
  std::string body;
  // Sent with the ETag of a read instead of "no-cache" (files that never change, such as tiles).
  std::string cacheControl = {};

  static Reply json(const boost::json::value& value, unsigned status = 200);
  // The answer of an operation whose result is none.
  static Reply none() { return Reply{204, "", ""}; }
  static Reply bytes(std::string contentType, std::string body) {
    return Reply{200, std::move(contentType), std::move(body)};
  }
};

// A failure a handler answers with: the status and a JSON body ({"error": …} unless given).
class HttpError : public std::runtime_error {
 public:
  HttpError(unsigned status, const std::string& message);
  HttpError(unsigned status, boost::json::object body, const std::string& message);
  unsigned status;
  boost::json::object body;
};

// One part of a multipart form: a text field or a file.
struct FormPart {
  std::string name;
  std::optional<std::string> filename;
  std::string contentType;
  std::string data;
};

// The request as a handler sees it.
struct Exchange {
  World& world;
  const Route& route;
  std::string method;
  std::string path;                           // without the leading "/"
  std::map<std::string, std::string> params;  // the {name} parts of the route's pattern
  std::multimap<std::string, std::string> query;
  std::string contentType;
  std::string body;
  std::vector<FormPart> form;              // filled for multipart bodies
  boost::json::object* account = nullptr;  // the signed-in account, null on open routes

  const std::string& param(const char* name) const;
  std::int64_t intParam(const char* name) const;  // 400 unless a decimal integer
  std::optional<std::string> queryValue(const char* name) const;
  std::vector<std::string> queryValues(const char* name) const;  // repeated keys and ","-lists
  boost::json::object jsonBody() const;                          // 400 unless the body is a JSON object
  const FormPart* formPart(const char* name) const;
  boost::json::object formBody() const;  // the JSON object in the text field "body"
  std::string accountId() const;         // empty on open routes
};

// Typed reads of request fields: a missing key or a value of the wrong kind is a 400.
namespace field {
const boost::json::value* optional(const boost::json::object& o, const char* key);  // null counts as missing
std::string text(const boost::json::object& o, const char* key);
std::optional<std::string> optionalText(const boost::json::object& o, const char* key);
std::int64_t integer(const boost::json::object& o, const char* key);
std::optional<std::int64_t> optionalInteger(const boost::json::object& o, const char* key);
double real(const boost::json::object& o, const char* key);
bool boolean(const boost::json::object& o, const char* key);
std::optional<bool> optionalBoolean(const boost::json::object& o, const char* key);
std::string dateTime(const boost::json::object& o, const char* key);  // an ISO-8601 date-time text
std::optional<std::string> optionalDateTime(const boost::json::object& o, const char* key);
const boost::json::array& list(const boost::json::object& o, const char* key);  // absent reads as empty
const boost::json::object& object(const boost::json::object& o, const char* key);
}  // namespace field

// Whether a text is a date-time the client's entity layer reads ("2026-12-15T08:00:00.000Z",
// with or without the fraction and zone).
bool isDateTime(const std::string& text);

}  // namespace platform_server
