// Stand-in artwork of our own for the brand paths that do not ship with this build: path data
// for rectangles, circles and block letters in a logo's proportions.
#pragma once

#include <string>
#include <vector>

namespace intro {

std::string rectData(double l, double t, double r, double b);
// A circle of four cubic arcs.
std::string circleData(double cx, double cy, double r);
// Block glyphs between `left` and `right`, alternately a frame with a counter and a bar with a
// notch; with `layered` each letter has a second, inner path.
std::vector<std::vector<std::string>> blockLetters(int count, double left, double right, double top, double bottom,
                                                   bool layered);

}  // namespace intro
