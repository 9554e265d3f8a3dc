// One exam computer from its link to a result and a cancelled repeat, in a real 1920×1080
// window against the platform server and its exam-computer socket: linking, the open exam
// arriving on the socket, the birthday check and the greeting, an exam answered in the official
// layout by keyboard and pointer, the result, the repeat and its cancel behind the password.
// The server's write log shows what the computer sent. Screenshots of every step go to the
// test output.
#include <gtkmm/button.h>

#include <iostream>

#include "exam_computer_fixture.h"
#include "screens/question/official_exam_layout.h"
#include "screens/question/question_screen.h"

namespace {

using namespace exam_computer_test;
using screens::question::QuestionScreen;

class ExamLifecycle : public ExamComputerScreens {
 protected:
  // The session screen on top (during a transition the one coming in).
  QuestionScreen* session() {
    QuestionScreen* found = nullptr;
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* screen = dynamic_cast<QuestionScreen*>(widget); screen && !screen->controller().left()) found = screen;
    return found;
  }
  bool showsTextStarting(const std::string& prefix, std::string* text = nullptr) {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* label = dynamic_cast<Gtk::Label*>(widget);
          label && label->get_mapped() && label->get_text().raw().rfind(prefix, 0) == 0) {
        if (text) *text = label->get_text();
        return true;
      }
    return false;
  }
  // The successful writes of a route, in order.
  std::vector<boost::json::object> writes(const std::string& route) {
    std::vector<boost::json::object> found;
    for (const auto& entry : server.writes()) {
      const auto& write = entry.as_object();
      if (write.at("route").as_string() == route && write.at("status").to_number<std::int64_t>() < 300)
        found.push_back(write);
    }
    return found;
  }
  static bool pathHas(const boost::json::object& write, const std::string& part) {
    return std::string(write.at("path").as_string()).find(part) != std::string::npos;
  }

  // Answers the current question right: by its number keys and Enter, or by pointer on its
  // rows and the ">" button. Returns once the next page (or the end) is there.
  void answerRight(QuestionScreen& screen, bool byKeyboard) {
    auto& controller = screen.controller();
    const std::size_t index = controller.currentIndex();
    const std::size_t answeredBefore = writes("postV2ExamComputerQuestionAnswer").size();
    h->waitForFrame(2);  // a pointer finds the page where it is drawn
    auto* view = screen.officialView();
    ASSERT_NE(view, nullptr);
    const auto& options = controller.page().content()->answers;
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (!options.ptr(i)->correct) continue;
      if (byKeyboard) h->pressKey(GDK_KEY_1 + guint(i));
      else h->clickAt(*view->optionRows()[i], 30, 30);
      EXPECT_EQ(view->optionMark(i), "X");
    }
    if (byKeyboard) h->pressKey(GDK_KEY_Return);
    else h->clickAt(view->nextButton(), 40, 100);
    ASSERT_TRUE(h->waitUntil([&] { return controller.left() || controller.currentIndex() != index; }));
    ASSERT_TRUE(h->waitUntil([&] { return writes("postV2ExamComputerQuestionAnswer").size() == answeredBefore + 1; }));
  }

  void printWrites() {
    std::cout << "The server's write log:\n";
    for (const auto& entry : server.writes()) {
      const auto& write = entry.as_object();
      std::cout << "  " << write.at("method").as_string() << " " << write.at("path").as_string() << " → "
                << write.at("status") << "\n";
      if (const auto* body = write.if_contains("body")) std::cout << "    " << boost::json::serialize(*body) << "\n";
    }
  }
};

