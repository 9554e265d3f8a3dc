/*
 * Turns office records (driving lessons, course lessons, exam lists, time entries) into calendar
 * entries and holds them for a view, sorted by start and unique by id. A load request goes through
 * handleLoadMore, which works out the parts of the range not yet covered, and loadRange, which
 * awaits fetchAppointments for each part and hands the result to addAppointments. That merges the
 * entries in and tells the listener. The loaded ranges, the running loads and a generation counter
 * are shared state: clear() empties the lists and raises the counter, so loads still under way
 * drop their results. The employee source fetches on demand, while the student source is filled
 * once in its constructor.
 */
#include "widgets/calendar/tavik_calendar_data_source.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <string_view>
#include <unordered_map>

#include "models/models/office/employee_calendar.h"
#include "intl/intl_localizations.h"
#include "ui/format/formats.h"
#include "ui/log/logger.h"
#include "widgets/calendar/tavik_calendar_rules.h"

namespace calendar {

namespace {

// Instants count in microseconds; the day length is a fixed 86,400 seconds, which holds here
// because days are only cut out of frame (wall clock or UTC) values, not out of real elapsed time.
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

// Floor division: days before 1970 have negative counts and still start at their midnight.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Microseconds as the instant's own frame counts them (UTC, or the device's wall clock).
std::int64_t frameMicros(const records::Instant& instant) {
  return instant.isUtc ? instant.micros : records::utcToLocalMicros(instant.micros);
}

std::string rangeText(const DateRange& range) {
  return "(" + records::CustomDateTimeConverter::toJson(range.start) + ", " +
         records::CustomDateTimeConverter::toJson(range.end) + ")";
}

// Text made only of blanks gives an empty string, which lets mapDrivingLessons treat a blank
// designation like a missing one.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\n\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\n\r");
  return text.substr(first, last - first + 1);
}

// The separator goes in before every item but the first, so one item stands alone and no items
// give an empty string.
template <class Items, class Text>
std::string joined(const Items& items, const char* separator, Text text) {
  std::string out;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += separator;
    out += text(item);
    first = false;
  }
  return out;
}

// `remapEnd` pulls the end onto the start's day, as the lessons and exam lists want it; time
// entries pass false and may run over several days.
std::shared_ptr<TavikAppointment> entryFrom(const records::Instant& start, const records::Instant& end, bool remapEnd) {
  auto entry = std::make_shared<TavikAppointment>();
  entry->from = start;
  entry->to = remapEnd ? remapEndToStartDay(start, end) : end;
  return entry;
}

// Compares the instants themselves, whichever frame they are shown in. An entry ending exactly now
// is not past yet. The mappers ask this once, so an entry's colour stays as it was when mapped
// until it is mapped again.
bool isPast(const records::Instant& end) { return records::now().micros > end.micros; }

}  // namespace

// The id comes from whichever record the entry carries, tried in this order. It is returned by
// reference because `_byId` keeps string views of it: the text must outlive the call, which is
// also why the empty fallback is static.
const std::string& TavikAppointment::id() const {
  static const std::string kNone;
  if (courseLesson) return courseLesson->id;
  if (drivingLesson) return drivingLesson->id;
  if (examList) return examList->id;
  if (employeeTimeEntry) return employeeTimeEntry->id;
  return kNone;
}

// Sorting by start means only the last open range can touch the next one, so a single pass is
// enough. Ranges that merely touch are joined too: 1–3 and 3–5 become 1–5. A range inside another
// does not shorten it: 1–9 and 2–4 stay 1–9.
std::vector<DateRange> mergeRanges(std::vector<DateRange> ranges) {
  if (ranges.empty()) return ranges;
  std::sort(ranges.begin(), ranges.end(),
            [](const DateRange& a, const DateRange& b) { return a.start.micros < b.start.micros; });
  std::vector<DateRange> out;
  DateRange current = ranges.front();
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    const DateRange& next = ranges[i];
    if (current.end.micros >= next.start.micros) {
      if (next.end.micros > current.end.micros) current.end = next.end;
    } else {
      out.push_back(current);
      current = next;
    }
  }
  out.push_back(current);
  return out;
}

