/*
 * Builds the search screen around a controller that holds the query, the found people and the
 * loading state. Typed text and scroll positions go into the controller; its changes come back on
 * two paths, the keyed list asking _rows() for its tiles and a listener calling _rebuild() for the
 * footer. Both read the controller's current lists instead of being handed results. A tap on a
 * tile ends in _open(), which pushes the person's calendar page. buildListTilesForSections() lays
 * out a similar page in one go from lists given to it, without the controller.
 */
#include "screens/teacher/teacher_appointment_search.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <handy.h>

#include <chrono>

#include "intl/intl_localizations.h"
#include "models/schemas/communication.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/shared_css.h"
#include "provider/api/api_provider.h"
#include "screens/teacher/teacher_appointment_view.h"
#include "screens/teacher/user_card.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/page_routes.h"
#include "ui/widgets/search_bar.h"
#include "ui/widgets/simple_card.h"
#include "utils/network/dialogs.h"
#include "widgets/tavik/simple_app_bar.h"

namespace teacher {

namespace {

// The widest the field and the card grow.
constexpr int kOptimalMaxScreenWidth = 720;

// What a tile shows of a person, whichever kind of record it comes from; `picture` is empty when
// there is none.
struct Shown {
  std::string name;
  std::string picture;
};

// A template because employees and students are separate record types with the same edge names.
// The picture and its file may each be missing, so both are tested before the path is read.
template <class Record>
std::string pictureOf(const Record& record) {
  const auto& picture = record.edges.profilePicture;
  if (!picture || !picture->edges.file) return {};
  return picture->edges.file->cdnPath;
}

Shown shownOf(const Person& person) {
  if (const auto* employee = std::get_if<std::shared_ptr<schemas::Employee>>(&person); employee && *employee)
    return {personName((*employee)->firstname, (*employee)->surname), pictureOf(**employee)};
  if (const auto* student = std::get_if<std::shared_ptr<schemas::Student>>(&person); student && *student)
    return {personName((*student)->firstname, (*student)->surname), pictureOf(**student)};
  return {"???", ""};
}

// Centred and at most the optimal width.
Gtk::Widget* centredAtMost(Gtk::Widget& content) {
  auto* clamp = hdy_clamp_new();
  hdy_clamp_set_maximum_size(HDY_CLAMP(clamp), kOptimalMaxScreenWidth);
  // With the threshold equal to the maximum, the content takes the full width up to 720 and then
  // stops growing, with no gradual narrowing before that.
  hdy_clamp_set_tightening_threshold(HDY_CLAMP(clamp), kOptimalMaxScreenWidth);
  // Goes through the C call because the clamp is a plain libhandy widget here. The content must
  // not have a parent yet.
  gtk_container_add(GTK_CONTAINER(clamp), GTK_WIDGET(content.gobj()));
  return Gtk::manage(Glib::wrap(clamp));
}

// A width of -1 sets no minimum, so the gap asks for height alone.
Gtk::Widget* space(int height) {
  auto* box = Gtk::manage(new Gtk::Box());
  box->set_size_request(-1, height);
  return box;
}

}  // namespace

PeopleSearchTileForSections::PeopleSearchTileForSections(Person person, std::function<void()> onTap)
    : _onTap(std::move(onTap)) {
  const Shown shown = shownOf(person);
  set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->pack_start(*Gtk::manage(new ui::AvatarCircle(shown.name, shown.picture, "", 1.0)), false, false);
  _title = Gtk::manage(new Gtk::Label(shown.name));
  _title->set_halign(Gtk::ALIGN_START);
  // The name in the page's text colour: a flat button's label would take the button's. One
  // sheet for every tile: parsing one each cost more than the tile.
  toolkit::addSharedCss(*_title, "label { color: @tk_on_surface; font-weight: 600; letter-spacing: -0.2px; }");
  row->pack_start(*_title, true, true);
  add(*row);
  toolkit::setAccessibleName(*this, shown.name);
  // The action is looked up at the moment of the click, so setPerson() can exchange it without
  // connecting the signal again.
  signal_clicked().connect([this] {
    if (_onTap) _onTap();
  });
  show_all();
}

void PeopleSearchTileForSections::setPerson(const Person& person, std::function<void()> onTap) {
  // Replaced before the early return below: even under an unchanged name, the new action may hold
  // a newer record.
  _onTap = std::move(onTap);
  const Shown shown = shownOf(person);
  if (_title->get_text() == shown.name) return;
  _title->set_text(shown.name);
  toolkit::setAccessibleName(*this, shown.name);
}

// The prefix keeps an employee and a student with the same id apart, as "employee:7" and
// "student:7". People of neither kind, and null records, share the key "other".
std::string personKey(const Person& person) {
  if (const auto* employee = std::get_if<std::shared_ptr<schemas::Employee>>(&person); employee && *employee)
    return "employee:" + (*employee)->id;
  if (const auto* student = std::get_if<std::shared_ptr<schemas::Student>>(&person); student && *student)
    return "student:" + (*student)->id;
  return "other";
}

// The tile's looks and its tap are left to `tileBuilder`, and inactive people never reach it. The
// search field comes back as the first entry, the same widget that was passed in, so the caller
// must not add it a second time.
std::vector<Gtk::Widget*> buildListTilesForSections(const records::List<schemas::Employee>& colleagues,
                                                    Gtk::Widget& searchField,
                                                    const records::List<schemas::Student>& students,
                                                    const std::function<Gtk::Widget*(Person)>& tileBuilder) {
  std::vector<Gtk::Widget*> card;
  if (colleagues.size() > 0) {
    card.push_back(makeContactEmployeeHeading());
    for (const auto& colleague : colleagues)
      if (colleague->active) card.push_back(tileBuilder(colleague));
  }
  if (students.size() > 0) {
    card.push_back(makeContactStudentHeading());
    for (const auto& student : students)
      if (student->active) card.push_back(tileBuilder(student));
  }
  ui::SimpleCardOptions options;
  options.contentInset = {0, 0, 0, 8};
  options.constraints.maxWidth = kOptimalMaxScreenWidth;
  auto* results = Gtk::manage(new ui::SimpleCard(std::nullopt, card, options));
  results->set_margin_top(8);
  return {&searchField, Gtk::manage(new Gtk::Separator()), centredAtMost(*results)};
}

TeacherAppointmentSearch::TeacherAppointmentSearch(provider::ApiProvider& provider,
                                                   PeopleSearchController::FetchStudents fetch)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider) {
  get_style_context()->add_class("tavik-scaffold");
  tavik::SimpleAppBarOptions bar;
  bar.title = Gtk::manage(new Gtk::Label(intl::intl("Personen suchen")));
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  pack_start(_scroll, true, true);
  // No sideways scrolling: the column has to fit the width, and the clamps inside keep it from
  // growing too wide.
  _scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  _scroll.add(_column);

  if (!fetch)
    fetch = [&provider](std::int64_t offset, std::string query) {
      return provider.getEmployeeStudents(offset, std::optional<std::string>(std::move(query)));
    };
  // Created before the field and the list, since their callbacks reach for it.
  _controller = std::make_unique<PeopleSearchController>(_provider.colleagues, fetch, network::DialogExtension::reporter(),
                                                         PeopleSearchController::kTypingPause);
  auto* field = Gtk::manage(
      new ui::SearchBar(intl::intl("Person suchen"), [this](const std::string& text) { _controller->setQuery(text); }));
  field->set_margin_top(8);
  field->set_margin_bottom(8);
  field->set_margin_start(8);
  field->set_margin_end(8);
  _searchField = centredAtMost(*field);
  // A reference of the screen's own, given back in the destructor, so the pointer stays usable
  // there whatever has happened to the column's reference.
  _searchField->reference();
  // The results keep their tiles by person: a key typed changes the few tiles that come or go,
  // rebuilt once before the next frame, so the key shows in that frame.
  _results = Gtk::manage(new toolkit::KeyedList([this] { return _rows(); }));
  // A page of students arriving at once is built over a few frames, the first rows first.
  _results->setBuildBudget(std::chrono::milliseconds(4));
  _results->watch(*_controller);
  ui::SimpleCardOptions card;
  card.contentInset = {0, 0, 0, 8};
  card.constraints.maxWidth = kOptimalMaxScreenWidth;
  auto* results = Gtk::manage(new ui::SimpleCard(std::nullopt, {_results}, card));
  results->set_margin_top(8);
  _column.pack_start(*_searchField, false, false);
  _column.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
  _column.pack_start(*centredAtMost(*results), false, false);
  _column.pack_start(_footer, false, false);
  // _changes is the last member and is therefore destroyed first, before the footer and the
  // controller that the listener uses.
  _changes = _controller->addListener([this] { _rebuild(); });
  auto adjustment = _scroll.get_vadjustment();
  adjustment->signal_value_changed().connect([this, adjustment] {
    // The second value is the furthest the list can scroll: with a content height of 2000 and 600
    // visible it is 1400. From the two the controller can tell how near the end is.
    _controller->scrolled(adjustment->get_value(), adjustment->get_upper() - adjustment->get_page_size());
  });
  // The listener runs on changes only, so the first footer is made by hand.
  _rebuild();
  show_all();
  // Started last, when the list, the footer and the listener are in place to show whatever it
  // reports.
  _controller->start();
}

