/*
 * Turns SVG path data into absolute move, line, cubic and close segments, then measures, hit-tests
 * and fills them through cairo. Text passes token by token through Reader into IntroPath::parse,
 * which resolves relative coordinates and rewrites the short forms, so addTo has just four verbs
 * to replay. bounds() and contains() replay a path on one shared context and clear it afterwards.
 * IntroPart parses a list of such strings and paints them as stacked layers.
 */
#include "widgets/intro/intro_part.h"

#include <cairomm/surface.h>

#include <cctype>
#include <cstdlib>

namespace intro {

namespace {
class Reader {
 public:
  explicit Reader(const std::string& text) : _text(text) {}
  void skip() {
    while (_at < _text.size() && (std::isspace(static_cast<unsigned char>(_text[_at])) || _text[_at] == ',')) _at++;
  }
  bool done() {
    skip();
    return _at >= _text.size();
  }
  bool nextIsNumber() {
    skip();
    if (_at >= _text.size()) return false;
    const char c = _text[_at];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
  }
  // Needs text left to read, so parse() calls it right after done() has returned false. Whether
  // the character is a letter is checked there too.
  char command() {
    skip();
    return _text[_at++];
  }
  // strtod takes the longest number it can and the reader moves on by just that much, so
  // separators are optional: "10-5" gives 10, then -5. If nothing converts, end stays at start and
  // the error is thrown.
  double number() {
    skip();
    const char* start = _text.c_str() + _at;
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start) throw PathDataError("path data: number expected at " + std::to_string(_at));
    _at += std::size_t(end - start);
    return value;
  }
  Offset point() {
    const double x = number();
    return {x, number()};
  }

 private:
  const std::string& _text;
  std::size_t _at = 0;
};
}  // namespace

IntroPath::IntroPath(std::vector<Segment> segments) : _segments(std::move(segments)) {}

IntroPath IntroPath::parse(const std::string& data) {
  std::vector<Segment> out;
  Reader in(data);
  Offset current, start, lastControl;
  char previous = 0;
  while (!in.done()) {
    char command = in.command();
    if (!std::isalpha(static_cast<unsigned char>(command)))
      throw PathDataError(std::string("path data: command expected, got ") + command);
    const bool relative = std::islower(static_cast<unsigned char>(command));
    const char upper = char(std::toupper(static_cast<unsigned char>(command)));
    // Reads current by reference at each call. The curve cases therefore move current only after
    // reading all their points, as each point is relative to the curve's start.
    auto rel = [&](Offset p) { return relative ? current + p : p; };
    bool first = true;
    // Repeats the command for further numbers without a letter, as in "L1 1 2 2". Z reads no
    // numbers, so without its exemption below "Z 5" would loop forever; as it is, the 5 is taken
    // for a command and throws.
    do {
      switch (upper) {
        case 'M': {
          current = rel(in.point());
          // Only the first pair sets start: "m10 10 5 5" moves to (10, 10), draws a line to (15,
          // 15), and a later Z returns to (10, 10).
          if (first) {
            start = current;
            out.push_back({Verb::move, {current}});
          } else {
            out.push_back({Verb::line, {current}});  // further pairs are lines
          }
          break;
        }
        case 'L':
          current = rel(in.point());
          out.push_back({Verb::line, {current}});
          break;
        case 'H': {
          const double x = in.number();
          current = {relative ? current.x + x : x, current.y};
          out.push_back({Verb::line, {current}});
          break;
        }
        case 'V': {
          const double y = in.number();
          current = {current.x, relative ? current.y + y : y};
          out.push_back({Verb::line, {current}});
          break;
        }
        case 'C': {
          const Offset c1 = rel(in.point()), c2 = rel(in.point()), end = rel(in.point());
          out.push_back({Verb::cubic, {c1, c2, end}});
          lastControl = c2;
          current = end;
          break;
        }
        case 'S': {
          const bool smooth = previous == 'C' || previous == 'S';
          // Mirrors the last control point through the current point, so the curves join without a
          // kink. After any other command lastControl is stale and current is used instead.
          const Offset c1 = smooth ? current * 2 - lastControl : current;
          const Offset c2 = rel(in.point()), end = rel(in.point());
          out.push_back({Verb::cubic, {c1, c2, end}});
          lastControl = c2;
          current = end;
          break;
        }
        case 'Q':
        case 'T': {
          const bool smooth = upper == 'T' && (previous == 'Q' || previous == 'T');
          // After "M0 0 Q10 10 20 0" a T mirrors (10, 10) through (20, 0) and gets (30, -10). The
          // Q itself becomes a cubic with the control points (6.67, 6.67) and (13.33, 6.67), two
          // thirds of the way from each end to q.
          const Offset q = upper == 'Q' ? rel(in.point()) : (smooth ? current * 2 - lastControl : current);
          const Offset end = rel(in.point());
          // The quadratic as the cubic it equals.
          out.push_back({Verb::cubic, {current + (q - current) * (2.0 / 3), end + (q - end) * (2.0 / 3), end}});
          lastControl = q;
          current = end;
          break;
        }
        case 'Z':
          out.push_back({Verb::close, {}});
          current = start;
          break;
        default: throw PathDataError(std::string("path data: unsupported command ") + command);
      }
      previous = upper;
      first = false;
    } while (upper != 'Z' && in.nextIsNumber());
  }
  return IntroPath(std::move(out));
}

