// The people search's rules, without a display: colleagues filtered locally by name, students
// searched on the server 50 at a time, the next page asked for when the list is scrolled near
// its end.
//
// A changed text filters the colleagues at once; the students' request waits until typing
// pauses (`kTypingPause`), so a word typed fast asks the server once.
//
// Only the answer to the latest request is applied: a slow answer to an earlier search text or
// page is dropped, so the list always shows the text in the field. A failed request clears the
// loading state and is reported; the next scroll near the end asks for that page again.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "models/schemas/staff.h"
#include "models/schemas/students.h"
#include "platform/async/change_notifier.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace teacher {

// "firstname surname".
std::string personName(const std::string& firstname, const std::string& surname);
// Whether the name, in lower case, holds the search text in lower case (every name for "").
bool nameMatches(const std::string& name, const std::string& query);

class PeopleSearchController : public async::ChangeNotifier {
 public:
  // GET "employee/students" for one page (offset, search text).
  using FetchStudents = std::function<async::Task<records::List<schemas::Student>>(std::int64_t offset, std::string query)>;
  using Report = std::function<void(std::exception_ptr failure)>;

  // The scroll distance from the end within which the next page is asked for.
  static constexpr double kPrefetchExtent = 1000;

  // The pause after the last key before the students are asked for.
  static constexpr async::Duration kTypingPause = std::chrono::milliseconds(250);

  // `typingPause` zero: every text is asked for at once.
  PeopleSearchController(records::List<schemas::Employee> colleagues, FetchStudents fetch, Report report,
                         async::Duration typingPause = async::Duration::zero(), async::Clock& clock = async::defaultClock());
  ~PeopleSearchController();

  // The first load: every colleague and the first page of students.
  void start();
  // A changed search text: from the first page again.
  void setQuery(std::string query);
  // The list's scroll position and its largest one.
  void scrolled(double position, double maxExtent);

  const records::List<schemas::Employee>& colleagues() const { return _colleagues; }
  const records::List<schemas::Student>& students() const { return _students; }
  const std::string& query() const { return _query; }
  std::int64_t offset() const { return _offset; }
  bool loading() const { return _loading; }
  bool pageLoading() const { return _pageLoading; }
  // An empty next page ended the list: scrolling asks for nothing more until the text changes.
  bool exhausted() const { return _exhausted; }
  // Neither a colleague nor a student, and nothing loading.
  bool nothingFound() const { return _students.size() == 0 && !_loading && _colleagues.size() == 0; }

 private:
  void _updateData();
  void _filterColleagues();
  async::Task<void> _load(std::int64_t request, std::int64_t offset, std::string query, async::LivenessGuard alive);

  records::List<schemas::Employee> _allColleagues;
  FetchStudents _fetch;
  Report _report;
  records::List<schemas::Employee> _colleagues;
  records::List<schemas::Student> _students;
  std::string _query;
  std::int64_t _offset = 0;
  bool _loading = false;
  bool _pageLoading = false;
  bool _exhausted = false;
  // Raised by every request; an answer carrying an older number is dropped.
  std::int64_t _request = 0;
  async::Duration _typingPause;
  async::Timer _typing;
  async::Liveness _liveness;
};

}  // namespace teacher