// Walks a cursor from the start of `range` over the known ranges and collects the gaps before
// each. For 0–10 with 2–4 and 6–8 known, the gaps are 0–2, 4–6 and 8–10. The known ranges may
// overlap, since the cursor only moves forward. An empty or reversed `range` gives no gaps.
std::vector<DateRange> missingRanges(const DateRange& range, std::vector<DateRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const DateRange& a, const DateRange& b) { return a.start.micros < b.start.micros; });
  std::vector<DateRange> out;
  records::Instant cursor = range.start;
  for (const DateRange& r : ranges) {
    if (cursor.micros >= range.end.micros) break;
    if (r.end.micros < cursor.micros) continue;
    // The gap is cut at the end of the request: for 0–10 with 12–15 known, it is 0–10 and not
    // 0–12. The cursor then stands at 15, so nothing is added after the loop.
    if (r.start.micros > cursor.micros) out.push_back({cursor, r.start.micros < range.end.micros ? r.start : range.end});
    if (r.end.micros > cursor.micros) cursor = r.end;
  }
  if (cursor.micros < range.end.micros) out.push_back({cursor, range.end});
  return out;
}

// Keeps the end's time of day but puts it on the start's day: a start on Monday at 10:00 and an
// end on Tuesday at 11:30 give Monday 11:30. Both are read in their own frame, so "day" means the
// wall clock's day for local instants, and the result is in the start's frame.
records::Instant remapEndToStartDay(const records::Instant& start, const records::Instant& end) {
  const std::int64_t startFrame = frameMicros(start);
  const std::int64_t startDay = floorDiv(startFrame, kMicrosPerDay) * kMicrosPerDay;
  // The fraction of a second is taken from the start, the end's own is dropped: 10:00:00.250 to
  // 11:30:00.900 ends at 11:30:00.250. An end in the same second as the start therefore lands on
  // the start, not just before it.
  const std::int64_t subSecond = startFrame - floorDiv(startFrame, kMicrosPerSecond) * kMicrosPerSecond;
  const std::int64_t endFrame = frameMicros(end);
  const std::int64_t endSeconds = floorDiv(endFrame, kMicrosPerSecond) * kMicrosPerSecond;
  const std::int64_t endTimeOfDay = endSeconds - floorDiv(endSeconds, kMicrosPerDay) * kMicrosPerDay;
  const std::int64_t remappedFrame = startDay + endTimeOfDay + subSecond;
  const records::Instant remapped = start.isUtc ? records::Instant::utc(remappedFrame)
                                                : records::Instant::local(records::localToUtcMicros(remappedFrame));
  // Over midnight the remapped end would fall before the start: the lesson keeps its real end.
  if (remapped.micros < start.micros) return end;
  return remapped;
}

TavikCalendarDataSource::TavikCalendarDataSource(intl::TextLookup lookup) : _lookup(lookup) {}

TavikCalendarDataSource::~TavikCalendarDataSource() = default;

// Asks by position in the sorted entries, so an index is good only until the next merge or clear.
// An index out of range throws std::out_of_range.
calendar_view::CalendarItem TavikCalendarDataSource::item(std::size_t index) const {
  const TavikAppointment& entry = *_entries.at(index);
  return {entry.from.micros, entry.to.micros, entry.eventName, entry.background.argb, entry.isAllDay};
}

std::pair<std::int64_t, std::int64_t> TavikCalendarDataSource::span(std::size_t index) const {
  const TavikAppointment& entry = *_entries.at(index);
  return {entry.from.micros, entry.to.micros};
}

std::string TavikCalendarDataSource::accessibleText(std::size_t index) const {
  return spokenText(*_entries.at(index), intl::IntlLocalizations::locale().languageCode);
}

std::string spokenText(const TavikAppointment& appointment, const std::string& languageCode) {
  // An empty language code counts as German, for the choice of the pattern as well as for the
  // names of days and months.
  const bool german = languageCode.empty() || languageCode == "de";
  const auto day = Glib::DateTime::create_now_local(appointment.from.micros / 1'000'000);
  std::string text = appointment.eventName;
  text += ", " +
          ui::DatePattern(german ? "EEEE, d. MMMM" : "EEEE, MMMM d").format(day, languageCode.empty() ? "de" : languageCode);
  text += ", " + cardTimes(appointment);
  if (appointment.notes && !appointment.notes->empty()) {
    // One line per participant on the card; one pause each when heard.
    std::string names = *appointment.notes;
    // The inserted "; " is two characters long, so the search goes on right behind it. A newline
    // directly after another one is still found.
    for (std::size_t at = names.find('\n'); at != std::string::npos; at = names.find('\n', at + 2))
      names.replace(at, 1, "; ");
    text += ", " + names;
  }
  if (appointment.location && !appointment.location->empty()) text += ", " + *appointment.location;
  return text;
}

