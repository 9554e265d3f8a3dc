// The training cards' rules: the definition of a lesson, the topics of its steps, the shown
// value and the holding back of changes per topic.
#include "screens/teacher/training_card_rules.h"

#include <gtest/gtest.h>

#include "models/schemas/commerce.h"

namespace teacher {
namespace {

using records::parseIso8601;

// Builds a topic link whose id stands both on the link and on the topic behind it. The list of
// student values is left absent rather than empty, so the tests can tell whether the code under
// test creates it.
std::shared_ptr<schemas::EducationPathStepTrainingCardTopic> topic(std::string id, std::string type) {
  auto t = std::make_shared<schemas::EducationPathStepTrainingCardTopic>();
  t->trainingCardTopicID = id;
  t->edges.trainingCardTopic = std::make_shared<schemas::TrainingCardTopic>();
  t->edges.trainingCardTopic->id = id;
  t->edges.trainingCardTopic->edges.trainingCardTopicStudents = std::nullopt;
  t->edges.trainingCardTopic->edges.trainingCardTopicType = std::make_shared<schemas::TrainingCardTopicType>();
  t->edges.trainingCardTopic->edges.trainingCardTopicType->type = type;
  return t;
}

// With withSteps false the list of steps is absent, which the lookup treats differently from a
// definition that has one.
std::shared_ptr<schemas::EducationPathDefinition> definition(std::string id, const char* validFrom, bool withSteps = true) {
  auto d = std::make_shared<schemas::EducationPathDefinition>();
  d->id = id;
  d->validFrom = parseIso8601(validFrom);
  if (!withSteps) d->edges.educationPathSteps = std::nullopt;
  return d;
}

// One purchase, one offering, one path "ep-b" with the given definitions.
schemas::Student studentWith(std::vector<std::shared_ptr<schemas::EducationPathDefinition>> definitions) {
  // The objects are built from the inside out. The lookup has to walk the same chain from the
  // other end: student, purchases, purchase offerings, offering, education paths and then the
  // definitions.
  auto path = std::make_shared<schemas::EducationPath>();
  path->id = "ep-b";
  path->edges.educationPathDefinitions.emplace();
  for (auto& d : definitions) path->edges.educationPathDefinitions->push_back(d);
  auto offering = std::make_shared<schemas::Offering>();
  offering->edges.educationPaths = records::List<schemas::EducationPath>{path};
  auto purchaseOffering = std::make_shared<schemas::PurchaseOffering>();
  purchaseOffering->edges.offering = offering;
  auto purchase = std::make_shared<schemas::Purchase>();
  purchase->edges.purchaseOfferings = records::List<schemas::PurchaseOffering>{purchaseOffering};
  schemas::Student student;
  student.edges.purchases = records::List<schemas::Purchase>{purchase};
  return student;
}

TEST(TrainingCardRules, theLessonTakesTheEarliestDefinitionThatBeganBeforeIt) {
  const auto lesson = parseIso8601("2027-01-10T10:00:00Z");
  // Both definitions began before the lesson, and the later one is listed first. Picking "first"
  // thus shows that neither the list order nor the most recent start decides, but the smallest
  // validFrom.
  auto student = studentWith({definition("fifth", "2027-01-05T00:00:00Z"), definition("first", "2027-01-01T00:00:00Z")});
  auto chosen = getDrivingLessonEducationPathDefinition(student, "ep-b", lesson);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->id, "first");
  // The helper does not set this back link, so the lookup must fill it in with the path it found
  // the definition under.
  EXPECT_EQ(chosen->edges.educationPath.get()->id, "ep-b");
  EXPECT_EQ(getDrivingLessonEducationPathDefinition(student, "ep-other", lesson), nullptr);

  auto stepless = studentWith({definition("first", "2027-01-01T00:00:00Z", false)});
  // A definition without steps and an unknown path both give a null pointer, so callers have to
  // check the result before they use it.
  EXPECT_EQ(getDrivingLessonEducationPathDefinition(stepless, "ep-b", lesson), nullptr);

