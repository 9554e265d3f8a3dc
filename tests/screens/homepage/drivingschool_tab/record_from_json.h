// Records of the booking tests written as JSON, as the server sends them.
#pragma once

#include <boost/json.hpp>

#include <memory>
#include <string>

#include "models/records/json.h"

namespace record_from_json {

template <class T>
std::shared_ptr<T> read(const std::string& json) {
  return T::fromJson(records::parseJson(json).as_object());
}

}  // namespace record_from_json
