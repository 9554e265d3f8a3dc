// The rules of the settings pages, without a display: which entries and feedback choices show,
// the maker's mail, the student-card payload, the catalogue's version rows, the language rows
// with the German-only modules, and the feedback bodies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/models/account.h"
#include "models/models/catalog.h"
#include "models/models/communication.h"
#include "models/models/education.h"
#include "models/records/instant.h"
#include "platform/async/task.h"
#include "utils/network/dialogs.h"

namespace provider {
class ApiProvider;
}

namespace homepage::settings_tab {

// The text the student's card encodes: the codec's "TAVIK_…_ID" form of the student's id; none
// without a student or an id.
std::optional<std::string> studentCardPayload(const models::V2Student* student);
// What the settings tile shows: the server's identification code when it gives one, else the
// payload; none without a payload.
std::optional<std::string> qrTileContent(const models::V2Student* student, const std::optional<std::string>& payload);

// The practice-area entry of the list by the number of areas the education lists.
enum class PracticeAreaEntry { none, one, many };
PracticeAreaEntry practiceAreaEntry(const models::V2StudentEducation* education);

// The mail to the maker ("Kontakt zu Tavik"): the body before encoding, and the whole link.
std::string makerMailBody(const provider::ApiProvider& provider, const models::V2Student& student);
// None when `address` cannot stand in a mail link safely.
std::optional<std::string> makerMailLink(const std::string& address, const std::string& body);

// --- feedback

enum class FeedbackTarget { drivingSchool, lastDrivingLesson, lastCourseLesson, app };
enum class ChoicePosition { upper, middle, lower };
struct FeedbackChoice {
  FeedbackTarget target;
  std::string label;        // German, looked up by the view
  std::string dialogTitle;  // German, looked up by the view
  ChoicePosition position;
  bool enabled;
};
// Whether the "Feedback" entry opens the chooser (any school or lesson feedback switched on)
// rather than the app dialog at once.
bool opensFeedbackChooser(const provider::ApiProvider& provider);
// The chooser's buttons, in their order.
std::vector<FeedbackChoice> feedbackChoices(const provider::ApiProvider& provider);

struct FeedbackDialogResult {
  int rating = 5;
  std::string note;  // as typed
};
// The review prompt follows a top rating without a written note.
bool asksForReview(bool reviewEnabled, int rating, const std::string& note);
// The chosen option keys after a tap on `key`: taken out when chosen, else added at the end.
std::vector<std::string> toggledOption(std::vector<std::string> chosen, const std::string& key);
// The options of the page: those of the first "negative" category, else none.
records::List<models::V2FeedbackOption> negativeFeedbackOptions(
    const records::List<models::V2FeedbackOptionCategory>& categories);
// Sends the rating to the target's endpoint; the app's carries the option keys.
async::Task<void> sendFeedback(provider::ApiProvider& provider, FeedbackTarget target, FeedbackDialogResult result,
                               std::vector<std::string> options = {});
// A rating of the school or of the last lesson, sent after its dialog has closed (a lost answer
// is asked for again by the data layer under the same request id); a failure that remains is
// told afterwards through `report`, as the app feedback's is. True once the server took it.
async::Task<bool> sendRating(provider::ApiProvider& provider, FeedbackTarget target, FeedbackDialogResult result,
                             network::FailureReporter report);
// Records on the server that a feedback prompt appeared; not awaited by the pages, and a failure
// only logged.
void logFeedbackDialogAppeared(provider::ApiProvider& provider);

// --- question catalogues

bool isDecidableCatalog(const models::V2QuestionCatalog& catalog);
// The newest version already in force at `now`; none when all lie ahead.
std::optional<std::int64_t> currentCatalogVersionId(const models::V2QuestionCatalog& catalog, records::Instant now);
// The first selected version's id, 0 for none.
std::int64_t chosenCatalogVersionId(const models::V2QuestionCatalog& catalog);
struct CatalogVersionRow {
  std::int64_t id;
  std::string title;     // German, looked up by the view
  std::string subtitle;  // German with "{value}", looked up by the view
  std::string date;      // "dd.MM.yyyy", the value of the subtitle
  bool selected;
};
// One row per version, in the catalogue's own order.
std::vector<CatalogVersionRow> catalogVersionRows(const models::V2QuestionCatalog& catalog, records::Instant now);
// The localised abbreviations of the catalogue's exam models, joined with ", ".
std::string catalogModuleText(const provider::ApiProvider& provider, const models::V2QuestionCatalog& catalog);

// --- languages

// The German abbreviations of the active models that are examined in German only, without empty
// ones and repeats, in model order, joined with ", "; empty when there are none.
std::string germanOnlyModules(const std::vector<std::shared_ptr<models::V2ExamModel>>& activeModels);
struct LanguageRow {
  std::optional<std::string> value;  // none: "Keine Übersetzung anzeigen"
  std::string title;                 // emoji, a blank and the own name
  std::string subtitle;              // the name in the current language
  bool selected;
};
// The official exam languages, selected by the current language.
std::vector<LanguageRow> examLanguageRows(const records::List<models::V2Language>& languages,
                                          const models::V2Language& current);
// Every language but the current one, selected by the second language (no "none" row here).
std::vector<LanguageRow> translationLanguageRows(const records::List<models::V2Language>& languages,
                                                 const models::V2Language& current,
                                                 const std::optional<std::string>& secondary);

// --- course vote

// The vote of the flags at `date`.
std::shared_ptr<models::V2StudentVotePost> votePost(const std::vector<bool>& flags, records::Instant date);

}  // namespace homepage::settings_tab
