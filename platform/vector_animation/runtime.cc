/*
 * Holds the program's one runtime in a slot that is created on first use and never left null, so
 * runtime() can dereference it unchecked.
 */
#include "platform/vector_animation/runtime.h"

#include "platform/vector_animation/null_runtime.h"

namespace vector_animation {

namespace {
std::shared_ptr<Runtime>& slot() {
  static std::shared_ptr<Runtime> installed = std::make_shared<NullRuntime>();
  return installed;
}
}  // namespace

Runtime& runtime() { return *slot(); }

void installRuntime(std::shared_ptr<Runtime> runtime) {
  slot() = runtime ? std::move(runtime) : std::make_shared<NullRuntime>();
}

}  // namespace vector_animation