  auto later = studentWith({definition("later", "2027-02-01T00:00:00Z")});
  // Here the path has a definition, but it begins on 1 February, after the lesson of 10 January.
  // This case is reported by an exception, not by null, so callers have to handle both outcomes.
  EXPECT_THROW(getDrivingLessonEducationPathDefinition(later, "ep-b", lesson), NoDefinitionBeforeLesson);
}

TEST(TrainingCardRules, theTopicsOfAllStepsComeInOrderEachWithAListForValues) {
  auto d = definition("d", "2027-01-01T00:00:00Z");
  auto first = std::make_shared<schemas::EducationPathStep>(), empty = std::make_shared<schemas::EducationPathStep>(),
       second = std::make_shared<schemas::EducationPathStep>();
  first->edges.educationPathStepTrainingCardTopics =
      records::List<schemas::EducationPathStepTrainingCardTopic>{topic("a", "slider"), topic("b", "check")};
  // The middle step has no topic list at all. It must be skipped without ending the walk, or topic
  // "c" of the third step would be lost.
  empty->edges.educationPathStepTrainingCardTopics = std::nullopt;
  second->edges.educationPathStepTrainingCardTopics = records::List<schemas::EducationPathStepTrainingCardTopic>{
      topic("c", "counter")};
  d->edges.educationPathSteps = records::List<schemas::EducationPathStep>{first, empty, second};
  auto topics = mappedEducationPath(*d);
  ASSERT_EQ(topics.size(), 3u);
  std::string order;
  for (const auto& t : topics) {
    order += t->trainingCardTopicID;
    // The topics were built without this list, so the mapping has to create it.
    EXPECT_TRUE(t->edges.trainingCardTopic->edges.trainingCardTopicStudents.has_value());
  }
  EXPECT_EQ(order, "abc");
}

TEST(TrainingCardRules, theShownValueIsTheNewestAndAnAnswerReplacesItsOwnEntryOrGoesInFront) {
  auto t = topic("a", "counter");
  // A topic without any student value reads as 0.
  EXPECT_EQ(currentTrainingValue(*t), 0);
  auto value = [](std::string id, std::int64_t amount) {
    auto v = std::make_shared<schemas::TrainingCardTopicStudent>();
    v->id = id, v->amount = amount;
    return v;
  };
  // This topic's value list is still absent, so applying an answer must also create it. The list
  // then goes from [old 3] to [new 5, old 3].
  applyTrainingCardAnswer(*t, value("old", 3));
  applyTrainingCardAnswer(*t, value("new", 5));
  EXPECT_EQ(currentTrainingValue(*t), 5);
  // An answer with a known id changes its entry in place: the list becomes [new 5, old 7]. The
  // front entry is the shown value, so it stays 5 even though 7 arrived last.
  applyTrainingCardAnswer(*t, value("old", 7));
  const auto& values = *t->edges.trainingCardTopic->edges.trainingCardTopicStudents;
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0]->id, "new");
  EXPECT_EQ(values[1]->amount, 7);
}

TEST(TrainingCardRules, controlsAndAmounts) {
  // Nine characters is the longest designation that leaves the control beside it; ten is already
  // too long.
  EXPECT_TRUE(controlBesideDesignation("123456789"));
  EXPECT_FALSE(controlBesideDesignation("1234567890"));
  EXPECT_TRUE(controlBesideDesignation("Rückwärts"));  // nine characters, more bytes
  // The fraction is cut off, not rounded, so the slider reaches a whole value only when it is
  // fully there.
  EXPECT_EQ(sliderAmount(42.7), 42);
  EXPECT_EQ(sliderAmount(100.0), 100);
}

// A counter steps by one without a bound: "Weniger" at 0 sends −1.
TEST(TrainingCardRules, aCounterStepsByOneWithoutABound) {
  struct Case {
    std::int64_t value;
    int step;
    std::int64_t sent;
  };
  for (const Case& c : {Case{0, -1, -1}, Case{-1, -1, -2}, Case{1, -1, 0}, Case{0, +1, 1}, Case{999, +1, 1000}})
    EXPECT_EQ(counterAmount(c.value, c.step), c.sent) << c.value << " " << c.step;
}

