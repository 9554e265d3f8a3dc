// The employee's people search: a search field over the matching colleagues and the students
// the server finds, more students loaded as the list nears its end. A colleague's tile opens
// that colleague's calendar, a student's the student's calendar.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>
#include <memory>
#include <variant>
#include <vector>

#include "platform/async/subscription.h"
#include "platform/toolkit/keyed_list.h"
#include "screens/teacher/people_search_controller.h"

namespace provider {
class ApiProvider;
}

namespace teacher {

// The person of a tile: a colleague, a student, or anything else (named "???").
using Person = std::variant<std::shared_ptr<schemas::Employee>, std::shared_ptr<schemas::Student>, std::monostate>;

// An avatar and the person's name; a tap runs `onTap`.
class PeopleSearchTileForSections : public Gtk::Button {
 public:
  PeopleSearchTileForSections(Person person, std::function<void()> onTap);
  // The same person in a newer record (another answer): its name and tap action follow it.
  void setPerson(const Person& person, std::function<void()> onTap);

 private:
  Gtk::Label* _title = nullptr;
  std::function<void()> _onTap;
};

// The key a person's tile is kept by across rebuilds: its kind and id.
std::string personKey(const Person& person);

// The search field, a divider and the card of results: the colleagues' heading and tiles (active
// ones) when there are colleagues, the students' likewise.
std::vector<Gtk::Widget*> buildListTilesForSections(const records::List<schemas::Employee>& colleagues,
                                                    Gtk::Widget& searchField,
                                                    const records::List<schemas::Student>& students,
                                                    const std::function<Gtk::Widget*(Person)>& tileBuilder);

class TeacherAppointmentSearch : public Gtk::Box {
 public:
  // `fetch` none: the provider's student search.
  explicit TeacherAppointmentSearch(provider::ApiProvider& provider, PeopleSearchController::FetchStudents fetch = {});
  ~TeacherAppointmentSearch() override;

  PeopleSearchController& controller() { return *_controller; }
  Gtk::ScrolledWindow& list() { return _scroll; }
  // Tiles built since the screen opened: a tile is kept while its person stays in the results.
  int builtTiles() const;

 private:
  void _rebuild();
  std::vector<toolkit::KeyedList::Row> _rows();
  void _open(const Person& person);

  provider::ApiProvider& _provider;
  std::unique_ptr<PeopleSearchController> _controller;
  Gtk::ScrolledWindow _scroll;
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Widget* _searchField = nullptr;
  toolkit::KeyedList* _results = nullptr;
  Gtk::Box _footer{Gtk::ORIENTATION_VERTICAL, 0};
  async::Subscription _changes;
};

}  // namespace teacher
