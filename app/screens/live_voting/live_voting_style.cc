/*
 * Holds the style sheet of the live-voting widgets and the two functions that put it to use.
 * installLiveVotingStyle parses the rules and registers them for the whole default screen, so
 * widgets pick them up through their style classes alone. styledLabel builds labels and turns
 * short class names into the lv- names the rules match. A label made before the sheet is installed
 * takes on its look once it is.
 */
#include "screens/live_voting/live_voting_style.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <sstream>

namespace live_voting {

namespace {

// The @tk_ colours are not defined in this sheet, so another provider on the screen must supply
// them. Specificity decides between the label rules: "button.lv-card label" outranks the plain
// ".lv-grey", so grey text inside a button card needs its own "label.lv-grey" rule or it would
// turn to full ink. The button rules clear background-image because a theme's gradient would cover
// the background-color.
constexpr const char* kStyle = R"css(
.lv-page { background-color: @tk_surface; }
.lv-card { background-color: @theme_base_color; border-radius: 12px; padding: 16px; border: 1px solid alpha(@tk_outline_variant, 0.6); }
.lv-card.lv-own { background-color: @tk_primary_container; border-color: transparent; }
.lv-card.lv-own label { color: @tk_on_primary_container; }
.lv-card.lv-own label.lv-sub { opacity: 0.75; }
.lv-row { padding: 8px 12px; }
button.lv-card { background-image: none; box-shadow: none; }
button.lv-card label { color: @theme_text_color; text-shadow: none; }
button.lv-card label.lv-grey { color: alpha(@theme_text_color, 0.66); }
.lv-emoji { font-size: 42px; }
.lv-emoji-small { font-size: 24px; }
.lv-title-large { font-size: 22px; }
.lv-title { font-size: 16px; font-weight: 500; }
.lv-title-small { font-size: 14px; font-weight: 500; }
.lv-heading { font-size: 18px; font-weight: 600; margin-top: 12px; }
.lv-bold { font-weight: 700; }
.lv-semibold { font-weight: 600; }
/* Grey text at two thirds of the ink: at 60 % it fell under the text contrast on the tinted page. */
.lv-grey, .lv-sub { color: alpha(@theme_text_color, 0.66); font-size: 12px; }
.lv-position { color: alpha(@theme_text_color, 0.66); }
.lv-green { color: #2E7D32; }
.lv-red { color: #C62828; }
.lv-orange { color: #E65100; }
.lv-question-text { font-size: 16px; font-weight: 500; }
.lv-question-second { font-size: 16px; opacity: 0.8; }
.lv-question-number { font-size: 16px; font-weight: 500; }
.lv-question-number-small { font-size: 14px; font-weight: 500; }
.lv-question-hint { color: alpha(@theme_text_color, 0.66); font-size: 12px; }
.lv-legend, .lv-legend-own { font-size: 12px; }
.lv-legend-own { font-weight: 700; }
button.lv-chip { border-radius: 8px; padding: 4px 12px; background-image: none; background-color: @theme_base_color;
  border: 1px solid @tk_outline_variant; box-shadow: none; }
button.lv-chip.lv-selected { background-color: @tk_secondary_container; border-color: transparent; }
button.lv-segment { border-radius: 0; padding: 6px 18px; background-image: none; background-color: @theme_base_color;
  border: 1px solid @tk_outline; box-shadow: none; }
button.lv-segment.lv-first { border-radius: 18px 0 0 18px; }
button.lv-segment.lv-last { border-radius: 0 18px 18px 0; }
button.lv-segment label { color: @theme_text_color; text-shadow: none; }
button.lv-segment.lv-selected { background-color: @tk_secondary_container; }
button.lv-segment.lv-selected label { color: @tk_on_secondary_container; }
button.lv-chip label { color: @theme_text_color; text-shadow: none; }
button.lv-chip.lv-selected label { color: @tk_on_secondary_container; }
button.lv-outlined label { color: @tk_primary; }
button.lv-filled { background-image: none; background-color: @tk_primary; border: none; border-radius: 20px; padding: 8px 20px; box-shadow: none; }
button.lv-filled label { color: @tk_on_primary; text-shadow: none; }
button.lv-filled:disabled { opacity: 0.6; }
button.lv-outlined { background-image: none; background-color: transparent; border: 1px solid @tk_outline; border-radius: 20px; padding: 8px 20px; box-shadow: none; }
button.lv-text { background-image: none; background-color: transparent; border: none; box-shadow: none; }
button.lv-text label { color: @tk_primary; }
.lv-open-card { background-color: @tk_primary_container; border-radius: 12px; padding: 12px 16px; }
button.lv-open-card { background-image: none; box-shadow: none; border: none; }
button.lv-open-card label { color: @tk_on_primary_container; text-shadow: none; }
.lv-question-image { border-radius: 16px; }
)css";

}  // namespace

// Needs an open display, since it asks for the default screen. Calls after the first return at the
// flag, so the provider is not stacked again.
void installLiveVotingStyle() {
  static bool done = false;
  if (done) return;
  done = true;
  auto rules = Gtk::CssProvider::create();
  rules->load_from_data(kStyle);
  // The screen keeps its own reference, so the provider outlives the local pointer. Application
  // priority puts these rules above the theme and below the user's own gtk.css.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), rules, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The classes are separated by blanks: "title bold" adds lv-title and lv-bold, an empty string
// adds none. The label is managed, so the container it is packed into owns it.
Gtk::Label* styledLabel(const std::string& text, const std::string& classes, bool centred) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_line_wrap(true);
  // Breaks inside a word only when the word alone is wider than the line.
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // xalign places the text block within the label; justify, set below, aligns the wrapped lines
  // with each other. Centred text needs both.
  label->set_xalign(centred ? 0.5f : 0.0f);
  if (centred) label->set_justify(Gtk::JUSTIFY_CENTER);
  std::istringstream words(classes);
  for (std::string c; words >> c;) label->get_style_context()->add_class("lv-" + c);
  return label;
}

}  // namespace live_voting