TeacherAppointmentSearch::~TeacherAppointmentSearch() {
  // Runs while the column still exists, as members are destroyed after this body. The parent is
  // tested because the field may already have been taken out.
  if (auto* parent = _searchField->get_parent()) parent->remove(*_searchField);
  _searchField->unreference();
}

int TeacherAppointmentSearch::builtTiles() const { return _results ? _results->builtRows() : 0; }

// Describes the rows without building them: the list calls `build` for a key it does not have yet
// and `update` for one it kept. Keys must therefore be unique within one result, which the
// "heading:" prefix ensures between headings and people.
std::vector<toolkit::KeyedList::Row> TeacherAppointmentSearch::_rows() {
  std::vector<toolkit::KeyedList::Row> rows;
  if (!_controller) return rows;
  auto tile = [this](Person person) {
    toolkit::KeyedList::Row row;
    row.key = personKey(person);
    // The person is captured by value, which shares the record, so it stays alive for as long as
    // the row's functions do.
    row.build = [this, person]() -> Gtk::Widget* {
      return Gtk::manage(new PeopleSearchTileForSections(person, [this, person] { _open(person); }));
    };
    row.update = [this, person](Gtk::Widget& widget) {
      // The cast holds because a widget under a person's key was made by the `build` above.
      // Whoever changes the widget there must change the type here too.
      static_cast<PeopleSearchTileForSections&>(widget).setPerson(person, [this, person] { _open(person); });
    };
    return row;
  };
  const auto& c = *_controller;
  if (c.colleagues().size() > 0) {
    // The empty last entry is `update`: a heading has nothing that could change.
    rows.push_back({"heading:employees", [] { return static_cast<Gtk::Widget*>(makeContactEmployeeHeading()); }, {}});
    for (const auto& colleague : c.colleagues())
      if (colleague->active) rows.push_back(tile(colleague));
  }
  if (c.students().size() > 0) {
    rows.push_back({"heading:students", [] { return static_cast<Gtk::Widget*>(makeContactStudentHeading()); }, {}});
    for (const auto& student : c.students())
      if (student->active) rows.push_back(tile(student));
  }
  return rows;
}

