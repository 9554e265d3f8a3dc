#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace randomness {

// The one source of chance for exam sets and recommended sets. The program draws from a fresh,
// entropy-seeded generator; tests pass a seeded one, so every draw can be replayed.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A whole number drawn uniformly from [0, bound); bound must be above 0.
  virtual std::uint64_t below(std::uint64_t bound) = 0;
  // A real drawn uniformly from [0, 1).
  virtual double unit() = 0;
};

class SeededRandomSource : public RandomSource {
 public:
  explicit SeededRandomSource(std::uint64_t seed) : _engine(seed) {}
  // Seeded from the system's entropy source.
  static SeededRandomSource fromEntropy();

  std::uint64_t below(std::uint64_t bound) override;
  double unit() override;

 private:
  std::mt19937_64 _engine;
};

// A uniform random permutation (Fisher–Yates) in place.
template <class T>
void shuffle(std::vector<T>& items, RandomSource& random) {
  for (std::size_t i = items.size(); i > 1; --i) {
    std::size_t j = static_cast<std::size_t>(random.below(i));
    std::swap(items[i - 1], items[j]);
  }
}

}  // namespace randomness
