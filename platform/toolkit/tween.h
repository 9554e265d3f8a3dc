// Tweens: maps from an animation value to a value between a begin and an end, and weighted
// sequences of them.
#pragma once

#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/toolkit/color.h"
#include "platform/toolkit/curves.h"

namespace toolkit {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
inline Color lerp(Color a, Color b, double t) { return lerpColor(a, b, t); }
inline Rect lerp(const Rect& a, const Rect& b, double t) {
  return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.width, b.width, t), lerp(a.height, b.height, t)};
}

// A value from begin (t = 0) to end (t = 1), t not clamped (curves may overshoot), except for
// colours whose channels cannot leave their range.
template <typename T>
class Tween {
 public:
  Tween(T begin, T end) : _begin(begin), _end(end) {}
  T transform(double t) const {
    if (t == 0.0) return _begin;
    if (t == 1.0) return _end;
    return lerp(_begin, _end, t);
  }
  const T& begin() const { return _begin; }
  const T& end() const { return _end; }

 private:
  T _begin, _end;
};

// Holds one value throughout.
template <typename T>
Tween<T> constantTween(T value) {
  return Tween<T>(value, value);
}

// Tweens laid end to end, each getting a share of [0, 1] proportional to its weight; within
// its share the tween sees the local progress 0..1.
template <typename T>
class TweenSequence {
 public:
  struct Item {
    Tween<T> tween;
    double weight;
  };
  explicit TweenSequence(std::vector<Item> items) : _items(std::move(items)) {
    if (_items.empty()) throw std::invalid_argument("empty tween sequence");
    for (const auto& item : _items) {
      if (!(item.weight > 0)) throw std::invalid_argument("tween weight must be positive");
      _total += item.weight;
    }
  }
  T transform(double t) const {
    if (t <= 0.0) return _items.front().tween.transform(0.0);
    if (t >= 1.0) return _items.back().tween.transform(1.0);
    double start = 0.0;
    for (const auto& item : _items) {
      const double end = start + item.weight / _total;
      if (t < end) return item.tween.transform((t - start) / (end - start));
      start = end;
    }
    return _items.back().tween.transform(1.0);
  }

  // The same tweens in the same order with their weights in reverse order: what a transition
  // run backwards shows when its timing is to mirror the forward run.
  TweenSequence flipped() const {
    std::vector<Item> items = _items;
    for (std::size_t i = 0; i < items.size(); ++i) items[i].weight = _items[items.size() - 1 - i].weight;
    return TweenSequence(std::move(items));
  }
  const std::vector<Item>& items() const { return _items; }

 private:
  std::vector<Item> _items;
  double _total = 0.0;
};

}  // namespace toolkit