// Joined like the loaded ranges, so neighbouring parts of running loads show up as one range.
std::vector<DateRange> TavikCalendarDataSource::loadingRanges() const {
  std::vector<DateRange> ranges;
  for (const auto& loading : _loading) ranges.push_back(loading->range);
  return mergeRanges(std::move(ranges));
}

void TavikCalendarDataSource::notify(ChangeKind kind, const Appointments& appointments) {
  if (_listener) _listener(kind, appointments);
}

// Loads only what is neither loaded nor being loaded. With 1–10 loaded and 10–20 under way, a
// request for 5–30 fetches just 20–30. The parts are fetched one after the other, and a part that
// fails does not stop the ones behind it.
async::Task<void> TavikCalendarDataSource::handleLoadMore(records::Instant start, records::Instant end) {
  const auto alive = _liveness.guard();
  std::vector<DateRange> known = _loadedRanges;
  for (const auto& loading : _loading) known.push_back(loading->range);
  const std::vector<DateRange> missing = missingRanges({start, end}, mergeRanges(std::move(known)));
  if (missing.empty()) {
    // Nothing to fetch, but the listener still hears that the request is done; the empty list says
    // that no entry changed.
    notify(ChangeKind::add, {});
    co_return;
  }
  std::vector<std::shared_ptr<Loading>> parts;
  for (const DateRange& range : missing) {
    parts.push_back(std::make_shared<Loading>(Loading{range}));
    // All parts are registered before the first await. A request arriving while the first part is
    // fetched then sees the later parts as covered and does not fetch them a second time.
    _loading.push_back(parts.back());
  }
  const std::int64_t generation = _generation;
  for (const auto& part : parts) {
    // `alive` has to be asked first: once the source is destroyed, `_generation` may no longer be
    // read. A changed generation means clear() ran during the wait, and the remaining parts belong
    // to the emptied calendar.
    if (!alive || generation != _generation) co_return;
    co_await loadRange(part, generation);
  }
}

// Fetches one part and books it. The part is taken by value because the coroutine needs it after
// clear() has dropped it from `_loading`.
async::Task<void> TavikCalendarDataSource::loadRange(std::shared_ptr<Loading> loading, std::int64_t generation) {
  const auto alive = _liveness.guard();
  auto [fetched, failure] = co_await async::tryAwait(fetchAppointments(loading->range));
  if (!alive || generation != _generation) co_return;
  // Leaves the running loads whether or not the fetch worked. A failed range then stands in
  // neither list, so the next request covering it tries again.
  std::erase(_loading, loading);
  if (failure) {
    std::string reason = "unknown error";
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      reason = error.what();
    } catch (...) {
      // Not a std::exception: the reason stays "unknown error".
    }
    ui::Logger().debug("Error loading appointments for range " + rangeText(loading->range) + ": " + reason);
    co_return;
  }
  for (const auto& entry : fetched) {
    // The instant stays the same; only its frame becomes the device's wall clock, so that days and
    // times are worked out in local time from here on.
    entry->from = records::Instant::local(entry->from.micros);
    entry->to = records::Instant::local(entry->to.micros);
  }
  addAppointments(fetched);
  _loadedRanges.push_back(loading->range);
  // Joining keeps the list short and free of overlaps, however many small parts have been loaded.
  _loadedRanges = mergeRanges(std::move(_loadedRanges));
}

