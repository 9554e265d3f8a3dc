/*
 * Lets the user pick exam modules from a grid of tiles and starts an exam on them. The page and
 * its tile grid share one choice object: a tap toggles it, the page renews its title and start
 * button at once, and the grid rebuilds its tiles on a later turn. Starting goes through a
 * password dialog where one is required, then draws the questions in a coroutine and hands them on
 * with the chosen models. Work that runs later carries a liveness guard, because the widget may be
 * gone by then.
 */
#include "screens/exam/exam_models_selection.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <cctype>

#include "frame/theme.h"
#include "frame/locked_modes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/focus_place.h"
#include "provider/api/api_provider.h"
#include "screens/exam/exam_assembly.h"
#include "ui/log/logger.h"
#include "ui/widgets/simple_button.h"
#include "ui/widgets/simple_card.h"
#include "widgets/home/exam_model_info.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_animations.h"

namespace screens::exam {

namespace {

constexpr double kTileGap = 8;
// Width over height: a tile 120 wide is 100 high.
constexpr double kTileAspect = 1.2;

// `css` is pasted between the braces, so it must be plain declarations without a selector. The
// provider is added to this label's own style context and therefore styles no other widget.
Gtk::Label* textLabel(const std::string& text, const std::string& css) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_line_wrap(true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_max_width_chars(60);
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data("label { " + css + " }");
  label->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  toolkit::setAccessibleName(*label, text);
  return label;
}

// `child` in the middle half of the width.
Gtk::Widget* middleHalf(Gtk::Widget& child) {
  auto* grid = Gtk::manage(new Gtk::Grid());
  grid->set_column_homogeneous(true);
  // The empty boxes hold the outer columns open; without them the grid would consist of the
  // child's two columns alone. At a width of 400 the four columns are 100 each and the child gets
  // 200.
  grid->attach(*Gtk::manage(new Gtk::Box()), 0, 0, 1, 1);
  grid->attach(child, 1, 0, 2, 1);
  grid->attach(*Gtk::manage(new Gtk::Box()), 3, 0, 1, 1);
  return grid;
}

// The German name if there is a non-empty one, otherwise the id in capitals: an id "en" without a
// name is shown as "EN" after its emoji.
std::string languageLabel(const models::V2Language& language) {
  std::string name;
  if (const auto* german = language.designations.find("de"); german && !german->empty()) {
    name = *german;
  } else {
    name = language.id;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  }
  return language.emoji + " " + name;
}

}  // namespace

// The gaps come off first and the columns share the rest: a width of 400 gives two tiles of (400 -
// 8) / 2 = 196, and 466 gives three of (466 - 16) / 3 = 150 by 125. A width smaller than the gaps
// gives size 0, not a negative one.
TileGrid tileGridFor(double width, bool examComputer) {
  TileGrid grid;
  grid.columns = examComputer || width >= 450 ? 3 : 2;
  grid.tileWidth = std::max(0.0, (width - (grid.columns - 1) * kTileGap) / grid.columns);
  grid.tileHeight = grid.tileWidth / kTileAspect;
  return grid;
}

// Takes the models the student is currently studying, in the order of the goal's settings, and
// skips those not offered. If none remain, or there is no student or goal, the offered list stands
// in. Either way at most the first two are kept, and the result holds the offered pointers
// themselves, which ExamModelChoice compares.
std::vector<ExamModelPtr> preselectedModels(const ExamModelList& offered, const models::V2Student* student, bool preselect) {
  if (!preselect) return {};
  std::vector<ExamModelPtr> studying;
  if (student && student->goal) {
    for (const auto& setting : student->goal->examModelSettings) {
      if (!setting->currentlyStudying) continue;
      auto found = std::find_if(offered.begin(), offered.end(),
                                [&](const ExamModelPtr& m) { return m->id == setting->examModelID; });
      if (found != offered.end()) studying.push_back(*found);
    }
  }
  if (studying.empty()) studying.assign(offered.begin(), offered.end());
  if (studying.size() > 2) studying.resize(2);
  return studying;
}

// The choice keeps the order of tapping: a model switched off and on again moves to the end, and
// the exam's questions are later drawn in that order.
void ExamModelChoice::toggle(const ExamModelPtr& model) {
  auto it = std::find(_chosen.begin(), _chosen.end(), model);
  if (it != _chosen.end()) {
    _chosen.erase(it);
    return;
  }
  _chosen.push_back(model);
}

// Compares pointers, not ids: another object for the same model does not count as chosen.
bool ExamModelChoice::contains(const ExamModelPtr& model) const {
  return std::find(_chosen.begin(), _chosen.end(), model) != _chosen.end();
}

ExamModelList ExamModelChoice::list() const {
  ExamModelList list;
  for (const auto& model : _chosen) list.push_back(model);
  return list;
}

// ---------------------------------------------------------------- tiles

namespace {
ui::SelectableIconCardOptions cardOptions(const models::V2ExamModel& model, bool selected, std::function<void()> onTap,
                                          std::optional<toolkit::Color> color) {
  const auto info = home::additionalInfo(model);
  ui::SelectableIconCardOptions options;
  options.icon = tavik::iconThemeName(info.icon);
  options.label = info.label;
  options.selected = selected;
  // The state the card reports is ignored. The shared choice decides, and the rebuilt card takes
  // its selected state from there.
  options.onChanged = [onTap](bool) { onTap(); };
  options.cornerRadius = 8;
  options.color = color;
  return options;
}
}  // namespace

// The base is built before the member, so `examModel` is still intact when cardOptions reads it.
// The body has to use `_examModel`, as the parameter has been moved from by then.
ExamModelSelectionCard::ExamModelSelectionCard(ExamModelPtr examModel, bool selected, std::function<void()> onTap,
                                               std::optional<toolkit::Color> color, const toolkit::ColorScheme& scheme)
    : ui::SelectableIconCard(cardOptions(*examModel, selected, std::move(onTap), color), scheme),
      _examModel(std::move(examModel)) {
  toolkit::setAccessibleName(*this, home::additionalInfo(*_examModel).label);
}

// `selected` is changed in place by taps and must outlive this widget.
ExamModelSelection::ExamModelSelection(ExamModelList examModels, ExamModelChoice& selected,
                                       std::function<void(const ExamModelChoice&)> onChanged,
                                       std::optional<toolkit::Color> color, bool examComputer,
                                       const toolkit::ColorScheme& scheme)
    : _examModels(std::move(examModels)),
      _selected(selected),
      _onChanged(std::move(onChanged)),
      _color(color),
      _examComputer(examComputer),
      _scheme(scheme) {
  // The cards show the selection themselves; the flow box's own would be a second one beside it.
  _flow.set_selection_mode(Gtk::SELECTION_NONE);
  _flow.set_homogeneous(true);
  _flow.set_row_spacing(static_cast<guint>(kTileGap));
  _flow.set_column_spacing(static_cast<guint>(kTileGap));
  _flow.set_halign(Gtk::ALIGN_CENTER);
  // The tiles' own size is the grid's: their flow-box slots add nothing around them.
  _flow.get_style_context()->add_class("tavik-exam-model-tiles");
  // Done once per process, since the provider applies to the whole screen and its class selector
  // reaches later grids too.
  static const bool styled = [] {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(".tavik-exam-model-tiles flowboxchild { padding: 0; margin: 0; }");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return true;
  }();
  (void)styled;
  add(_flow);
  _build();
}

// Replaces all tiles with new ones made from the current choice. The focus is noted before the old
// tiles go and restored only when the new ones are shown, because a hidden widget cannot take it.
void ExamModelSelection::_build() {
  toolkit::FocusPlace focus(_flow);
  for (auto* child : _flow.get_children()) _flow.remove(*child);
  // These are plain pointers to the managed cards just removed, so they must go as well.
  _cards.clear();
  for (const auto& model : _examModels) {
    auto* card = Gtk::manage(new ExamModelSelectionCard(
        model, _selected.contains(model),
        [this, model] {
          // Toggled before the callback, so that the page already counts the new choice.
          _selected.toggle(model);
          if (_onChanged) _onChanged(_selected);
          // The tiles show the new choice; rebuilt after the tap's own handling is over.
          async::post(_liveness.guard(), [this] { _build(); });
        },
        _color, _scheme));
    _cards.push_back(card);
    _flow.add(*card);
    // The grid's cell takes the focus before its tile does: a screen reader names it the same.
    if (auto* cell = card->get_parent()) toolkit::setAccessibleName(*cell, home::additionalInfo(*model).label);
  }
  // New cards have no size request yet; without this they would stay at their content size until
  // the width next changes.
  _applySizes();
  _flow.show_all();
  focus.restore();
}

void ExamModelSelection::_applySizes() {
  if (_width <= 0) return;
  _grid = tileGridFor(_width, _examComputer);
  // Fewer tiles than columns make one row only as wide as they are, so that it can be centred.
  const auto perLine = std::clamp<std::size_t>(_cards.size(), 1, static_cast<std::size_t>(_grid.columns));
  // Two tiles in a three-column grid give a minimum of 2 and a maximum of 3. With no tiles the
  // clamp still yields 1.
  _flow.set_min_children_per_line(static_cast<guint>(perLine));
  _flow.set_max_children_per_line(static_cast<guint>(_grid.columns));
  for (auto* card : _cards) card->set_size_request(static_cast<int>(_grid.tileWidth), static_cast<int>(_grid.tileHeight));
}

Gtk::SizeRequestMode ExamModelSelection::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void ExamModelSelection::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // Nothing at least; at best the tiles as they are (a card that sizes to its content keeps them).
  int flowMinimum = 0;
  _flow.get_preferred_width(flowMinimum, natural);
  // The tiles' size requests stem from the last width. Passing their minimum on would stop the
  // grid from ever becoming narrower.
  minimum = 0;
}

