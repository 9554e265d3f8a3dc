/*
 * Builds the tick-off list and the pieces shared by the student's pages. EducationListView turns
 * its entries into widgets once, in its constructor, and keeps both under the same index, which
 * activate relies on. Entries with a page are wrapped in a hero container that opens it; the
 * others get a button that calls activate. ProviderPage holds a StateView that runs the subclass's
 * build function again on changes, while EducationRefresh starts one reload at a time and checks
 * that it still exists before its callbacks touch it.
 */
#include "screens/homepage/drivingschool_tab/education_list_view.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "frame/appearance.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "ui/widgets/open_container.h"
#include "ui/widgets/optimal_width.h"
#include "utils/network/dialogs.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/tavik_snack_bar.h"

namespace homepage::drivingschool_tab {

using toolkit::Color;

// The text is escaped, but `attributes` goes into the tag as it is, so it must be valid Pango
// markup and begin with a space. The hex colour has no opacity, so a translucent colour adds an
// alpha attribute in whole percent, rounded down: 179 gives 179 * 100 / 255 = 70%.
Gtk::Label* coloredLabel(const std::string& text, Color color, const std::string& attributes) {
  auto* label = Gtk::manage(new Gtk::Label());
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", color.red(), color.green(), color.blue());
  const std::string alpha = color.alpha() < 255 ? " alpha=\"" + std::to_string(color.alpha() * 100 / 255) + "%\"" : "";
  label->set_markup("<span foreground=\"" + std::string(hex) + "\"" + alpha + attributes + ">" +
                    Glib::Markup::escape_text(text) + "</span>");
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return label;
}

// Without a student, a school or its learning algorithm, schoolColors gets an empty list and the
// theme's brightness. Otherwise the compartment colours are reversed, because they are handed on
// worst first.
SchoolColors schoolColorsOf(const provider::ApiProvider& provider, const frame::ThemeData& theme) {
  const auto& student = provider.student;
  const auto* school = student && student->drivingSchool ? student->drivingSchool.get() : nullptr;
  std::vector<Color> worstFirst;
  if (school && school->learningAlgorithm) {
    worstFirst = home::DrivingSchoolColors::regularCompartmentsColors(*school->learningAlgorithm, theme);
    std::reverse(worstFirst.begin(), worstFirst.end());
  }
  return schoolColors(worstFirst, theme.brightness == toolkit::Brightness::dark);
}

// With the default radii three rows get 12 and 4, 4 and 4, then 4 and 12 (top and bottom); a
// single row is both first and last and gets 12 all round.
toolkit::CornerRadii blockCorners(std::size_t index, std::size_t count, double large, double small) {
  const double top = index == 0 ? large : small;
  const double bottom = index + 1 == count ? large : small;
  return {top, top, bottom, bottom};
}

CornerBox::CornerBox(Gtk::Orientation orientation, int spacing, Color fill, toolkit::CornerRadii corners)
    : Gtk::Box(orientation, spacing), _fill(fill), _corners(corners) {
  set_app_paintable(true);
}

bool CornerBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The fill comes first, because the base class then draws the children over it.
  toolkit::roundedRectangle(cr, 0, 0, get_allocated_width(), get_allocated_height(), _corners);
  toolkit::setSourceColor(cr, _fill);
  cr->fill();
  return Gtk::Box::on_draw(cr);
}

EducationListView::EducationListView(std::vector<EducationListViewEntry> entries)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), _entries(std::move(entries)) {
  set_margin_top(16);
  const auto theme = home::themeAround(*this);
  const Color muted = theme.scheme.onSurfaceVariant;
  const Color stateColor = muted.withAlpha(179);
  for (std::size_t i = 0; i < _entries.size(); ++i) {
    const EducationListViewEntry& entry = _entries[i];
    auto* block = Gtk::manage(
        new CornerBox(Gtk::ORIENTATION_VERTICAL, 0, theme.cardColor, blockCorners(i, _entries.size())));
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    line->set_margin_start(16);
    line->set_margin_end(16);
    line->set_margin_top(12);
    line->set_margin_bottom(12);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts->set_valign(Gtk::ALIGN_CENTER);
    texts->pack_start(*coloredLabel(entry.title, theme.scheme.onSurface), false, false);
    if (!entry.subtitle.empty()) texts->pack_start(*coloredLabel(entry.subtitle, muted, " size=\"small\""), false, false);
    line->pack_start(*texts, true, true);
    // Done wins over the arrow: a finished item shows the tick even when it can still open a page.
    const char* icon = entry.done ? "check_circle" : entry.openBuilder ? "arrow_forward" : "radio_button_unchecked";
    auto* state = tavik::iconImage(icon, 24, entry.done ? theme.primaryColor : stateColor);
    state->set_valign(Gtk::ALIGN_CENTER);
    line->pack_end(*state, false, false);
    const std::string name = entry.subtitle.empty() ? entry.title : entry.title + ", " + entry.subtitle;

    Gtk::Widget* item = nullptr;
    if (entry.openBuilder) {
      // The whole block grows into the page.
      block->pack_start(*line, false, false);
      if (entry.child) block->pack_start(*entry.child(), false, false);
      ui::AnimatedHeroContainerOptions options;
      options.openPage = entry.openBuilder;
      options.closedRadius = 12;
      options.closedColor = Color(0x00000000);
      auto* hero = Gtk::manage(new ui::AnimatedHeroContainer(block, options));
      if (auto* well = hero->inkWell()) toolkit::setAccessible(*well, name, ATK_ROLE_PUSH_BUTTON);
      item = hero;
    } else {
      auto* button = Gtk::manage(new Gtk::Button());
      button->set_relief(Gtk::RELIEF_NONE);
      button->add(*line);
      toolkit::setAccessible(*button, name, ATK_ROLE_PUSH_BUTTON);
      // The index stays valid because _entries is not changed after construction.
      button->signal_clicked().connect([this, i] { activate(i); });
      block->pack_start(*button, false, false);
      // The child stands below the button, not inside it, so a click on the child does not run the
      // item's action.
      if (entry.child) block->pack_start(*entry.child(), false, false);
      item = block;
    }
    // Dims the whole item, child included, but leaves it clickable.
    if (entry.done) item->set_opacity(0.3);
    pack_start(*item, false, false);
    // One widget per entry, in the same order: activate finds the hero by the entry's index.
    _items.push_back(item);
  }
  show_all();
}