TEST_F(ExamLifecycle, aLinkedComputerRunsAnExamToItsResultAndACancelledRepeatLeavesNoFinish) {
  // The school has not opened the exam yet when the computer is linked.
  server.setFault({{"route", "getV2ExamComputerOpenLearningSessions"}, {"status", 200}, {"body", boost::json::array{}}});
  startProgram(false, 1920, 1080, true);
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Verknüpfungscode") != nullptr; }, 20000));
  settle();
  h->screenshot("01-setup");
  typeInto("Verknüpfungscode", kConnectionCode);
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(waitFor("Manuelle Prüfung", 20000));
  ASSERT_TRUE(h->waitUntil([&] { return socketAuthenticated(); }, 10000));
  settle();
  EXPECT_FALSE(showsText(h->window(), "Lukas Gruber"));
  h->screenshot("02-home-without-exams");

  // The school opens it; the server tells the computer on its channel.
  server.clearFaults();
  server.post("__control/sockets/exam-computer/push", R"({"type": "refresh-learning-sessions", "payload": {}})");
  ASSERT_TRUE(waitFor("Lukas Gruber", 10000));
  EXPECT_TRUE(waitFor("GW, B"));
  settle();
  h->screenshot("03-home-with-the-open-exam");

  h->click("Lukas Gruber");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Dein Geburtsdatum") != nullptr; }));
  typeInto("Dein Geburtsdatum", "03.09.2007");
  h->waitForFrame(5);
  h->screenshot("04-birthday");
  h->click("Geburtsdatum bestätigen");
  ASSERT_TRUE(waitFor("Hallo Lukas Gruber!"));
  settle();
  h->screenshot("05-greeting");
  h->click("Prüfung starten");

  // The scheduled session is started, not created.
  ASSERT_TRUE(h->waitUntil([&] { return session() && session()->controller().learningSession(); }, 10000));
  settle();
  QuestionScreen* exam = session();
  ASSERT_TRUE(exam->officialLayout());
  EXPECT_EQ(exam->controller().learningSession()->id, "ls-exam-open-1");
  // Once the server took the start, it is on disk: a program killed now does not offer it again.
  ASSERT_TRUE(h->waitUntil([] { return Exam::startedSessions().count("ls-exam-open-1") == 1; }, 10000));
  EXPECT_EQ(exam->officialView()->footer().candidate, "Lukas Gruber");
  EXPECT_EQ(exam->officialView()->footer().examModels, "GW, B");
  h->screenshot("06-exam-first-question");
  const std::size_t questions = exam->controller().questions().size();
  ASSERT_GT(questions, 2u);
  // The exam's screen goes once its result has replaced it, which can be before the last
  // answer's write arrives: from then on it is only compared, never read.
  for (std::size_t i = 0; session() == exam; ++i) {
    SCOPED_TRACE("question " + std::to_string(i + 1));
    if (i == 1) {
      // The second question by pointer, caught with its choice made.
      h->waitForFrame(2);
      const auto& options = exam->controller().page().content()->answers;
      for (std::size_t k = 0; k < options.size(); ++k)
        if (options.ptr(k)->correct) h->clickAt(*exam->officialView()->optionRows()[k], 30, 30);
      h->waitForFrame(3);
      h->screenshot("07-exam-choice-by-pointer");
      h->clickAt(exam->officialView()->nextButton(), 40, 100);
      ASSERT_TRUE(h->waitUntil([&] { return writes("postV2ExamComputerQuestionAnswer").size() == 2; }));
      continue;
    }
    answerRight(*exam, i % 2 == 0);
    if (HasFatalFailure()) return;
    if (i == questions / 2) {
      h->waitForFrame(3);
      h->screenshot("08-exam-half-way");
    }
    ASSERT_LT(i, questions) << "every page is offered once";
  }

  // The result, over the home.
  ASSERT_TRUE(waitFor("Bestanden", 10000));
  settle();
  std::string sentence;
  ASSERT_TRUE(showsTextStarting("Bei einer echten Prüfung hättest du ", &sentence));
  const std::string rest = sentence.substr(std::string("Bei einer echten Prüfung hättest du ").size());
  const std::string points = rest.substr(0, rest.find(' '));
  EXPECT_EQ(sentence, "Bei einer echten Prüfung hättest du " + points + " von " + points +
                          " Punkten erreicht. Mit 100% hättest du alle Module bestanden! 🎉");
  EXPECT_GT(std::stoi(points), 0);
  EXPECT_TRUE(showsText(h->window(), "GW mit 100% bestanden"));
  EXPECT_TRUE(showsText(h->window(), "B mit 100% bestanden"));
  // No practice button and no recommended practice on an exam computer.
  EXPECT_FALSE(showsTextStarting("Falsche Fragen nochmal üben"));
  ASSERT_TRUE(h->waitUntil([&] { return writes("patchV2ExamComputerFinish").size() == 1; }));
  h->screenshot("09-result");

  // The repeat is a new session on the server, recorded against the finished one.
  h->click("Erneut versuchen (0/1)");
  ASSERT_TRUE(
      h->waitUntil([&] { return session() && session() != exam && session()->controller().learningSession(); }, 10000));
  settle();
  QuestionScreen* repeat = session();
  const std::string repeatId = repeat->controller().learningSession()->id;
  EXPECT_NE(repeatId, "ls-exam-open-1");
  EXPECT_EQ(repeat->controller().inputs().currentTry, 1);
  h->screenshot("10-repeat");
  answerRight(*repeat, true);
  ASSERT_FALSE(HasFatalFailure());

  // Leaving asks for the password first (the record wants it), then whether to cancel.
  h->waitForFrame(2);
  h->clickAt(*repeat->officialView()->exitButton(), 10, 10);
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; }));
  h->type("demo-admin");
  h->waitForFrame(3);
  h->screenshot("11-password");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(waitFor("Prüfung abbrechen und zurück zur Übersicht?"));
  EXPECT_TRUE(waitFor("Achtung, die Prüfung wird abgebrochen und sie kann nur durch ein Passwort neugestartet werden"));
  h->waitForFrame(10);
  h->screenshot("12-cancel-dialog");
  const auto deletesBefore = writes("deleteV2ExamComputerCurrentLearningSession").size();
  h->click("Prüfung abbrechen");

  // Back home: the exam's session dropped on the server, the list fetched again, no result.
  ASSERT_TRUE(h->waitUntil([&] { return session() == nullptr && AppNavigator::navigator().depth() == 1; }, 10000));
  ASSERT_TRUE(waitFor("Manuelle Prüfung"));
  settle();
  h->screenshot("13-home-after-the-cancel");
  EXPECT_EQ(writes("deleteV2ExamComputerCurrentLearningSession").size(), deletesBefore + 1);
  EXPECT_FALSE(showsText(h->window(), "Bestanden"));
  // The started session is not offered again while the server still lists it.
  EXPECT_FALSE(showsText(h->window(), "Lukas Gruber"));

  // What the computer sent.
  printWrites();
  const auto created = writes("postV2ExamComputerLearningSession");
  ASSERT_EQ(created.size(), 1u);
  const auto& put = created[0].at("body").as_object();
  EXPECT_EQ(put.at("exam_model_ids"), (boost::json::array{101, 102}));
  EXPECT_EQ(put.at("language_id"), "de");
  EXPECT_EQ(put.at("retry_learning_session_id"), "ls-exam-open-1");
  const auto started = writes("patchV2ExamComputerStart");
  ASSERT_EQ(started.size(), 2u);
  EXPECT_TRUE(pathHas(started[0], "start/ls-exam-open-1"));
  EXPECT_TRUE(pathHas(started[1], "start/" + repeatId));
  EXPECT_EQ(started[0].at("body").at("passed_percentage").as_int64(), 80);
  EXPECT_EQ(started[0].at("body").at("questions").as_array().size(), questions);
  const auto answers = writes("postV2ExamComputerQuestionAnswer");
  ASSERT_EQ(answers.size(), questions + 1);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const auto& answer = answers[i].at("body").at("answers").as_array().at(0).as_object();
    EXPECT_EQ(std::string(answer.at("learning_session_id").as_string()),
              i < questions ? std::string("ls-exam-open-1") : repeatId);
    EXPECT_TRUE(answer.at("correct").as_bool());
  }
  const auto finished = writes("patchV2ExamComputerFinish");
  ASSERT_EQ(finished.size(), 1u) << "the cancelled repeat is not finished";
  EXPECT_TRUE(pathHas(finished[0], "finish/ls-exam-open-1"));
  // Every write was taken: the exam-computer routes refuse one without the computer's token.
  for (const auto& entry : server.writes())
    EXPECT_LT(entry.at("status").to_number<std::int64_t>(), 300) << entry.at("path").as_string();
  EXPECT_EQ(requests("postV2StudentQuestionAnswers"), 0);
  EXPECT_EQ(requests("postV2StudentLearningSession"), 0);
}

