/*
 * Turns the server's sessions into the sorted list of startable exams, sizes the grid for their
 * cards, and answers what a card needs: its models, its line of abbreviations and whether an
 * entered date is the student's birthday. The functions keep no state and leave their inputs
 * unchanged. examModelsLine needs a list without null models, which is what examModelsFor returns.
 */
#include "screens/exam_computer/exam_home_rules.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace exam_computer {

namespace {

std::string lowerCase(const std::string& text) {
  gchar* lowered = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = lowered ? lowered : text;
  g_free(lowered);
  return out;
}

records::CivilDate localDate(const records::Instant& instant) {
  return records::civilDateOfMicros(records::utcToLocalMicros(instant.micros));
}

// The day a date-time of the school's server falls on where the school is, whatever the
// machine's own zone: a birthday stored as midnight in Vienna is that day.
records::CivilDate schoolDate(const records::Instant& instant) {
  GTimeZone* zone = g_time_zone_new_identifier("Europe/Vienna");
  if (!zone) return localDate(instant);
  // Rounds down to whole seconds also before 1970, where micros is negative: -1 gives -((1 +
  // 999999) / 1000000) = -1, while a plain division would cut towards zero and give 0, which
  // already belongs to the next day.
  const std::int64_t seconds = instant.micros >= 0 ? instant.micros / 1000000 : -((-instant.micros + 999999) / 1000000);
  GDateTime* utc = g_date_time_new_from_unix_utc(seconds);
  GDateTime* there = utc ? g_date_time_to_timezone(utc, zone) : nullptr;
  // Stays the answer when GLib cannot build or convert the time; the day then depends on the
  // machine's zone.
  records::CivilDate date = localDate(instant);
  if (there) {
    int year = 0, month = 0, day = 0;
    g_date_time_get_ymd(there, &year, &month, &day);
    date = {year, static_cast<unsigned>(month), static_cast<unsigned>(day)};
    g_date_time_unref(there);
  }
  if (utc) g_date_time_unref(utc);
  g_time_zone_unref(zone);
  return date;
}

}  // namespace

std::vector<OpenExam> openExams(const records::List<models::V2LearningSession>& sessions,
                                const std::set<std::string>& startedIDs) {
  std::vector<OpenExam> out;
  for (const auto& session : sessions) {
    if (!session || startedIDs.count(session->id)) continue;
    OpenExam exam;
    exam.session = session;
    const auto& student = session->student;
    // Without a student the name is a single space, and the exam is still listed.
    exam.name = (student ? student->firstname : "") + " " + (student ? student->surname : "");
    exam.examModelIDs = session->examModelIDs;
    exam.languageID = session->languageID;
    if (student) exam.birthday = student->birthday;
    out.push_back(std::move(exam));
  }
  // UTF-8 bytes order like the code points.
  std::stable_sort(out.begin(), out.end(),
                   [](const OpenExam& a, const OpenExam& b) { return lowerCase(a.name) < lowerCase(b.name); });
  return out;
}

OpenExamGridLayout openExamGridLayout(double width, double height, int count) {
  OpenExamGridLayout layout;
  if (count <= 0) return layout;
  double best = -1;
  int bestColumns = 1;
  for (int columns = 1; columns <= count; ++columns) {
    // Rounded up, so 5 cards in 2 columns take 3 rows.
    const int rows = (count + columns - 1) / columns;
    // A card is limited by its column's width, by its row's height at the fixed ratio, and by 440.
    // For 3 cards in 1000 by 600, 1 and 2 columns both reach 440 but 3 columns only (1000 - 16) /
    // 3 = 328, so 2 columns win.
    const double across = (width - (columns - 1) * kCardGap) / columns;
    const double down = ((height - (rows - 1) * kCardGap) / rows) / kCardRatio;
    const double candidate = std::min({across, down, kCardMaxWidth});
    // On equal widths the larger column count wins.
    if (candidate >= best) {
      best = candidate;
      bestColumns = columns;
    }
  }
  if (best >= kCardMinWidth) {
    layout.columns = bestColumns;
    layout.cardWidth = best;
  } else {
    // No column count reaches 220, so cards take that width, or the whole width when it is
    // smaller, and the rows scroll. A width of 500 holds floor(508 / 228) = 2 columns; the gap
    // added on top makes up for the last column having none after it.
    layout.cardWidth = std::min(width, kCardMinWidth);
    const int fit = static_cast<int>(std::floor((width + kCardGap) / (layout.cardWidth + kCardGap)));
    layout.columns = std::clamp(fit, 1, count);
    layout.scrolls = true;
  }
  layout.boxWidth = layout.columns * layout.cardWidth + (layout.columns - 1) * kCardGap + 0.01;
  return layout;
}

records::List<models::V2ExamModel> examModelsFor(const std::vector<std::shared_ptr<models::V2ExamModel>>& models,
                                                 const std::vector<std::int64_t>& ids) {
  records::List<models::V2ExamModel> out;
  for (const auto id : ids) {
    // An id listed twice gives its model twice.
    auto found = std::find_if(models.begin(), models.end(), [id](const auto& model) { return model && model->id == id; });
    if (found != models.end()) out.push_back(*found);
  }
  return out;
}

std::string examModelsLine(
    const records::List<models::V2ExamModel>& models,
    const std::function<std::optional<std::string>(const records::OrderedMap<std::string, std::string>&)>& localize) {
  std::string line;
  for (const auto& model : models) {
    const auto text = localize(model->abbreviations);
    if (!text) continue;
    if (!line.empty()) line += ", ";
    line += *text;
  }
  return line;
}

bool isSameBirthday(const records::Instant& chosen, const records::Instant& birthday) {
  // The chosen day is a date of this machine's calendar; the stored one is the school's.
  const auto a = localDate(chosen);
  // A birthday stored as 22:00 UTC on 14 May is 15 May in Vienna, where summer time is two hours
  // ahead.
  const auto b = schoolDate(birthday);
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace exam_computer
