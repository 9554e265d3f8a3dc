/*
 * Decides what the settings show and send, apart from any widget: card payloads, the mail to the
 * maker, feedback choices and posts, and the rows for catalogue versions and languages. Most
 * functions compute a value from the models they are given, and those that depend on time take
 * `now` or a date as a parameter, so the same input gives the same rows. The feedback functions
 * further down are coroutines that write through the provider, which they hold by reference and
 * which must outlive them. List entries can be null and are skipped wherever the lists are walked.
 */
#include "screens/homepage/settings_tab/settings_rules.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "provider/api/api_provider.h"
#include "screens/homepage/settings_tab/contact_mail.h"
#include "screens/sign_in/qr_code_codec.h"
#include "ui/log/logger.h"

namespace homepage::settings_tab {

using provider::ApiProvider;
namespace features = provider::features;

// No card without a student or with an empty id, since the code would then identify nobody.
std::optional<std::string> studentCardPayload(const models::V2Student* student) {
  if (!student || student->id.empty()) return std::nullopt;
  return sign_in::QrCodeCodec::studentId().encode(student->id);
}

// The payload decides whether there is a tile at all: without it the result is empty even if the
// student carries an identificationQrCode. With it, that code takes precedence and the payload is
// the fallback.
std::optional<std::string> qrTileContent(const models::V2Student* student, const std::optional<std::string>& payload) {
  if (!payload) return std::nullopt;
  if (student && student->identificationQrCode) return *student->identificationQrCode;
  return payload;
}

// Missing education counts as zero areas, the same as an empty list.
PracticeAreaEntry practiceAreaEntry(const models::V2StudentEducation* education) {
  const std::size_t count = education ? education->practiceAreas.size() : 0;
  if (count == 0) return PracticeAreaEntry::none;
  return count == 1 ? PracticeAreaEntry::one : PracticeAreaEntry::many;
}

// Collects the abbreviations over all catalogues, leaving out models that have none to show.
// Modules "B" and "A" end up as "Lernmodule A, B".
std::string makerMailBody(const ApiProvider& provider, const models::V2Student& student) {
  std::vector<std::string> modules;
  for (const auto& catalog : provider.questionCatalogs) {
    if (!catalog) continue;
    for (const auto& model : catalog->examModels)
      if (model)
        if (auto text = provider.localize(model->abbreviations)) modules.push_back(*text);
  }
  // Plain byte order; a model two catalogues share is listed twice.
  std::sort(modules.begin(), modules.end());
  std::string joined;
  for (std::size_t i = 0; i < modules.size(); ++i) joined += (i ? ", " : "") + modules[i];
  // Without a school or a ticket the line stays in the mail with nothing after its label.
  const std::string school = student.drivingSchool ? student.drivingSchool->name : "";
  const std::string ticket = student.ticket ? student.ticket->code : "";
  return "Liebes Tavik Team!\n\nUnter dieser Telefonnummer könnt ihr mich erreichen:\n\nMein Anliegen:\n\n\n"
         "Mit freundlichen Grüßen\n" +
         student.firstname + " " + student.surname + " \n\nFahrschule " + school + "\nTavik Ticket " + ticket +
         "\nLernmodule " + joined;
}

// Subject and body are encoded before they go into the link, because line breaks, spaces and
// umlauts cannot stand in it as they are. An empty result of mailtoLink is passed on to the
// caller.
std::optional<std::string> makerMailLink(const std::string& address, const std::string& body) {
  return mailtoLink(address, encodeMailLinkValue("Kontakt zu Tavik"), encodeMailLinkValue(body));
}

// ---- feedback

bool opensFeedbackChooser(const ApiProvider& provider) {
  return provider.isAnyFeatureEnabled(
      {features::feedbackCourseLesson, features::feedbackDrivingLesson, features::feedbackDrivingSchool});
}

// The order here is the order of the list, and the app entry closes it whatever the features say,
// so the list is not empty. The last value of an entry tells whether it has something to rate:
// with the driving lesson feature on but no lesson yet, the entry is still listed, with false.
std::vector<FeedbackChoice> feedbackChoices(const ApiProvider& provider) {
  std::vector<FeedbackChoice> choices;
  const auto* education = provider.education.get();
  if (provider.isFeatureEnabled(features::feedbackDrivingSchool))
    choices.push_back({FeedbackTarget::drivingSchool, "Zur Fahrschule allgemein", "Wie gefällt dir die Fahrschule?",
                       ChoicePosition::upper, true});
  if (provider.isFeatureEnabled(features::feedbackDrivingLesson))
    choices.push_back({FeedbackTarget::lastDrivingLesson, "Zur letzten Fahrstunde", "Feedback zur letzten Fahrstunde",
                       ChoicePosition::middle, education && !education->drivingLessons.empty()});
  if (provider.isFeatureEnabled(features::feedbackCourseLesson))
    choices.push_back({FeedbackTarget::lastCourseLesson, "Zur letzten Kursstunde", "Feedback zur letzten Kursstunde",
                       ChoicePosition::middle, education && !education->courseLessons.empty()});
  choices.push_back({FeedbackTarget::app, "Zu unserer App", "Wie gefällt dir die App?", ChoicePosition::lower, true});
  return choices;
}

// True for five stars without a written note. A note of spaces or line breaks counts as none, so 5
// with " \n" asks, while 5 with "Super" or 4 with an empty note does not.
bool asksForReview(bool reviewEnabled, int rating, const std::string& note) {
  if (!reviewEnabled || rating != 5) return false;
  return note.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

// Works on its own copy and returns it. Toggling "b" in {a, b} gives {a}; toggling it again
// appends it, so the order is that of the taps.
std::vector<std::string> toggledOption(std::vector<std::string> chosen, const std::string& key) {
  auto found = std::find(chosen.begin(), chosen.end(), key);
  if (found != chosen.end()) {
    chosen.erase(found);
  } else {
    chosen.push_back(key);
  }
  return chosen;
}

// The first category named "negative" wins; if there is none, the list is empty.
records::List<models::V2FeedbackOption> negativeFeedbackOptions(
    const records::List<models::V2FeedbackOptionCategory>& categories) {
  for (const auto& category : categories)
    if (category && category->category == "negative") return category->feedbackOptions;
  return {};
}

namespace {

// Serves the three posts that share the fields rating and note. The app's post calls its text
// userNote and is filled by hand below.
template <typename Post>
std::shared_ptr<Post> ratingPost(const FeedbackDialogResult& result) {
  auto post = std::make_shared<Post>();
  post->rating = result.rating;
  post->note = result.note;
  return post;
}

}  // namespace

// Result and options are taken by value, so the coroutine owns them across its suspension. The
// options go into the app's post and are ignored for the other targets. A failed request surfaces
// as an exception at the caller's co_await.
async::Task<void> sendFeedback(ApiProvider& provider, FeedbackTarget target, FeedbackDialogResult result,
                               std::vector<std::string> options) {
  switch (target) {
    case FeedbackTarget::drivingSchool: {
      auto post = ratingPost<models::V2FeedbackDrivingSchoolPost>(result);
      co_await provider.postV2StudentFeedbackDrivingSchool(std::move(post));
      co_return;
    }
    case FeedbackTarget::lastDrivingLesson: {
      auto post = ratingPost<models::V2FeedbackDrivingLessonPost>(result);
      co_await provider.postV2StudentFeedbackLastDrivingLesson(std::move(post));
      co_return;
    }
    case FeedbackTarget::lastCourseLesson: {
      auto post = ratingPost<models::V2FeedbackCourseLessonPost>(result);
      co_await provider.postV2StudentFeedbackLastCourseLesson(std::move(post));
      co_return;
    }
    case FeedbackTarget::app: {
      auto post = std::make_shared<models::V2FeedbackPost>();
      post->rating = result.rating;
      post->userNote = result.note;
      // Moving out is fine here, as the options are this coroutine's own copy.
      for (auto& option : options) post->feedbackOptions.push_back(std::move(option));
      co_await provider.postV2StudentFeedback(post);
      co_return;
    }
  }
}

// Turns a failure into a false result instead of an exception, after handing it to `report` if one
// was given. It passes no options, so an app rating sent this way carries the default of that
// parameter.
async::Task<bool> sendRating(ApiProvider& provider, FeedbackTarget target, FeedbackDialogResult result,
                             network::FailureReporter report) {
  const auto failure = (co_await async::tryAwait(sendFeedback(provider, target, std::move(result)))).error;
  if (!failure) co_return true;
  // The person saw the dialog close: the rating that did not arrive must not pass for sent.
  if (report) report(failure);
  co_return false;
}

// Starts the event and returns at once, so the dialog does not wait for it. A failure derived from
// std::exception ends in the debug log and is not shown to the person.
void logFeedbackDialogAppeared(ApiProvider& provider) {
  // The provider is a parameter and not a capture: the lambda object is gone after this statement,
  // and a coroutine keeps its parameters in its frame but not the captures.
  async::spawn([](ApiProvider& provider) -> async::Task<void> {
    auto post = std::make_shared<models::V2EventLogEntryPost>();
    post->type = "feedback_dialog_appeared";
    try {
      co_await provider.postV2StudentEventLogEntry(post);
    } catch (const std::exception& error) {
      ui::Logger().debug(std::string("feedback event failed: ") + error.what());
    }
  }(provider));
}

// ---- catalogues

bool isDecidableCatalog(const models::V2QuestionCatalog& catalog) { return catalog.versions.size() > 1; }

// Finds the version with the latest start that is not after `now`, whatever the order of the list.
// With starts at 10, 30 and 50 and now at 40 it is the one from 30. A start exactly at `now`
// counts as begun, and of two equal starts the first is kept. If all lie ahead the result is
// empty.
std::optional<std::int64_t> currentCatalogVersionId(const models::V2QuestionCatalog& catalog, records::Instant now) {
  const models::V2QuestionCatalogVersion* best = nullptr;
  for (const auto& version : catalog.versions) {
    if (!version || version->validFrom.micros > now.micros) continue;
    if (!best || version->validFrom.micros > best->validFrom.micros) best = version.get();
  }
  if (!best) return std::nullopt;
  return best->id;
}

// The first version marked as selected, or 0 when none is; callers compare ids with it, so 0 must
// not be the id of a real version.
std::int64_t chosenCatalogVersionId(const models::V2QuestionCatalog& catalog) {
  for (const auto& version : catalog.versions)
    if (version && version->selected) return version->id;
  return 0;
}

namespace {

std::string germanDay(const records::Instant& instant) {
  // The day is taken in local time. At two hours ahead of UTC, 22:30 UTC on 31 March already reads
  // as 01.04.
  const auto day = records::civilDateOfMicros(records::utcToLocalMicros(instant.micros));
  // DD.MM.YYYY needs ten characters and the terminator, so 16 leaves room; snprintf would cut off
  // anything longer.
  char text[16];
  std::snprintf(text, sizeof text, "%02u.%02u.%04lld", day.day, day.month, static_cast<long long>(day.year));
  return text;
}

}  // namespace

// One row per version in the catalogue's own order. With starts at 10, 30 and 50 and now at 40 the
// titles are "Frühere", "Aktuelle" and "Kommende Prüfungsfragen". Title and subtitle are keys of
// the text table, and the date travels separately for the {value} place.
std::vector<CatalogVersionRow> catalogVersionRows(const models::V2QuestionCatalog& catalog, records::Instant now) {
  const auto current = currentCatalogVersionId(catalog, now);
  const std::int64_t chosen = chosenCatalogVersionId(catalog);
  std::vector<CatalogVersionRow> rows;
  for (const auto& version : catalog.versions) {
    if (!version) continue;
    const bool ahead = now.micros < version->validFrom.micros;
    CatalogVersionRow row;
    row.id = version->id;
    row.title = ahead                                ? "Kommende Prüfungsfragen"
                : current && *current == version->id ? "Aktuelle Prüfungsfragen"
                                                     : "Frühere Prüfungsfragen";
    // Strictly before `now` reads "seit". A version starting at this very moment is no longer
    // upcoming by its title but still reads "ab".
    row.subtitle = version->validFrom.micros < now.micros ? "Gültig seit {value}" : "Gültig ab {value}";
    row.date = germanDay(version->validFrom);
    row.selected = version->id == chosen;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Keeps the catalogue's order, unlike the sorted list in the mail. The comma depends on the text
// so far, so a skipped model leaves no stray separator.
std::string catalogModuleText(const ApiProvider& provider, const models::V2QuestionCatalog& catalog) {
  std::string text;
  for (const auto& model : catalog.examModels) {
    if (!model) continue;
    auto abbreviation = provider.localize(model->abbreviations);
    if (!abbreviation) continue;
    text += (text.empty() ? "" : ", ") + *abbreviation;
  }
  return text;
}

// ---- languages

std::string germanOnlyModules(const std::vector<std::shared_ptr<models::V2ExamModel>>& activeModels) {
  // A list with a search instead of a set, to drop repeats while keeping the order in which the
  // modules first appear.
  std::vector<std::string> seen;
  for (const auto& model : activeModels) {
    // A model without any listed language has to be skipped here, because all_of is true for an
    // empty range and would count it as German only.
    if (!model || model->officialLanguageIDs.empty()) continue;
    const bool onlyGerman = std::all_of(model->officialLanguageIDs.begin(), model->officialLanguageIDs.end(),
                                        [](const std::string& id) { return id == "de"; });
    if (!onlyGerman) continue;
    // Reads the German abbreviation directly instead of the localized one, so the result is the
    // same in every program language.
    const auto* german = model->abbreviations.find("de");
    if (!german || german->empty()) continue;
    if (std::find(seen.begin(), seen.end(), *german) == seen.end()) seen.push_back(*german);
  }
  std::string joined;
  for (std::size_t i = 0; i < seen.size(); ++i) joined += (i ? ", " : "") + seen[i];
  return joined;
}

namespace {

std::string upper(std::string text) {
  // The cast to unsigned char is required: toupper is undefined for negative values, which a plain
  // char can hold. It works byte by byte and suits ASCII codes.
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Names the language twice: in itself and in the current language. For "en" with "de" current
// these are the designations under "en" and under "de". A missing one falls back to the upper-case
// code, here "EN".
LanguageRow languageRow(const models::V2Language& language, const models::V2Language& current, bool selected) {
  const auto* own = language.designations.find(language.id);
  const auto* inCurrent = language.designations.find(current.id);
  return {language.id, language.emoji + " " + (own ? *own : upper(language.id)), inCurrent ? *inCurrent : upper(language.id),
          selected};
}

}  // namespace

// Offers the languages an exam can be taken in and marks the current one. If the current language
// is not among them, no row is marked.
std::vector<LanguageRow> examLanguageRows(const records::List<models::V2Language>& languages,
                                          const models::V2Language& current) {
  std::vector<LanguageRow> rows;
  for (const auto& language : languages)
    if (language && language->supportedExamLanguage)
      rows.push_back(languageRow(*language, current, language->id == current.id));
  return rows;
}

// Leaves out the current language, so it cannot be picked as its own translation; a `secondary`
// equal to it marks no row. Languages without exam support stay in, since they are needed for
// translation only.
std::vector<LanguageRow> translationLanguageRows(const records::List<models::V2Language>& languages,
                                                 const models::V2Language& current,
                                                 const std::optional<std::string>& secondary) {
  std::vector<LanguageRow> rows;
  for (const auto& language : languages)
    if (language && language->id != current.id)
      rows.push_back(languageRow(*language, current, secondary && *secondary == language->id));
  return rows;
}

// Copies the flags in order, one answer per box: {true, false, false, true} sends exactly these
// four values. The date comes from the caller and is rebuilt as a UTC instant from its
// microseconds, which keeps the same moment.
std::shared_ptr<models::V2StudentVotePost> votePost(const std::vector<bool>& flags, records::Instant date) {
  auto post = std::make_shared<models::V2StudentVotePost>();
  for (bool flag : flags) post->answersSelection.push_back(flag);
  post->date = records::Instant::utc(date.micros);
  return post;
}

}  // namespace homepage::settings_tab