// Adds new entries and replaces held ones with the same id, then reports the full list as a reset.
// `_entries` is left untouched during the walk; new entries gather in `fresh` and replacements in
// `replacements`, and both go in afterwards. `_byId` is updated at once, so a later entry in the
// same call meets the newest holder of its id.
void TavikCalendarDataSource::addAppointments(const Appointments& appointments) {
  // The held entries stay sorted: the new ones are sorted alone and merged in, which is what a
  // stable sort of all of them gives. Only a replacement that moves an entry sorts everything.
  Appointments fresh;
  fresh.reserve(appointments.size());
  // Where each entry new in this merge stands in `fresh`: an id given twice in one answer
  // replaces its first entry there, found without a walk of `fresh`.
  std::unordered_map<const TavikAppointment*, std::size_t> freshSlot;
  freshSlot.reserve(appointments.size());
  // Held entries replaced by this merge: where each stands in `_entries`, and its replacement.
  std::vector<std::pair<std::size_t, std::shared_ptr<TavikAppointment>>> replacements;
  std::unordered_map<const TavikAppointment*, std::size_t> replacedSlot;
  bool moved = false;
  _byId.reserve(_entries.size() + appointments.size());
  for (const auto& entry : appointments) {
    if (!entry) continue;
    const auto found = _byId.find(std::string_view(entry->id()));
    if (found == _byId.end()) {
      _byId.emplace(std::string_view(entry->id()), entry);
      freshSlot.emplace(entry.get(), fresh.size());
      fresh.push_back(entry);
      continue;
    }
    // A copy of the pointer, not a reference: it keeps the old entry, and with it the text the
    // map's key views, alive while the node gets its new key.
    const std::shared_ptr<TavikAppointment> held = found->second;
    // The very same object needs no replacement. If its start was changed in place, the sort check
    // after the walk notices it.
    if (held == entry) continue;
    // The key views the id of the entry it maps to: it follows the new one.
    auto node = _byId.extract(found);
    node.key() = std::string_view(entry->id());
    node.mapped() = entry;
    _byId.insert(std::move(node));
    // The entry being replaced came in with this same call. The newcomer takes its place: with A1
    // and A2 sharing an id, the answer A1, B, A2 leaves A2, B in `fresh`.
    if (auto slot = freshSlot.find(held.get()); slot != freshSlot.end()) {
      const std::size_t at = slot->second;
      freshSlot.erase(slot);
      freshSlot.emplace(entry.get(), at);
      fresh[at] = entry;
      continue;
    }
    // The held entry is itself a replacement from this call and not in `_entries` yet, so its
    // pending slot is rewritten instead of searching for it.
    if (auto slot = replacedSlot.find(held.get()); slot != replacedSlot.end()) {
      moved = moved || entry->from.micros != held->from.micros;
      const std::size_t at = slot->second;
      replacedSlot.erase(slot);
      replacedSlot.emplace(entry.get(), at);
      replacements[at].second = entry;
      continue;
    }
    // Found while the held entries are still in start order: the replacements go in after the
    // walk, since one that moves an entry would leave the search below nothing to go by.
    auto first = std::lower_bound(_entries.begin(), _entries.end(), held->from.micros,
                                  [](const auto& e, std::int64_t from) { return e->from.micros < from; });
    // Several entries can start at the same moment, so the search goes on from the first of them
    // until the pointer matches.
    auto slot = std::find(first, _entries.end(), held);
    // A held entry whose start was changed in place is not where the binary search looks; the walk
    // over everything still finds it.
    if (slot == _entries.end()) slot = std::find(_entries.begin(), _entries.end(), held);
    if (slot == _entries.end()) continue;
    moved = moved || entry->from.micros != held->from.micros;
    replacedSlot.emplace(entry.get(), replacements.size());
    replacements.emplace_back(static_cast<std::size_t>(slot - _entries.begin()), entry);
  }
  for (auto& [at, entry] : replacements) _entries[at] = std::move(entry);
  const auto byStart = [](const auto& a, const auto& b) { return a->from.micros < b->from.micros; };
  // An entry whose times were changed in place and added again.
  moved = moved || !std::is_sorted(_entries.begin(), _entries.end(), byStart);
  // Equal starts keep held entries ahead of new ones on both paths: here because the new ones are
  // appended before the stable sort, below because std::merge takes from its first range on a tie.
  // Held 8, 10, 12 and new 9, 11 give 8, 9, 10, 11, 12 either way.
  if (moved) {
    _entries.insert(_entries.end(), fresh.begin(), fresh.end());
    std::stable_sort(_entries.begin(), _entries.end(), byStart);
  } else if (!fresh.empty()) {
    std::stable_sort(fresh.begin(), fresh.end(), byStart);
    Appointments merged;
    merged.reserve(_entries.size() + fresh.size());
    std::merge(_entries.begin(), _entries.end(), fresh.begin(), fresh.end(), std::back_inserter(merged), byStart);
    _entries = std::move(merged);
  }
  notify(ChangeKind::reset, _entries);
}

// Raising the counter makes running loads return without touching the lists after their await.
// With the ranges forgotten as well, the next request fetches everything anew, even what is still
// on its way.
void TavikCalendarDataSource::clear() {
  ++_generation;
  _loadedRanges.clear();
  _loading.clear();
  _entries.clear();
  _byId.clear();
  notify(ChangeKind::reset, _entries);
}