// Every way off an exam computer ends on the administrator-password dialog, and refusing it
// changes nothing: leaving the mode from the set-up screen once a password was stored, the
// settings, the power button, the window's close request, and that request during an exam also
// when the school lets the program end without asking (but not an exam be cancelled).
TEST_F(ExamLifecycle, everyWayOutEndsOnThePasswordDialog) {
  async::runUntilDone(Exam::takeOverPassword("demo-admin"));
  startProgram(false, 1920, 1080, true);
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Verknüpfungscode") != nullptr; }, 20000));
  settle();

  auto refusedAtThePasswordDialog = [&](const std::string& name, const std::function<void()>& wayOut) {
    SCOPED_TRACE(name);
    wayOut();
    ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Passwort") != nullptr && openDialogs() == 1; })) << name;
    h->screenshot("password-for-" + name);
    h->pressKey(GDK_KEY_Escape);
    ASSERT_TRUE(h->waitUntil([&] { return openDialogs() == 0; }));
    settle();
    EXPECT_TRUE(Exam::activated());
    EXPECT_TRUE(fs::exists(root / "wenlow\\exam"));
  };
  auto closeRequest = [&] {
    auto closing = std::make_shared<async::Task<bool>>(frame::Exam::mayExit());
    closing->start();
    return closing;
  };
  std::vector<std::shared_ptr<async::Task<bool>>> closings;
  const struct {
    const char* name;
    bool duringExam;
    std::function<void()> wayOut;
  } ways[] = {
      {"leaving-the-mode", false, [&] { h->click("Prüfungsmodus verlassen"); }},
      {"settings", false, [&] { h->click("Einstellungen"); }},
      {"power-button", false, [&] { h->click("Abmelden"); }},
      {"close-request", false, [&] { closings.push_back(closeRequest()); }},
      {"close-request-during-an-exam", true, [&] { closings.push_back(closeRequest()); }},
  };
  for (const auto& way : ways) {
    if (std::string(way.name) == "settings") {
      typeInto("Verknüpfungscode", kConnectionCode);
      h->pressKey(GDK_KEY_Return);
      ASSERT_TRUE(waitFor("Lukas Gruber", 20000));
      settle();
    }
    if (way.duringExam) {
      ASSERT_NO_FATAL_FAILURE(greetLukas());
      h->click("Prüfung starten");
      ASSERT_TRUE(h->waitUntil([&] { return session() && session()->controller().learningSession(); }, 10000));
      settle();
      provider.examComputer->passwordPromptOnExitApp = false;
      provider.examComputer->passwordPromptOnExamCancel = true;
    }
    refusedAtThePasswordDialog(way.name, way.wayOut);
  }
  for (auto& closing : closings) {
    ASSERT_TRUE(h->waitUntil([&] { return closing->done(); }));
    EXPECT_FALSE(async::runUntilDone(std::move(*closing)));
  }
}

}  // namespace
