/*
 * Keeps two result lists for one search text: colleagues filtered in memory and students fetched
 * page by page. Starting, typing and scrolling set the offset and flags, then lead to _updateData,
 * which numbers the request and spawns _load. _load compares that number with the latest one
 * before it touches any state, so overlapping requests cannot mix their answers. Listeners are
 * told when loading begins and again when the awaited answer or failure arrives.
 */
#include "screens/teacher/people_search_controller.h"

#include <glib.h>

namespace teacher {

namespace {

std::string lower(const std::string& text) {
  gchar* folded = g_utf8_strdown(text.c_str(), -1);
  std::string out = folded ? folded : "";
  g_free(folded);
  return out;
}

}  // namespace

std::string personName(const std::string& firstname, const std::string& surname) { return firstname + " " + surname; }

bool nameMatches(const std::string& name, const std::string& query) {
  // The match may lie anywhere, even across the space: "NA B" finds "Anna Berg", as "na b" occurs
  // in "anna berg".
  return lower(name).find(lower(query)) != std::string::npos;
}

PeopleSearchController::PeopleSearchController(records::List<schemas::Employee> colleagues, FetchStudents fetch,
                                               Report report, async::Duration typingPause, async::Clock& clock)
    : _allColleagues(std::move(colleagues)),
      _fetch(std::move(fetch)),
      _report(std::move(report)),
      _colleagues(_allColleagues),
      _typingPause(typingPause),
      _typing(clock) {}

PeopleSearchController::~PeopleSearchController() = default;

void PeopleSearchController::start() {
  _offset = 0;
  _exhausted = false;
  _updateData();
}

void PeopleSearchController::setQuery(std::string query) {
  _query = std::move(query);
  _offset = 0;
  // The answer to a page still under way will be dropped before it could clear this flag, so it is
  // cleared here.
  _pageLoading = false;
  _exhausted = false;
  if (_typingPause <= async::Duration::zero()) {
    _updateData();
    return;
  }
  // The colleagues follow the key at once; the request waits for a pause, and no answer to an
  // earlier text is applied meanwhile.
  ++_request;
  // Set before any request exists, which also keeps scrolled from asking for a page during the
  // pause.
  _loading = true;
  _filterColleagues();
  notifyListeners();
  _typing.start(_typingPause, [this] { _updateData(); });
}

void PeopleSearchController::scrolled(double position, double maxExtent) {
  // Not while a request runs: the next page follows the students of the answer awaited.
  if (position <= maxExtent - kPrefetchExtent || _pageLoading || _loading || _exhausted) return;
  _pageLoading = true;
  // The students held so far give the next offset: with 50 loaded, the next page starts at 50.
  _offset = std::int64_t(_students.size());
  _updateData();
}

void PeopleSearchController::_filterColleagues() {
  records::List<schemas::Employee> shown;
  for (const auto& colleague : _allColleagues)
    if (nameMatches(personName(colleague->firstname, colleague->surname), _query)) shown.push_back(colleague);
  _colleagues = std::move(shown);
}

void PeopleSearchController::_updateData() {
  // A load that starts now replaces one still waiting for the typing pause.
  _typing.cancel();
  _loading = true;
  _filterColleagues();
  notifyListeners();
  async::spawn(_load(++_request, _offset, _query, _liveness.guard()));
}

async::Task<void> PeopleSearchController::_load(std::int64_t request, std::int64_t offset, std::string query,
                                                async::LivenessGuard alive) {
  auto [page, failure] = co_await async::tryAwait(_fetch(offset, query));
  // The flags stay untouched here, since they now belong to a newer request. Liveness is tested
  // first because _request is a member.
  if (!alive || request != _request) co_return;
  _pageLoading = false;
  _loading = false;
  // The students are kept, so a retry by scrolling computes the same offset again.
  if (failure) {
    notifyListeners();
    if (_report) _report(failure);
    co_return;
  }
  if (offset != 0) {
    _exhausted = page.size() == 0;
    for (const auto& student : page) _students.push_back(student);
  } else {
    _students = std::move(page);
  }
  notifyListeners();
}

}  // namespace teacher