void TeacherAppointmentSearch::_rebuild() {
  // Only the footer is built here; the tiles follow in the keyed list before the next frame.
  for (auto* child : _footer.get_children()) {
    // get_children() returned a list of its own, so taking children out does not disturb the loop.
    _footer.remove(*child);
    delete child;
  }
  const auto& c = *_controller;
  // Blank space holds the place during the first load only; once students are there, loading a
  // further page adds no gap.
  if (c.students().size() == 0 && c.loading()) _footer.pack_start(*space(200), false, false);
  if (c.nothingFound()) {
    _footer.pack_start(*space(200), false, false);
    auto* none = Gtk::manage(new Gtk::Label(intl::intl("Keine Person gefunden")));
    _footer.pack_start(*none, false, false);
  }
  _footer.show_all();
}

void TeacherAppointmentSearch::_open(const Person& person) {
  auto* navigator = toolkit::Navigator::of(*this);
  // Without a navigator around the screen a tap does nothing.
  if (!navigator) return;
  // A local name for the provider lets the page builders below capture it instead of `this`, so
  // they do not depend on this screen when they run. The person's record is shared with them for
  // the same reason.
  provider::ApiProvider& provider = _provider;
  if (const auto* employee = std::get_if<std::shared_ptr<schemas::Employee>>(&person)) {
    navigator->push(std::make_unique<ui::FadePageRoute>(
        [&provider, colleague = *employee] { return Gtk::manage(new TeacherAppointmentView(provider, colleague)); }));
  } else if (const auto* student = std::get_if<std::shared_ptr<schemas::Student>>(&person)) {
    navigator->push(std::make_unique<ui::FadePageRoute>(
        [&provider, who = *student] { return Gtk::manage(new TeacherStudentAppointmentView(provider, who)); }));
  }
}

}  // namespace teacher
