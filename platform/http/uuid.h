// Name-based (version 5) and random (version 4) UUIDs as lower-case text with dashes.
#pragma once

#include <string>
#include <string_view>

namespace http {

inline constexpr const char* kUrlNamespace = "6ba7b811-9dad-11d1-80b4-00c04fd430c8";

// Throws std::invalid_argument for a namespace that is not a UUID.
std::string uuidV5(std::string_view namespaceUuid, std::string_view name);
std::string uuidV4();

}  // namespace http
