// The apply step of a provider read that only stores its result in a cached field.
#pragma once

#include <utility>

#include "platform/async/task.h"

namespace provider {

template <typename T>
async::Task<void> assign(T* field, T value) {
  *field = std::move(value);
  co_return;
}

}  // namespace provider