// The default has no entries to offer; loadRange still marks the range as loaded, so it is not
// asked for again.
async::Task<Appointments> TavikCalendarDataSource::fetchAppointments(DateRange) { co_return Appointments{}; }

// The title comes from the first participant's lesson types, while the notes list each participant
// that has a student, one per line.
Appointments TavikCalendarDataSource::mapDrivingLessons(const records::List<schemas::DrivingLesson>& lessons) const {
  Appointments out;
  out.reserve(lessons.size());
  for (const auto& lesson : lessons) {
    if (!lesson) continue;
    auto entry = entryFrom(lesson->start, lesson->end, true);
    const auto& participants = lesson->edges.drivingLessonStudents;
    std::string name;
    if (participants && !participants->empty() && participants->front()) {
      const auto& types = participants->front()->edges.drivingLessonTypes;
      // Types "A" and "B" give the title "A, B"; if nothing but blanks is left, the translated
      // "Fahrstunde" stands in.
      if (types) name = trimmed(joined(*types, ", ", [](const auto& type) { return type ? type->designation : ""; }));
    }
    entry->eventName = name.empty() ? _lookup("Fahrstunde") : name;
    std::vector<std::string> lines;
    if (participants) {
      for (const auto& participant : *participants) {
        if (!participant || !participant->edges.student) continue;
        const auto& student = *participant->edges.student;
        std::string line = student.firstname + " " + student.surname;
        // The lesson numbers follow the name in brackets, led by the education path if it has a
        // display name: "(B 3, 4)" with path "B", otherwise "(3, 4)".
        if (!participant->numbers.empty()) {
          std::string path;
          const auto& educationPath = participant->edges.educationPath;
          if (educationPath && educationPath->displayName) path = *educationPath->displayName + " ";
          line += " (" + path + joined(participant->numbers, ", ", [](std::int64_t n) { return std::to_string(n); }) + ")";
        }
        lines.push_back(std::move(line));
      }
    }
    // The line breaks are what spokenText later turns into pauses. Without participants the notes
    // are set but empty, which it skips.
    entry->notes = joined(lines, "\n", [](const std::string& line) { return line; });
    if (lesson->edges.startLocation) entry->location = lesson->edges.startLocation->name;
    entry->background = isPast(entry->to) ? kAppointmentGreen : kAppointmentOrange;
    entry->drivingLesson = lesson;
    out.push_back(std::move(entry));
  }
  return out;
}

// Orange until the lesson has ended, then green or red by attendance.
Appointments TavikCalendarDataSource::mapCourseLessons(const records::List<schemas::CourseLesson>& lessons) const {
  Appointments out;
  out.reserve(lessons.size());
  for (const auto& lesson : lessons) {
    if (!lesson) continue;
    auto entry = entryFrom(lesson->start, lesson->end, true);
    entry->eventName = _lookup("Kursstunde");
    if (!isPast(entry->to)) {
      entry->background = kAppointmentOrange;
    } else {
      const auto& attendance = lesson->edges.courseLessonStudents;
      // Only the first attendance record counts. A past lesson without one is shown red, like an
      // absence.
      const bool present = attendance && !attendance->empty() && attendance->front() && attendance->front()->present;
      entry->background = present ? kAppointmentGreen : kAppointmentRed;
    }
    entry->courseLesson = lesson;
    entry->course = lesson->edges.course.get();
    out.push_back(std::move(entry));
  }
  return out;
}

Appointments TavikCalendarDataSource::mapExamLists(const records::List<schemas::ExamList>& lists) const {
  Appointments out;
  out.reserve(lists.size());
  for (const auto& list : lists) {
    if (!list) continue;
    auto entry = entryFrom(list->start, list->end, true);
    std::string designation;
    const auto& type = list->edges.examListType;
    if (type && type->edges.designations) {
      for (const auto& localization : *type->edges.designations) {
        // The title is built in German whatever the program's language: the first German
        // designation, say "Theoretisch", becomes "Theoretische Prüfung" through the fixed ending.
        if (localization && localization->languageID == "de") {
          designation = localization->value;
          break;
        }
      }
    }
    entry->eventName = designation + "e Prüfung";  // as written in every language
    entry->background = kAppointmentOrange;
    entry->examList = list;
    out.push_back(std::move(entry));
  }
  return out;
}