void ExamModelSelection::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  // Until the tiles follow a narrower width, the grid is as high as at its present tile size.
  int flowMinimum = 0, flowNatural = 0;
  _flow.get_preferred_width(flowMinimum, flowNatural);
  _flow.get_preferred_height_for_width(std::max(width, flowMinimum), minimum, natural);
}

// Works in two passes: the tiles are placed now at their present size, and a changed width resizes
// them on a later turn, which queues another layout. `_width` is stored first, so that the next
// pass at the same width posts nothing and the cycle ends.
void ExamModelSelection::on_size_allocate(Gtk::Allocation& allocation) {
  const int width = allocation.get_width();
  if (width != _width) {
    _width = width;
    // Sizes change on a later turn: a size request inside an allocation would be lost.
    async::post(_liveness.guard(), [this] {
      _applySizes();
      queue_resize();
    });
  }
  set_allocation(allocation);
  // The tiles' widest row, centred. Until the tiles follow a new width they keep their size,
  // for one frame wider than the grid.
  int flowMinimum = 0, flowNatural = 0;
  _flow.get_preferred_width(flowMinimum, flowNatural);
  const auto perLine = static_cast<int>(std::min<std::size_t>(_cards.size(), static_cast<std::size_t>(_grid.columns)));
  // Two tiles of 196 and one gap of 8 make a row of 400.
  const int row = perLine * static_cast<int>(_grid.tileWidth) + std::max(perLine - 1, 0) * static_cast<int>(kTileGap);
  // The row is cut to the space given, but not below the flow box's own minimum, and stays at
  // least 1 wide when there are no tiles.
  const int flowWidth = std::max({std::min(row, allocation.get_width()), flowMinimum, 1});
  Gtk::Allocation flow = allocation;
  // A row wider than the space starts at the left edge instead of at a negative offset.
  flow.set_x(allocation.get_x() + std::max(0, (allocation.get_width() - flowWidth) / 2));
  flow.set_width(flowWidth);
  // At the top, as high as its rows; the page spreads its groups over the height.
  int rowsMinimum = 0, rowsNatural = 0;
  _flow.get_preferred_height_for_width(flowWidth, rowsMinimum, rowsNatural);
  flow.set_height(std::max(rowsMinimum, std::min(rowsNatural, allocation.get_height())));
  _flow.size_allocate(flow);
}

