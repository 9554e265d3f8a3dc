/*
 * Draws numbers from one Mersenne Twister engine per object, so equal seeds and equal calls replay
 * equal draws.
 */
#include "platform/randomness/random_source.h"

namespace randomness {

SeededRandomSource SeededRandomSource::fromEntropy() {
  std::random_device device;
  std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  return SeededRandomSource(seed);
}

std::uint64_t SeededRandomSource::below(std::uint64_t bound) {
  // The distribution includes both ends: bound 6 gives 0 to 5.
  return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(_engine);
}

double SeededRandomSource::unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(_engine); }

}  // namespace randomness
