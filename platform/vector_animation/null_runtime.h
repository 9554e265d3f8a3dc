// The runtime of this platform, where no decoder for the animation files exists: it initialises
// and decodes nothing, so every animation control keeps its placeholder.
#pragma once

#include "platform/vector_animation/runtime.h"

namespace vector_animation {

class NullRuntime final : public Runtime {
 public:
  async::Task<void> initialize() override;
  async::Task<std::shared_ptr<File>> decode(std::string path, std::vector<std::uint8_t> bytes) override;
  bool decodes() const override { return false; }
};

}  // namespace vector_animation