// Tries the page first, then the action, then the notice, so the action of an entry that also has
// a page is not run. An index past the end does nothing.
void EducationListView::activate(std::size_t index) {
  if (index >= _entries.size()) return;
  const EducationListViewEntry& entry = _entries[index];
  if (entry.openBuilder) {
    if (auto* hero = dynamic_cast<ui::AnimatedHeroContainer*>(_items[index])) hero->container().openContainer();
    return;
  }
  if (entry.action) {
    entry.action();
    return;
  }
  // Used as written: the school's own wording.
  tavik::showTavikSnackbar(*this, kOnlySchoolNotice);
}

void EducationRefresh::attach(Gtk::ScrolledWindow& scroller) {
  // `alive` is tested before `this` is used, as the signal can fire after the holder is gone.
  // Overshooting the bottom edge is ignored.
  scroller.signal_edge_overshot().connect([this, alive = _liveness.guard()](Gtk::PositionType position) {
    if (alive && position == Gtk::POS_TOP) _refresh();
  });
}

void EducationRefresh::_refresh() {
  if (_refreshing) return;
  _refreshing = true;
  // `self` and the guard are passed as arguments because a coroutine keeps its parameters in its
  // frame, while captures would die with the temporary lambda. tryAwait hands an exception back as
  // a value, so the flag is cleared after a failure too. The dialog needs nothing of the holder
  // and so comes before the liveness check.
  async::spawn([](EducationRefresh* self, async::LivenessGuard alive) -> async::Task<void> {
    const auto failure = (co_await async::tryAwait<std::exception>(self->_provider.getV2StudentEducation())).error;
    if (failure) network::DialogExtension::handle(failure);
    if (alive) self->_refreshing = false;
  }(this, _liveness.guard()));
}

ProviderPage::ProviderPage(provider::ApiProvider& provider, bool scaffold)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider) {
  if (scaffold) get_style_context()->add_class("tavik-scaffold");
}

void ProviderPage::start(std::function<Gtk::Widget*()> build) {
  _view = std::make_unique<toolkit::StateView>(std::move(build));
  pack_start(*_view, true, true);
  _view->watch(_provider);
  _view->watch(frame::themePreferenceProvider());
  show_all();
}

void ProviderPage::start(std::function<Gtk::Widget*()> build, std::initializer_list<provider::ProviderPart*> parts) {
  _view = std::make_unique<toolkit::StateView>(std::move(build));
  pack_start(*_view, true, true);
  // The list is read during this call and not kept, so a braced list at the call site is enough;
  // no part may be null.
  for (auto* part : parts) _view->watch(*part);
  _view->watch(frame::themePreferenceProvider());
  show_all();
}

void ProviderPage::rebuild() {
  if (_view) _view->markNeedsRebuild();
}

Gtk::Widget* makeFilledCard(std::optional<std::string> headline, std::vector<Gtk::Widget*> children,
                            ui::SimpleCardOptions options) {
  auto* card = Gtk::manage(new ui::SimpleCard(std::move(headline), children, options));
  // Runs after the card is built and changes just the children aligned to the start; a centred
  // child, such as the QR code, keeps its alignment. Null entries are skipped.
  for (auto* child : children)
    if (child && child->get_halign() == Gtk::ALIGN_START) child->set_halign(Gtk::ALIGN_FILL);
  return card;
}

ScrollingColumn makeScrollingColumn(int spacing) {
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // There is no sideways scrolling, so the column has to fit the width and long labels wrap.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(16);
  column->set_margin_bottom(24);
  scroller->add(*ui::optimalWidthClamp(*column));
  return {scroller, column};
}

Gtk::Widget* makeAppointmentIconRow(const std::string& icon, const std::string& text, std::optional<Color> color,
                                    Color headlineColor) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->set_margin_top(8);
  auto* image = tavik::iconImage(icon, 22, color.value_or(headlineColor));
  // Keeps the icon at the first line when the text wraps.
  image->set_valign(Gtk::ALIGN_START);
  row->pack_start(*image, false, false);
  Gtk::Label* label;
  if (color) {
    label = coloredLabel(text, *color, " size=\"large\"");
  } else {
    label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class("tavik-title-medium");
  }
  row->pack_start(*label, true, true);
  toolkit::setAccessibleName(*row, text);
  return row;
}

}  // namespace homepage::drivingschool_tab