// A slider sends when it lets go at another whole value than it showed or last sent: a key
// release that only brought the focus, or a drag back to where it was, sends nothing.
TEST(TrainingCardRules, aSliderSendsOnlyAChangeOfValue) {
  // The variable is passed by reference: a reported change also stores the new value in it, and
  // each later call compares with that. 60.9 is cut to 60 and so equals the stored value.
  std::int64_t last = 60;
  EXPECT_EQ(sliderChange(last, 60.0), std::nullopt);  // Tab onto the slider
  EXPECT_EQ(sliderChange(last, 60.9), std::nullopt);  // the same whole value
  EXPECT_EQ(sliderChange(last, 61.0), 61);
  EXPECT_EQ(last, 61);
  EXPECT_EQ(sliderChange(last, 61.0), std::nullopt);  // the key that moved it lets go again
  EXPECT_EQ(sliderChange(last, 60.0), 60);
}

TEST(TrainingCardRules, theFirstChangeGoesAtOnceAndABurstOfOneTopicSendsOnlyItsLast) {
  // Time moves only through advance, so the delays are exact and the test does not sleep. The
  // clock is declared before the debouncers so that it outlives them.
  async::ManualClock clock;
  TrainingCardDebouncers debouncers(clock);
  std::vector<std::string> sent;
  debouncers.run("a", [&] { sent.push_back("a1"); });
  EXPECT_EQ(sent, std::vector<std::string>{"a1"});
  debouncers.run("a", [&] { sent.push_back("a2"); });
  clock.advance(std::chrono::milliseconds(60));
  // The change of time 0 is held until 100 ms. This one replaces it at 60 ms and restarts the
  // wait, moving the due time to 160. The 99 ms step reaches 159, where nothing may be sent yet,
  // and one more millisecond releases it.
  debouncers.run("a", [&] { sent.push_back("a3"); });
  clock.advance(std::chrono::milliseconds(99));
  EXPECT_EQ(sent.size(), 1u);
  clock.advance(std::chrono::milliseconds(1));
  // "a2" was replaced while it was held and is never sent.
  EXPECT_EQ(sent, (std::vector<std::string>{"a1", "a3"}));
  // After a held change was sent the debouncer is ready again: the next one goes at once.
  debouncers.run("a", [&] { sent.push_back("a4"); });
  EXPECT_EQ(sent.back(), "a4");
}

TEST(TrainingCardRules, twoTopicsChangedWithinTheDelayAreBothSent) {
  async::ManualClock clock;
  TrainingCardDebouncers debouncers(clock);
  std::vector<std::string> sent;
  debouncers.run("a", [&] { sent.push_back("a1"); });
  debouncers.run("b", [&] { sent.push_back("b1"); });
  // Each topic has its own wait. "a2" is held from 0 and due at 100 ms, "b2" from 30 and due at
  // 130, so they go out in that order. One shared wait would let "b2" push out "a2" and lose a
  // student's value.
  debouncers.run("a", [&] { sent.push_back("a2"); });
  clock.advance(std::chrono::milliseconds(30));
  debouncers.run("b", [&] { sent.push_back("b2"); });
  clock.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(sent, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
}

TEST(TrainingCardRules, aHeldChangeIsStillSentAfterItsSectionWentAway) {
  async::ManualClock clock;
  int sent = 0;
  {
    TrainingCardDebouncers debouncers(clock);
    debouncers.run("a", [&] { ++sent; });
    // The first call is sent at once and this one is held when the debouncers are destroyed at the
    // end of the block. Their destruction must not cancel it, so what a callback captures has to
    // live until the delay is over, as the counter and the clock do here.
    debouncers.run("a", [&] { ++sent; });
  }
  clock.advance(std::chrono::milliseconds(100));
  EXPECT_EQ(sent, 2);
}

}  // namespace
}  // namespace teacher