// ---------------------------------------------------------------- the page

ExamModelsSelection::ExamModelsSelection(provider::ApiProvider& provider, OnStart onStart, ExamModelList examModels,
                                         bool preselect, ExamModelsSelectionOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _onStart(std::move(onStart)),
      _examModels(std::move(examModels)),
      _options(std::move(options)),
      _examComputer(_options.examComputer.value_or(frame::Exam::activated())) {
  get_style_context()->add_class("tavik-scaffold");
  if (_options.random)
    _random = std::shared_ptr<randomness::RandomSource>(_options.random, [](randomness::RandomSource*) {});
  else _random = std::make_shared<randomness::SeededRandomSource>(randomness::SeededRandomSource::fromEntropy());
  if (!_options.scheme) _options.scheme = frame::schemeInForce();
  // Must be set before _build, which reads the choice for the tiles, the title and the button.
  _choice = ExamModelChoice(preselectedModels(_examModels, _provider.student.get(), preselect));
  _build();
}

void ExamModelsSelection::_build() {
  _title = Gtk::manage(new Gtk::Label());
  _title->get_style_context()->add_class("tavik-app-bar-title");
  tavik::SimpleAppBarOptions bar;
  bar.title = _title;
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // Without sideways scrolling the column has to fit the window's width, and the tile grid sizes
  // itself by that.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  pack_start(*scroller, true, true);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(16);
  column->set_margin_bottom(16);
  scroller->add(*column);

  auto* intro = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  intro->pack_start(*Gtk::manage(new tavik::TavikEmoji("📝", 80)), false, false);
  if (_examComputer) {
    intro->pack_start(*textLabel(intl::intl("Vorprüfung"), "font-size: 24px; font-weight: 500;"), false, false);
    intro->pack_start(*textLabel(intl::intl("Überprüfe ob du für die echte Prüfung schon fit bist."), ""), false, false);
  } else {
    intro->pack_start(*textLabel(intl::intl("Teste dein Geschick"), "font-size: 24px; font-weight: 500;"), false, false);
    intro->pack_start(*textLabel(intl::intl("Überprüfe ob du für die echte Prüfung schon fit bist. Dein Fortschritt "
                                            "wird genau wie beim Lernen gespeichert."),
                                 ""),
                      false, false);
  }

  if (_examComputer) {
    // Centred: the introduction, the two cards side by side, the button.
    column->set_valign(Gtk::ALIGN_CENTER);
    column->pack_start(*intro, false, false);
    auto* cards = Gtk::manage(new Gtk::Grid());
    cards->set_column_homogeneous(true);
    cards->set_column_spacing(16);
    ui::SimpleCardOptions cardOptions;
    // The card titles stand as they are, without the text lookup.
    cards->attach(*Gtk::manage(new ui::SimpleCard(std::string("Module"), {&_gridHolder}, cardOptions)), 0, 0, 1, 1);
    cards->attach(*Gtk::manage(new ui::SimpleCard(std::string("Sprache"), {_languageCard()}, cardOptions)), 1, 0, 1, 1);
    column->pack_start(*cards, false, false);
    column->pack_start(_buttonHolder, false, false);
  } else {
    // The three groups spread over the height.
    column->set_homogeneous(false);
    // Expanding without filling gives each group a share of the spare height and leaves it centred
    // there at its own size.
    column->pack_start(*intro, true, false);
    column->pack_start(*middleHalf(_gridHolder), true, false);
    column->pack_start(_buttonHolder, true, false);
  }
  _buttonHolder.set_halign(Gtk::ALIGN_CENTER);

  std::optional<toolkit::Color> tileColor;
  if (_examComputer) tileColor = _options.scheme->surface;
  // The callback ignores its argument, as that is the page's own `_choice`.
  _selection = Gtk::manage(new ExamModelSelection(
      _examModels, _choice, [this](const ExamModelChoice&) { _onChanged(); }, tileColor, _examComputer, *_options.scheme));
  _gridHolder.pack_start(*_selection, false, false);
  // The change callback runs only on taps, so the title and button for the preselection are made
  // here.
  _rebuildChoiceParts();
  show_all();
}

Gtk::Widget* ExamModelsSelection::_languageCard() {
  auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  Gtk::RadioButton::Group group;
  bool first = true;
  for (const auto& language : _provider.languages) {
    if (!first) list->pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    first = false;
    const std::string label = languageLabel(*language);
    auto* entry = Gtk::manage(new Gtk::RadioButton(group, label));
    toolkit::setAccessibleName(*entry, label);
    // A language without an id counts as German.
    const std::string code = language->id.empty() ? std::string("de") : language->id;
    entry->set_active(code == _languageCode);
    entry->signal_toggled().connect([this, entry, code] {
      // A switch toggles both the entry left and the one taken; only the one now active may store
      // its code. The code takes effect when the exam starts.
      if (entry->get_active()) _languageCode = code;
    });
    list->pack_start(*entry, false, false);
  }
  return list;
}

void ExamModelsSelection::_onChanged() {
  ++_changes;
  _rebuildChoiceParts();
}

void ExamModelsSelection::_rebuildChoiceParts() {
  const auto amount = static_cast<std::int64_t>(_choice.chosen().size());
  _title->set_text(
      intl::IntlLocalizations::i18nPlural("{amount} Module ausgewählt", {{"amount", std::to_string(amount)}}, amount));
  for (auto* child : _buttonHolder.get_children()) _buttonHolder.remove(*child);
  std::function<void()> press;
  // Without a startable choice the button gets an empty handler. It is made anew on each change
  // because the handler is given at construction.
  if (canStart()) press = [this] { startPressed(); };
  auto* button = Gtk::manage(new ui::SimpleButton(intl::intl("Prüfung starten"), press));
  _buttonHolder.pack_start(*button, false, false);
  button->show_all();
}

void ExamModelsSelection::startPressed() {
  if (!canStart()) return;
  const auto& computer = _provider.examComputer;
  if (_examComputer && computer && computer->passwordPromptOnManualExam) {
    // Without a password dialog the exam stays closed rather than open without its check.
    if (!_options.showPasswordDialog) {
      ui::Logger().warning("exam start refused: the password dialog is missing");
      return;
    }
    // The dialog may answer after the page has closed, so its callback checks the guard before it
    // uses `this`.
    auto alive = _liveness.guard();
    _options.showPasswordDialog(*this, [this, alive] {
      if (alive) async::spawn(startExam());
    });
    return;
  }
  async::spawn(startExam());
}

async::Task<void> ExamModelsSelection::startExam() {
  // The flag is set before the first wait, so a second start while the sets are being drawn
  // returns at once.
  if (!canStart() || _assembling) co_return;
  _assembling = true;
  auto alive = _liveness.guard();
  auto& provider = _provider;
  // A copy made before the wait: taps during the drawing change the page's choice, but not this
  // exam.
  const auto models = _choice.list();
  // The page may close while the sets are drawn; the random source stays with the task.
  const auto random = _random;
  auto questions = co_await assembleExamQuestions(models, provider.questionCalculator, *random);
  // Checked before any member is touched, even `_assembling`, since the page may have gone during
  // the wait.
  if (!alive) co_return;
  _assembling = false;
  if (_examComputer) {
    // Also makes the provider's language, and so the question texts, follow.
    intl::IntlLocalizations::setLocale(intl::Locale(_languageCode));
    if (_onStart) {
      _onStart(models, questions, *this);
    } else {
      callback(models, questions, *this, provider);
    }
    co_return;
  }
  // Away from the exam computer the start goes through a dialog interface, the page's own dialogs
  // unless the options supply another.
  auto ui = _options.startUi ? _options.startUi(*this) : std::make_shared<ExamStartDialogs>(*this, provider);
  examNotEnoughLearnedCallback(models, questions, ui, provider.questionCalculator, false);
}

}  // namespace screens::exam
