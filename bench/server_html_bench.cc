// Server HTML through its one entry, converted and laid out as a label of a page's width would
// lay it out: ordinary opening times, and what a hostile server could send (deep nesting, a
// megabyte of text). The target: each shown within 100 ms, the process's peak memory up by less
// than 50 MB over all of them.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>
#include <sys/resource.h>

#include <string>

#include "platform/html/server_html.h"

namespace {

std::string repeated(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string input(int which) {
  switch (which) {
    case 0: return "<p><b>Mo-Do</b> 08:00-12:00, 14:00-18:00<br><b>Fr</b> 08:00-12:00</p>";
    case 1: return repeated("<div>", 10'000) + "Montag 8-12";
    case 2: return repeated("<b>", 30'000) + "Dienstag 8-12";
    default: return "<p>" + repeated("Mo-Fr 08:00 bis 12:00 ", (1 << 20) / 22) + "</p>";
  }
}

long peakKiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void ConvertAndLayOut(benchmark::State& state) {
  const std::string text = input(static_cast<int>(state.range(0)));
  PangoFontMap* fonts = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(fonts);
  const long before = peakKiB();
  for (auto _ : state) {
    const auto shown = html::convertServerHtml(text);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_width(layout, 600 * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_markup(layout, shown.markup.data(), static_cast<int>(shown.markup.size()));
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    benchmark::DoNotOptimize(height);
    g_object_unref(layout);
  }
  state.counters["peak_growth_MiB"] = static_cast<double>(peakKiB() - before) / 1024.0;
  g_object_unref(context);
}
BENCHMARK(ConvertAndLayOut)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
