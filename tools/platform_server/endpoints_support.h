#pragma once

// Helpers shared by the endpoint handlers.

#include <boost/json.hpp>
#include <string>
#include <string_view>

#include "exchange.h"
#include "world.h"

namespace platform_server {
namespace json = boost::json;

// The current instant as the client writes instants: "2026-12-15T08:00:00.123Z".
std::string nowIso();
// A random version-4 UUID: the id of a record the server creates.
std::string newId();
// Where answers point to files: "{{base}}" is replaced by the server's own address when sent.
inline constexpr std::string_view kBase = "{{base}}";
std::string fileUrl(std::string_view name);

// The signed-in account's student record (a 403 for an account without one).
json::object& studentOf(Exchange& ex);

// The account's copy of a personal document, to read or to change.
const json::value& personalDoc(const Exchange& ex, std::string_view name);
json::value& changePersonal(Exchange& ex, std::string_view name);

// The first object of a list whose key holds the value; null when none.
json::object* findBy(json::array& list, std::string_view key, const json::value& value);
const json::object* findBy(const json::array& list, std::string_view key, const json::value& value);
// Removes the first such object and returns it; a 404 naming `what` when there is none.
json::object takeBy(json::array& list, std::string_view key, const json::value& value, const std::string& what);

// The V2Student answer of an account: its student with the school and the ticket filled in.
json::object studentAnswer(const World& world, const json::object& account);

// Whether the account was deleted by its owner.
bool isDeleted(const json::object& account);

// The student's catalogues with the selected versions marked: the answer of the catalogue read
// and of the writes that change the catalogue choice.
Reply catalogsAnswer(Exchange& ex);

// An uploaded image as a V2Image, the upload stored; a 400 unless the part is a PNG.
json::object storeImage(Exchange& ex, const FormPart& part);

}  // namespace platform_server
