/*
 * Builds the exam page as three strips in a vertical box: the question with its picture, the
 * option rows beside the ">" button, and the progress bar over the footer. The constructor sizes
 * them once from the window's width and height, so a different size needs a new view. Clicks only
 * report to the QuestionPage; refresh() then reads the selection, the session record and the
 * answered count back into the widgets kept as members. The footer's texts come from a function
 * that touches no widgets, run before the strips are built and again when the session record is
 * another one.
 */
#include "screens/question/official_exam_layout.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/auto_shrink_label.h"
#include "provider/api/api_provider.h"
#include "ui/format/formats.h"
#include "ui/widgets/semantic_ink_well.h"
#include "ui/widgets/simple_network_image.h"

namespace screens::question {

namespace {

// The hover and active states repeat the plain look so that the theme's own button states don't
// show through. The selected rules stand after the plain ones because .selected and :hover weigh
// the same in CSS, and then the later rule wins.
constexpr const char* kStyle = R"css(
.qs-official { background-color: #FFFFFF; }
.qs-official label, .qs-official .qs-official-text { color: #000000; }
.qs-official-top { border: 1px solid rgba(0, 0, 0, 0.4); border-radius: 2px; }
button.qs-official-option, button.qs-official-option:hover, button.qs-official-option:active {
  background-image: none; background-color: #FFFFFF; border: none; border-radius: 0; box-shadow: none;
  padding: 0; outline-color: #2196F3; }
button.qs-official-option.selected, button.qs-official-option.selected:hover { background-color: #E3F2FD; }
.qs-official-mark { background-color: #E0E0E0; }
button.qs-official-option.selected .qs-official-mark { background-color: #BBDEFB; }
button.qs-official-next, button.qs-official-next:hover, button.qs-official-next:active {
  background-image: none; background-color: #E0E0E0; border: none; border-radius: 0; box-shadow: none; padding: 0; }
button.qs-official-exit { color: #000000; background-image: none; background-color: transparent; border: none;
  box-shadow: none; }
)css";

// The rules are added for the whole screen, so one call serves each view built later; without the
// flag every new view would add another provider. The screen keeps its own reference, so the local
// one may go.
void installStyle() {
  static bool done = false;
  if (done) return;
  done = true;
  auto rules = Gtk::CssProvider::create();
  rules->load_from_data(kStyle);
  // Above the scoped theme of the screen: this page is white whatever the theme.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), rules, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
}

// Sets the size in device pixels, whatever the font resolution: Pango counts in units of 1/1024,
// so 24 px becomes 24576. The attribute spans the whole text and stays with the label when
// set_text() changes it, so refresh() need not set it again.
void setFontSize(Gtk::Label& label, double pixels) {
  Pango::AttrList attributes;
  auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(std::lround(pixels * PANGO_SCALE)));
  attributes.insert(size);
  label.set_attributes(attributes);
}

// The instant counts microseconds, the date wants whole seconds. The day is that of the computer's
// own time zone: 31 March 2025, 22:00 UTC, is shown in German summer time as 1 April.
std::string germanDay(const records::Instant& instant) {
  return ui::kGermanDayFormat.format(Glib::DateTime::create_now_local(static_cast<gint64>(instant.micros / 1000000)));
}

// The ">" of the exam computers: stretched 2.3 times in width and 4.5 times in height about its
// centre, and raised.
class NextArrow : public Gtk::DrawingArea {
 public:
  explicit NextArrow(double scale) : _scale(scale) {}

 protected:
  // The order of the transforms matters. The origin first goes to the area's centre, raised by 19
  // scaled pixels, then the axes are stretched, and the text starts at minus half its own size, so
  // it grows evenly about that point. In an area of 80 by 200 at scale 1 the origin is at 40, 81.
  // Stretching first would multiply the shift too.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    auto layout = create_pango_layout(">");
    Pango::FontDescription font;
    font.set_absolute_size(43 * _scale * PANGO_SCALE);
    font.set_weight(Pango::WEIGHT_NORMAL);
    layout->set_font_description(font);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    cr->set_source_rgb(0, 0, 0);
    cr->translate(w / 2, h / 2 - 19 * _scale);
    cr->scale(2.3, 4.5);
    cr->move_to(-tw / 2.0, -th / 2.0);
    layout->show_in_cairo_context(cr);
    return true;
  }

 private:
  double _scale;
};

}  // namespace

// A height of 1080 gives scale 1, inner height 994 and options height 621.25. At 586 the inner
// height is just 500, so the 9 come off: 312.5 becomes 303.5. Nothing is clamped, so the height
// has to be above 86.
OfficialExamSizes officialExamSizes(int windowHeight) {
  OfficialExamSizes sizes;
  sizes.scale = windowHeight / 1080.0;
  sizes.innerHeight = windowHeight - 86.0;
  sizes.optionsHeight = 0.625 * sizes.innerHeight - (sizes.innerHeight <= 500 ? 9 : 0);
  return sizes;
}

// Session and student may both be null: the candidate is then a single blank, and without a
// session no model is named and the catalogue stays the first one's first version. Each catalogue
// that holds a model of the session adds its short name, in the order of the session's ids.
OfficialExamFooter officialExamFooter(const records::List<models::V2QuestionCatalog>& catalogs,
                                      const models::V2LearningSession* session, const models::V2Student* student) {
  OfficialExamFooter footer;
  const auto* candidate = session ? session->student.get() : nullptr;
  // Both names come from the same person: once the session has a student, the signed-in one is not
  // asked, not even for an empty name.
  const std::string first = candidate ? candidate->firstname : student ? student->firstname : "";
  const std::string last = candidate ? candidate->surname : student ? student->surname : "";
  footer.candidate = first + " " + last;

  std::shared_ptr<models::V2QuestionCatalogVersion> version;
  // Both lists are tested because front() on an empty one is undefined. With either empty, the
  // version stays null until a model's catalogue supplies one.
  if (!catalogs.empty() && !catalogs.front()->versions.empty()) version = catalogs.front()->versions.front();
  bool firstModel = true;
  std::vector<std::string> names;
  if (session) {
    for (const auto id : session->examModelIDs) {
      for (const auto& catalog : catalogs) {
        for (const auto& model : catalog->examModels) {
          // A model without short names is passed over entirely: it adds no name and does not
          // count as the first model, so the next one with a name decides the catalogue version.
          if (model->id != id || model->abbreviations.empty()) continue;
          names.push_back(model->abbreviations.begin()->second);
          if (!firstModel) continue;
          firstModel = false;
          // This search starts over at the first catalogue and asks for the id alone. It can
          // therefore stop at an earlier catalogue than the one in the outer loop, if the model
          // has no short name there.
          for (const auto& holder : catalogs) {
            const bool holds = std::any_of(holder->examModels.begin(), holder->examModels.end(),
                                           [id](const auto& m) { return m->id == id; });
            if (!holds) continue;
            for (const auto& candidateVersion : holder->versions)
              if (candidateVersion->selected) {
                version = candidateVersion;
                break;
              }
            // The first catalogue that holds the model ends the search, whether or not one of its
            // versions is selected; later catalogues are not tried.
            break;
          }
        }
      }
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) footer.examModels += (i ? ", " : "") + names[i];
  if (version) footer.catalog = intl::intl("Fragenkatalog") + " " + germanDay(version->validFrom);
  return footer;
}

// The sizes have to be there before the strips are built, and the footer's texts before _bottom(),
// which puts them into its labels. The prefetched picture is handed on to _top(), which keeps it
// or lets it go.
OfficialExamView::OfficialExamView(OfficialExamViewInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _session(inputs.session),
      _page(&inputs.page),
      _width(inputs.width),
      _height(inputs.height),
      _sizes(officialExamSizes(inputs.height)),
      _onExit(std::move(inputs.onExit)),
      _onEnlarge(std::move(inputs.onEnlargePicture)) {
  installStyle();
  get_style_context()->add_class("qs-official");
  auto& api = _session.provider();
  // Kept to notice a new record: refresh() compares this address with the session's current one.
  _footerSession = _session.learningSession().get();
  _footer = officialExamFooter(api.questionCatalogs, _footerSession, api.student.get());
  pack_start(*_top(std::move(inputs.prefetched)), false, false);
  pack_start(*_middle(), false, false);
  pack_start(*_bottom(), true, true);
  // The option marks are created without text and get their numbers here, so this has to follow
  // _middle().
  refresh();
}

// Takes three tenths of the inner height, 298 pixels in a window of 1080. Owns the prefetched
// picture from here on: if it doesn't fit the question, it is destroyed when this method returns.
Gtk::Widget* OfficialExamView::_top(std::unique_ptr<ui::SimpleNetworkImage> prefetched) {
  const double s = _sizes.scale;
  const auto& question = *_page->question().question;
  const bool picture = question.image && !question.image->url.empty();
  auto* area = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  area->get_style_context()->add_class("qs-official-top");
  const int height = static_cast<int>(std::lround(0.3 * _sizes.innerHeight));
  area->set_size_request(-1, height);
  area->set_margin_start(8);
  area->set_margin_end(8);
  area->set_margin_top(8);
  area->set_margin_bottom(8);
  const int padding = static_cast<int>(std::lround(8 * s));
  _question = Gtk::manage(new toolkit::AutoShrinkLabel(_page->content()->question, 5, 30 * s, 12));
  _question->get_style_context()->add_class("qs-official-text");
  toolkit::setAccessibleName(*_question, _page->content()->question);
  // Takes off the label's own two margins and the area's two of 8. At 1920 by 1080 that leaves
  // 1152 − 32 = 1120 pixels beside a picture and 1728 − 32 = 1696 without one. The next line keeps
  // at least 50 for narrow windows.
  const int textWidth = static_cast<int>(_width * (picture ? 0.6 : 0.9)) - 2 * padding - 16;
  _question->set_size_request(std::max(textWidth, 50), -1);
  _question->set_margin_start(padding);
  _question->set_margin_end(padding);
  _question->set_margin_top(padding);
  _question->set_margin_bottom(padding);
  _question->set_valign(Gtk::ALIGN_START);
  area->pack_start(*_question, false, false);
  if (picture) {
    // 3:2 and fitted to the width, at most 40 % of the window and the area's height.
    const int maxHeight = height - 2;
    // Whichever limit is smaller decides. At 1920 by 1080 the width allows 768, but the 296 pixels
    // inside the area's border allow only 444, so the picture is 444 by 296.
    const int pictureWidth = std::min(static_cast<int>(_width * 0.4), static_cast<int>(maxHeight * 1.5));
    ui::SimpleNetworkImageOptions options;
    if (question.imageAlternating) options.alternativeAddress = question.imageAlternating->url;
    options.blurHash = question.image->blurHash;
    options.fit = ui::ImageFit::contain;
    // The prefetched picture may belong to another question, so its address has to be one of this
    // question's two. The alternative counts as well, since that may be the one it is using.
    const bool fits = prefetched && !prefetched->currentAddress().empty() &&
                      (prefetched->currentAddress() == question.image->url ||
                       (question.imageAlternating && prefetched->currentAddress() == question.imageAlternating->url));
    // release() gives up the unique_ptr's ownership to the container the widget is put in; if both
    // kept it, it would be deleted twice. The options above serve only a newly made picture.
    auto* image = fits ? Gtk::manage(prefetched.release())
                       : Gtk::manage(new ui::SimpleNetworkImage(question.image->url, options, _session.clock()));
    image->set_size_request(pictureWidth, static_cast<int>(pictureWidth / 1.5));
    auto* well = Gtk::manage(new ui::SemanticInkWell(image,
                                                     ui::InkWell{[this] {
                                                                   // Looks the question up through _page when pressed,
                                                                   // so it follows attach(). Without a callback the
                                                                   // press does nothing.
                                                                   if (_onEnlarge) _onEnlarge(*_page->question().question);
                                                                 },
                                                                 {},
                                                                 0},
                                                     intl::intl("Bild vergrößern"), std::nullopt, _session.clock()));
    well->set_valign(Gtk::ALIGN_CENTER);
    // Set only for a question with a picture; picture() and pictureButton() otherwise return null.
    _picture = image;
    _pictureButton = well;
    area->pack_end(*well, false, false);
  }
  return area;
}

// Rows and marks are appended in the order of the answers, so one index means the same option in
// the answers, the page's selection, _rows and _marks.
Gtk::Widget* OfficialExamView::_middle() {
  const double s = _sizes.scale;
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  const int height = static_cast<int>(std::lround(_sizes.optionsHeight));
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  // Shares the height evenly whatever the lengths of the texts: three answers in 621 pixels get
  // 207 each, margins included.
  column->set_homogeneous(true);
  // Leaves room for the ">" button, 80 pixels at scale 1, and its end margin of 15. A window 1920
  // wide and 1080 high gives the options 1824.
  column->set_size_request(std::max(0, _width - static_cast<int>(std::lround(80 * s + 16))), height);
  const auto& answers = _page->content()->answers;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    auto* option = Gtk::manage(new Gtk::Button());
    option->get_style_context()->add_class("qs-official-option");
    option->set_margin_start(16);
    option->set_margin_end(16);
    option->set_margin_top(3);
    option->set_margin_bottom(3);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    auto* markBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    markBox->get_style_context()->add_class("qs-official-mark");
    const int box = static_cast<int>(std::lround(50 * s));
    markBox->set_size_request(box, box);
    markBox->set_valign(Gtk::ALIGN_CENTER);
    markBox->set_margin_start(16);
    auto* mark = Gtk::manage(new Gtk::Label());
    setFontSize(*mark, 24 * s);
    markBox->set_center_widget(*mark);
    content->pack_start(*markBox, false, false);
    auto* text = Gtk::manage(new toolkit::AutoShrinkLabel(answers.ptr(i)->text, 5, 20 * s, 8));
    text->get_style_context()->add_class("qs-official-text");
    text->set_valign(Gtk::ALIGN_CENTER);
    content->pack_start(*text, true, true);
    option->add(*content);
    // Names the row by its answer alone, without the number or "X" of the mark.
    toolkit::setAccessibleName(*option, answers.ptr(i)->text);
    // Passes on the option's index and changes nothing on screen; the mark turns to "X" when
    // refresh() reads the selection.
    option->signal_clicked().connect([this, i] { _page->clickedAnswer(i); });
    column->pack_start(*option, true, true);
    _rows.push_back(option);
    _marks.push_back(mark);
  }
  row->pack_start(*column, false, false);
  _next = Gtk::manage(new Gtk::Button());
  _next->get_style_context()->add_class("qs-official-next");
  _next->set_size_request(static_cast<int>(std::lround(80 * s)), static_cast<int>(std::lround(200 * s)));
  _next->set_valign(Gtk::ALIGN_CENTER);
  _next->set_margin_end(15);
  _next->add(*Gtk::manage(new NextArrow(s)));
  // The arrow is painted, not a label, so the button has no text to take a name from.
  toolkit::setAccessibleName(*_next, ">");
  // Goes through the same call as the reveal button of the other layouts; the page decides what
  // the press does.
  _next->signal_clicked().connect([this] { _page->revealClicked(); });
  row->pack_end(*_next, false, false);
  return row;
}

// Fills the height the other two strips leave. The bar and the footer are packed from the top and
// the exit button from the end, so spare room falls between them.
Gtk::Widget* OfficialExamView::_bottom() {
  const double s = _sizes.scale;
  // Top down: the progress track 16 s below the strip's top, the texts 44 s below it, the exit
  // button at the bottom left.
  auto* strip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  const int barHeight = static_cast<int>(std::lround(12 * s));
  const int barTop = static_cast<int>(std::lround(16 * s));
  _bar = Gtk::manage(new Gtk::DrawingArea());
  _bar->set_size_request(-1, barHeight);
  _bar->set_margin_top(barTop);
  _bar->set_margin_start(32);
  _bar->set_margin_end(32);
  // Reads _progress at each drawing, so refresh() only has to store the number and ask for a
  // redraw. The blue part is painted over the full grey track: a quarter of 1856 pixels is 464.
  _bar->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = _bar->get_allocated_width(), h = _bar->get_allocated_height();
    cr->set_source_rgb(0xE0 / 255.0, 0xE0 / 255.0, 0xE0 / 255.0);
    cr->rectangle(0, 0, w, h);
    cr->fill();
    cr->set_source_rgb(0x21 / 255.0, 0x96 / 255.0, 0xF3 / 255.0);
    cr->rectangle(0, 0, w * _progress, h);
    cr->fill();
    return true;
  });
  strip->pack_start(*_bar, false, false);

  auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  footer->set_size_request(static_cast<int>(_width * 0.8), -1);
  footer->set_halign(Gtk::ALIGN_CENTER);
  // The 44 count from the strip's top, but the margin begins below the bar, so the bar's margin
  // and height come off: 44 − 16 − 12 = 16 at scale 1. The floor at 0 keeps the margin from going
  // negative.
  footer->set_margin_top(std::max(0, static_cast<int>(std::lround(44 * s)) - barTop - barHeight));
  auto text = [s](const std::string& value) {
    auto* label = Gtk::manage(new Gtk::Label(value));
    setFontSize(*label, 16 * s);
    label->set_single_line_mode(true);
    return label;
  };
  _footerLabels[0] = text(_footer.candidate);
  _footerLabels[1] = text(_footer.examModels);
  _footerLabels[2] = text(_footer.catalog);
  footer->pack_start(*_footerLabels[0], false, false);
  // As the centre widget the models stay in the middle of the footer although the texts at its
  // sides differ in length, as long as there is room.
  footer->set_center_widget(*_footerLabels[1]);
  footer->pack_end(*_footerLabels[2], false, false);
  strip->pack_start(*footer, false, false);

  // The button exists only together with its callback, which is why the click handler calls it
  // untested and exitButton() can be null.
  if (_onExit) {
    _exit = Gtk::manage(new Gtk::Button());
    _exit->get_style_context()->add_class("qs-official-exit");
    _exit->set_image_from_icon_name("application-exit-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    _exit->set_tooltip_text(intl::intl("Prüfung verlassen"));
    toolkit::setAccessibleName(*_exit, intl::intl("Prüfung verlassen"));
    _exit->set_halign(Gtk::ALIGN_START);
    _exit->set_valign(Gtk::ALIGN_END);
    _exit->set_margin_start(8);
    _exit->set_margin_bottom(4);
    _exit->signal_clicked().connect([this] { _onExit(); });
    strip->pack_end(*_exit, false, false);
  }
  return strip;
}

// An index past the last option gives an empty string.
std::string OfficialExamView::optionMark(std::size_t i) const {
  return i < _marks.size() ? std::string(_marks[i]->get_text()) : "";
}

// Only copies state into the widgets, so it can be called as often as needed. It doesn't rebuild
// the rows or the question's text.
void OfficialExamView::refresh() {
  const auto& selection = _page->selection();
  for (std::size_t i = 0; i < _rows.size(); ++i) {
    const bool selected = i < selection.size() && selection[i];
    // The selection may be shorter than the rows, and a missing entry counts as not selected:
    // {false, true} over three rows shows "1", "X", "3".
    _marks[i]->set_text(selected ? "X" : std::to_string(i + 1));
    auto style = _rows[i]->get_style_context();
    if (selected) style->add_class("selected");
    else style->remove_class("selected");
  }
  // The session record arrives after the first page is shown, and with it the exam models.
  if (_footerSession != _session.learningSession().get()) {
    // A different record object triggers this, not a change inside the same one.
    _footerSession = _session.learningSession().get();
    auto& api = _session.provider();
    _footer = officialExamFooter(api.questionCatalogs, _footerSession, api.student.get());
    // The three labels are made together in _bottom(), so the first stands for all of them.
    if (_footerLabels[0]) {
      _footerLabels[0]->set_text(_footer.candidate);
      _footerLabels[1]->set_text(_footer.examModels);
      _footerLabels[2]->set_text(_footer.catalog);
    }
  }
  const auto count = _session.questions().size();
  // Without questions the bar stays empty instead of dividing by zero; 6 answered of 30 give 0.2.
  _progress = count ? std::clamp(double(_session.answeredCount()) / double(count), 0.0, 1.0) : 0.0;
  if (_bar) _bar->queue_draw();
}

}  // namespace screens::question
