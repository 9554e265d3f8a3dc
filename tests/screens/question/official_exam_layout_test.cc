// The official exam layout's sizes and footer, without a window.
#include "screens/question/official_exam_layout.h"

#include <gtest/gtest.h>

#include "session_fixture.h"

namespace question_test {
namespace {

TEST(OfficialExamSizes, followTheWindowsHeight) {
  struct Case {
    int height;
    double scale, inner, options;
  } cases[] = {
      {1080, 1.0, 994, 621.25},
      {2160, 2.0, 2074, 1296.25},
      // At H' = 500 the options area gives 9 pixels back; above it does not.
      {586, 586 / 1080.0, 500, 303.5},
      {587, 587 / 1080.0, 501, 313.125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    const auto sizes = officialExamSizes(c.height);
    EXPECT_DOUBLE_EQ(sizes.scale, c.scale);
    EXPECT_DOUBLE_EQ(sizes.innerHeight, c.inner);
    EXPECT_DOUBLE_EQ(sizes.optionsHeight, c.options);
  }
}

std::shared_ptr<models::V2ExamModel> model(std::int64_t id, const std::string& abbreviation) {
  auto m = std::make_shared<models::V2ExamModel>();
  m->id = id;
  if (abbreviation.empty()) return m;
  m->abbreviations.set("de", abbreviation);
  m->abbreviations.set("en", abbreviation + "-en");
  return m;
}

std::shared_ptr<models::V2QuestionCatalogVersion> version(const char* day, bool selected) {
  auto v = std::make_shared<models::V2QuestionCatalogVersion>();
  v->validFrom = records::parseIso8601(std::string(day) + "T12:00:00Z");
  v->selected = selected;
  return v;
}

class OfficialExamFooterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { openPreferences("official-exam-footer-test"); }

  OfficialExamFooterTest() {
    auto first = std::make_shared<models::V2QuestionCatalog>();
    first->versions = {version("2026-01-01", false), version("2026-11-01", true)};
    first->examModels = {model(101, "GW"), model(102, "B")};
    auto second = std::make_shared<models::V2QuestionCatalog>();
    second->versions = {version("2025-03-15", false), version("2025-06-30", true)};
    second->examModels = {model(201, "A"), model(202, "")};
    catalogs = {first, second};
    student = std::make_shared<models::V2Student>();
    student->firstname = "Lukas";
    student->surname = "Berger";
  }

  records::List<models::V2QuestionCatalog> catalogs;
  std::shared_ptr<models::V2Student> student;
};

TEST_F(OfficialExamFooterTest, namesTheCandidateTheExamModelsAndTheCatalogueVersion) {
  // Without a session: the signed-in student, no models and the first catalogue's first version.
  auto footer = officialExamFooter(catalogs, nullptr, student.get());
  EXPECT_EQ(footer.candidate, "Lukas Berger");
  EXPECT_EQ(footer.examModels, "");
  EXPECT_EQ(footer.catalog, "Fragenkatalog 01.01.2026");

  // The session's models in its order, each by its first short name; the version is the one
  // selected in the catalogue of the first model; a model with no short name adds nothing.
  models::V2LearningSession session;
  session.examModelIDs = {201, 102, 202, 999};
  footer = officialExamFooter(catalogs, &session, student.get());
  EXPECT_EQ(footer.examModels, "A, B");
  EXPECT_EQ(footer.catalog, "Fragenkatalog 30.06.2025");

  // The exam computer's candidate is the session's student.
  session.student = std::make_shared<models::V2ExamComputerLearningSessionStudent>();
  session.student->firstname = "Anna";
  session.student->surname = "Huber";
  EXPECT_EQ(officialExamFooter(catalogs, &session, student.get()).candidate, "Anna Huber");
  EXPECT_EQ(officialExamFooter(catalogs, &session, nullptr).candidate, "Anna Huber");
}

TEST_F(OfficialExamFooterTest, staysReadableWithoutCatalogueOrSelectedVersion) {
  models::V2LearningSession session;
  session.examModelIDs = {101};
  // The catalogue of the model selects no version: the first version stays.
  catalogs.front()->versions.ptr(1)->selected = false;
  auto footer = officialExamFooter(catalogs, &session, nullptr);
  EXPECT_EQ(footer.candidate, " ");
  EXPECT_EQ(footer.examModels, "GW");
  EXPECT_EQ(footer.catalog, "Fragenkatalog 01.01.2026");
  // No catalogue at all: no models and no catalogue text.
  footer = officialExamFooter({}, &session, student.get());
  EXPECT_EQ(footer.examModels, "");
  EXPECT_EQ(footer.catalog, "");
}

}  // namespace
}  // namespace question_test
