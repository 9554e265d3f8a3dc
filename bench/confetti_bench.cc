// The confetti's cost per frame: both emitters of the root view through a whole play (the first
// blast, the random emissions of one second, the fall), each frame stepped and painted into a
// 1280 × 720 surface clipped to the area the strips cover, as the layer redraws it. Reports the
// worst frame and the mean; the target is no frame over 16 ms.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>

#include "platform/randomness/random_source.h"
#include "platform/toolkit/confetti.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

toolkit::ConfettiEmitterSettings settings(double direction) {
  toolkit::ConfettiEmitterSettings s;
  s.blastDirection = direction;
  return s;
}

void confettiPlay(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  double worstMs = 0, totalMs = 0;
  std::size_t frames = 0, peakParticles = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    randomness::SeededRandomSource random(seed++);
    toolkit::ConfettiEmitter left(settings(-3.14159 / 2.6), random), right(settings(-3.14159 / 1.6), random);
    left.setOrigin(0, kHeight);
    right.setOrigin(kWidth, kHeight);
    left.setEmitting(true);
    right.setEmitting(true);
    for (int frame = 0; frame < 60 * 20 && (frame == 0 || left.active() || right.active()); ++frame) {
      // The controllers play one second.
      if (frame == 60) left.setEmitting(false), right.setEmitting(false);
      const auto start = std::chrono::steady_clock::now();
      cairo_t* cr = cairo_create(surface);
      for (auto* emitter : {&left, &right}) {
        emitter->step(1 / 60.0, kWidth, kHeight);
        const auto b = emitter->bounds();
        if (b.empty()) continue;
        cairo_save(cr);
        cairo_rectangle(cr, std::max(0.0, b.x0), std::max(0.0, b.y0), std::min<double>(kWidth, b.x1) - std::max(0.0, b.x0),
                        std::min<double>(kHeight, b.y1) - std::max(0.0, b.y0));
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        emitter->paint(cr);
        cairo_restore(cr);
      }
      cairo_destroy(cr);
      cairo_surface_flush(surface);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      worstMs = std::max(worstMs, ms);
      totalMs += ms;
      ++frames;
      peakParticles = std::max(peakParticles, left.particles().size() + right.particles().size());
    }
  }
  cairo_surface_destroy(surface);
  state.counters["worst_frame_ms"] = worstMs;
  state.counters["mean_frame_ms"] = frames ? totalMs / double(frames) : 0;
  state.counters["frames_per_play"] = double(frames) / double(state.iterations());
  state.counters["peak_particles"] = double(peakParticles);
  if (worstMs > 16) state.SkipWithError("a frame took over 16 ms");
}
BENCHMARK(confettiPlay)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
