// A plain-text label whose restyles that change only its colour repaint it without measuring it
// again. GTK 3 takes any change of a label's text colour (a state class on a card above it, a
// hover) for a change of its size; a wrapped label measured anew lays its text out at width zero,
// one line per word or character, for each size it is asked, which costs milliseconds in the frame
// that shows the change.
#pragma once

#include <gtkmm/label.h>

#include <optional>
#include <string>

namespace toolkit {

// The rules that style it may change its colour and background and nothing that moves its text;
// a change of its font, padding, border, margin, minimum size or opacity is taken as GTK takes it
// (it is measured again), while letter spacing, decorations and shadows are not watched. Markup
// labels (their links restyle) are always taken as GTK takes them.
class RecolourLabel : public Gtk::Label {
 public:
  RecolourLabel() = default;
  explicit RecolourLabel(const std::string& text) : Gtk::Label(text) {}

 protected:
  void on_style_updated() override;

 private:
  // What of its style moves or sizes its text.
  struct SizeLooks {
    std::string font;
    Gtk::Border padding, border, margin;
    int minWidth = 0, minHeight = 0;
    double opacity = 1;
    bool operator==(const SizeLooks& other) const;
  };
  SizeLooks _sizeLooks();

  // As of its last restyle in a window; none while it is in none.
  std::optional<SizeLooks> _looks;
};

}  // namespace toolkit
