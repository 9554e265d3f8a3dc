/*
 * Completes initialisation without any work and answers each decode with a null file, whatever the
 * bytes.
 */
#include "platform/vector_animation/null_runtime.h"

namespace vector_animation {

async::Task<void> NullRuntime::initialize() { co_return; }

async::Task<std::shared_ptr<File>> NullRuntime::decode(std::string, std::vector<std::uint8_t>) {
  co_return std::shared_ptr<File>();
}

}  // namespace vector_animation