// Time entries keep their real end, as they may cross midnight by more than a lesson does, and are
// green whether past or to come.
Appointments TavikCalendarDataSource::mapEmployeeTimeEntries(
    const records::List<schemas::EmployeeTimeEntry>& entries) const {
  Appointments out;
  out.reserve(entries.size());
  for (const auto& timeEntry : entries) {
    if (!timeEntry) continue;
    auto entry = entryFrom(timeEntry->start, timeEntry->end, false);
    entry->eventName = timeEntry->name ? *timeEntry->name : _lookup("Zeiteintrag");
    if (timeEntry->edges.timeEntryType) entry->notes = timeEntry->edges.timeEntryType->name;
    entry->background = kAppointmentGreen;
    entry->employeeTimeEntry = timeEntry;
    out.push_back(std::move(entry));
  }
  return out;
}

EmployeeCalendarDataSource::EmployeeCalendarDataSource(Fetch fetch, std::shared_ptr<schemas::Employee> employee,
                                                       intl::TextLookup lookup)
    : TavikCalendarDataSource(lookup), _fetch(std::move(fetch)), _employee(std::move(employee)) {}

// Adds the course's name as notes to what the base mapping gives. Each entry can be asked for its
// lesson without a check, because the base sets it on all entries it returns.
Appointments EmployeeCalendarDataSource::mapCourseLessons(const records::List<schemas::CourseLesson>& lessons) const {
  Appointments out = TavikCalendarDataSource::mapCourseLessons(lessons);
  for (const auto& entry : out) {
    const auto course = entry->courseLesson->edges.course.get();
    if (course && course->name) entry->notes = *course->name;
  }
  return out;
}

// The range is sent as two formatted days. An entry that comes back for two neighbouring ranges is
// still held once, since addAppointments goes by id. An exception from the request is not caught
// here but reaches loadRange, which logs it.
async::Task<Appointments> EmployeeCalendarDataSource::fetchAppointments(DateRange range) {
  auto request = _fetch(_employee ? _employee->id : std::string(), models::office::formatCalendarDay(range.start),
                        models::office::formatCalendarDay(range.end));
  const std::shared_ptr<models::EmployeeAppointments> answer = co_await std::move(request);
  Appointments out;
  // No answer counts as an empty one and not as a failure, so the range ends up as loaded.
  if (!answer) co_return out;
  records::List<schemas::CourseLesson> courseLessons;
  records::List<schemas::ExamList> examLists;
  records::List<schemas::DrivingLesson> drivingLessons;
  records::List<schemas::EmployeeTimeEntry> timeEntries;
  // Each record holds one of several kinds; sorting them into typed lists lets every kind go
  // through its own mapper. The order of the appends below matters only for entries with the same
  // start, which keep it after the stable sort.
  for (const auto& record : models::office::calendarRecords(*answer)) {
    if (auto* lesson = std::get_if<std::shared_ptr<schemas::CourseLesson>>(&record)) courseLessons.push_back(*lesson);
    if (auto* list = std::get_if<std::shared_ptr<schemas::ExamList>>(&record)) examLists.push_back(*list);
    if (auto* lesson = std::get_if<std::shared_ptr<schemas::DrivingLesson>>(&record)) drivingLessons.push_back(*lesson);
    if (auto* entry = std::get_if<std::shared_ptr<schemas::EmployeeTimeEntry>>(&record)) timeEntries.push_back(*entry);
  }
  auto append = [&out](Appointments more) { out.insert(out.end(), more.begin(), more.end()); };
  append(mapCourseLessons(courseLessons));
  append(mapExamLists(examLists));
  append(mapDrivingLessons(drivingLessons));
  append(mapEmployeeTimeEntries(timeEntries));
  co_return out;
}

// Maps the lists it is given and adds them in one call, so they are sorted and merged by id just
// like fetched entries. Entries with the same start stay in the order course lessons, exams,
// driving lessons.
StudentCalendarDataSource::StudentCalendarDataSource(const records::List<schemas::CourseLesson>& courseLessons,
                                                     const records::List<schemas::DrivingLesson>& drivingLessons,
                                                     const records::List<schemas::ExamList>& examLists,
                                                     intl::TextLookup lookup)
    : TavikCalendarDataSource(lookup) {
  Appointments all = mapCourseLessons(courseLessons);
  const Appointments exams = mapExamLists(examLists);
  const Appointments lessons = mapDrivingLessons(drivingLessons);
  all.insert(all.end(), exams.begin(), exams.end());
  all.insert(all.end(), lessons.begin(), lessons.end());
  addAppointments(all);
}

}  // namespace calendar