IntroPath IntroPath::polygon(const std::vector<Offset>& points) {
  std::vector<Segment> out;
  for (std::size_t i = 0; i < points.size(); ++i) out.push_back({i == 0 ? Verb::move : Verb::line, {points[i]}});
  if (!points.empty()) out.push_back({Verb::close, {}});
  return IntroPath(std::move(out));
}

void IntroPath::addTo(const Cairo::RefPtr<Cairo::Context>& cr) const {
  for (const auto& s : _segments) {
    switch (s.verb) {
      case Verb::move: cr->move_to(s.points[0].x, s.points[0].y); break;
      case Verb::line: cr->line_to(s.points[0].x, s.points[0].y); break;
      case Verb::cubic:
        cr->curve_to(s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y, s.points[2].x, s.points[2].y);
        break;
      case Verb::close: cr->close_path(); break;
    }
  }
}

namespace {
// A context for geometry questions only: nothing is ever drawn on it.
const Cairo::RefPtr<Cairo::Context>& measuring() {
  // Created on first use and shared from then on. One pixel is enough, because cairo ignores the
  // surface size for fill extents and hit tests.
  static auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_A8, 1, 1);
  static auto cr = Cairo::Context::create(surface);
  return cr;
}
}  // namespace

Rect IntroPath::bounds() const {
  if (_segments.empty()) return {};
  const auto& cr = measuring();
  cr->begin_new_path();
  addTo(cr);
  double x1, y1, x2, y2;
  cr->get_fill_extents(x1, y1, x2, y2);
  cr->begin_new_path();
  return {x1, y1, x2, y2};
}

bool IntroPath::contains(Offset point) const {
  const auto& cr = measuring();
  cr->begin_new_path();
  addTo(cr);
  cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  const bool inside = cr->in_fill(point.x, point.y);
  cr->begin_new_path();
  return inside;
}

IntroPart::IntroPart(const std::vector<std::string>& data) {
  for (const auto& d : data) paths.push_back(IntroPath::parse(d));
  if (!paths.empty()) bounds = paths.front().bounds();
}

std::vector<IntroPart> IntroPart::all(const std::vector<std::vector<std::string>>& parts) {
  std::vector<IntroPart> out;
  out.reserve(parts.size());
  for (const auto& p : parts) out.emplace_back(p);
  return out;
}

void IntroPart::paintLayers(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<toolkit::Color>& colours) const {
  // Has to come before the loop: with no colours, size() - 1 wraps round to a huge number and the
  // lookup would read past the end.
  if (colours.empty()) return;
  cr->save();
  cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    cr->begin_new_path();
    paths[i].addTo(cr);
    // With three paths and two colours, path 0 takes colour 0, and paths 1 and 2 both take colour
    // 1.
    setSource(cr, colours[std::min(i, colours.size() - 1)]);
    cr->fill();
  }
  cr->restore();
}

}  // namespace intro
