// Logo artwork as paths: SVG path data parsed once into absolute segments, filled with the
// even-odd rule, and grouped into the parts of a logo (the pieces of the mark, then the
// letters of the word mark).
#pragma once

#include <cairomm/context.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/toolkit/color.h"
#include "widgets/intro/intro_geometry.h"

namespace intro {

class PathDataError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class IntroPath {
 public:
  enum class Verb { move, line, cubic, close };
  struct Segment {
    Verb verb;
    Offset points[3];
  };

  IntroPath() = default;
  explicit IntroPath(std::vector<Segment> segments);
  // SVG path data with the commands M L H V C S Q T Z in either case (no arcs). Throws
  // PathDataError for anything else.
  static IntroPath parse(const std::string& data);
  // A closed polygon through the points.
  static IntroPath polygon(const std::vector<Offset>& points);

  const std::vector<Segment>& segments() const { return _segments; }
  bool empty() const { return _segments.empty(); }
  // Appends the path to the context's current path.
  void addTo(const Cairo::RefPtr<Cairo::Context>& cr) const;
  // The bounds of the path's outline (curves included).
  Rect bounds() const;
  // Whether the point lies inside under the even-odd rule.
  bool contains(Offset point) const;

 private:
  std::vector<Segment> _segments;
};

// A logo as stored: its size in logo units and per part a list of path data, the first the
// part's outline, further ones further layers of the part.
struct WhitelabelLogo {
  Size size;
  std::vector<std::vector<std::string>> parts;
};

struct IntroPart {
  std::vector<IntroPath> paths;
  Rect bounds;  // of the first path

  explicit IntroPart(const std::vector<std::string>& data);
  static std::vector<IntroPart> all(const std::vector<std::vector<std::string>>& parts);

  // Path i in colours[min(i, number of colours − 1)].
  void paintLayers(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<toolkit::Color>& colours) const;
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, toolkit::Color colour) const { paintLayers(cr, {colour}); }
};

}  // namespace intro
