// One learning or exam session from its start to the hand-over to the result: the prepared
// question order, the answers, the current page and its question's state (selection, reveal,
// the pending answer record with its times, read-aloud), the exam clock and the session record.
// Toolkit-free: the screen builds its widgets from this state and forwards input as commands.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/appearance.h"
#include "frame/locked_modes.h"
#include "intl/text_key.h"
#include "models/models/catalog.h"
#include "models/models/learning.h"
#include "platform/async/change_notifier.h"
#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/randomness/random_source.h"
#include "screens/question/audio_player.h"
#include "utils/network/dialogs.h"
#include "widgets/questions/session_types.h"

namespace provider {
class ApiProvider;
}

namespace screens::question {

using frame::QuestionScreenMode;
using QuestionPtr = std::shared_ptr<models::V2Question>;
using ExamModelPtr = std::shared_ptr<models::V2ExamModel>;

// The session's values sit below, with the question lists that show them.
using questions::Answer;
using questions::AnswerState;
using questions::Selection;
using questions::SessionQuestion;
using questions::SessionResult;

struct QuestionSessionInputs {
  QuestionScreenMode mode = QuestionScreenMode::tavik;
  records::List<models::V2ExamModel> examModels;
  std::vector<SessionQuestion> questions;
  bool shuffle = false;
  bool withAdditionalQuestions = false;
  int currentTry = 0;
  // "learning" when absent.
  std::optional<std::string> learningSessionType;
  // On an exam computer: the finished session this exam repeats.
  std::shared_ptr<models::V2LearningSession> retryLearningSession;
  // On an exam computer: the session the server already holds open; none is created then.
  std::shared_ptr<models::V2LearningSession> openLearningSession;
};

bool isExamMode(QuestionScreenMode mode);
// "m:ss" of what is left until `end`; a negative remainder reads 0:00.
std::string remainingTimeText(async::MonotonicTime end, async::MonotonicTime now);
// The exam's end: 30 minutes per exam model (doubled with the voice assistant) and a second.
async::MonotonicTime examEndTime(async::MonotonicTime start, std::size_t examModels, bool voiceAssistant);
// Only addresses of the web reach the player.
bool isPlayableAddress(const std::string& address);

class QuestionSessionController;

// A change notifier that its owner fires.
class Ticks : public async::ChangeNotifier {
 public:
  void fire() { notifyListeners(); }
};

// The state of the question on the current page, made when the page becomes current and
// dropped when another page does.
class QuestionPage {
 public:
  QuestionPage(QuestionSessionController& session, std::size_t index, bool answered, bool correctPreview);
  ~QuestionPage();
  QuestionPage(const QuestionPage&) = delete;
  QuestionPage& operator=(const QuestionPage&) = delete;

  std::size_t index() const { return _index; }
  const SessionQuestion& question() const;
  // The content shown and its translation; null when the question has none for the language.
  const std::shared_ptr<models::V2QuestionContent>& content() const { return _content; }
  const std::shared_ptr<models::V2QuestionContent>& translation() const { return _translation; }
  const std::vector<bool>& selection() const { return *_selection; }
  bool revealed() const { return _revealed; }
  bool anySelected() const;
  // Every option's flag equals its correct flag.
  bool isCorrect() const;
  enum class ButtonColor { primary, green, red };
  ButtonColor buttonColor() const { return _buttonColor; }
  // "Überspringen", "Nächste Frage" or "Überprüfen".
  intl::IntlText revealLabel() const;
  bool hasPendingAnswer() const { return bool(_pendingAnswer); }
  async::WallMicros shownAt() const { return _shownAt; }

  // Toggles option i (nothing for an option the question does not have).
  void clickedAnswer(std::size_t option);
  void revealClicked();
  void saveAnswer();
  void goToNextQuestion();
  // The keyboard: 1–4 / A–D, the arrows, Space and Enter.
  enum class Key { option1, option2, option3, option4, left, right, confirm };
  void key(Key key);

  // Read-aloud.
  const std::vector<std::string>& readAloudTexts() const { return _readAloudTexts; }
  const std::string& playingText() const { return _playingText; }
  std::optional<std::int64_t> playingDurationMs() const { return _playingDurationMs; }
  async::Task<void> playTts(std::string text);
  void stopTts();

 private:
  friend class QuestionSessionController;
  void _leave();
  AudioPlayer& _audio();

  QuestionSessionController& _session;
  std::size_t _index;
  bool _correctPreview;
  std::shared_ptr<models::V2QuestionContent> _content;
  std::shared_ptr<models::V2QuestionContent> _translation;
  Selection _selection;
  bool _revealed = false;
  ButtonColor _buttonColor = ButtonColor::primary;
  async::WallMicros _shownAt{};
  std::optional<async::WallMicros> _revealedAt;
  std::shared_ptr<models::V2QuestionAnswerPost> _pendingAnswer;
  std::vector<std::string> _readAloudTexts;
  std::optional<std::vector<std::string>> _ttsUrls;
  bool _ttsLoading = false;
  std::string _playingText;
  std::optional<std::int64_t> _playingDurationMs;
  std::unique_ptr<AudioPlayer> _player;
  async::Liveness _liveness;
};

class QuestionSessionController : public async::ChangeNotifier {
 public:
  struct Dependencies {
    provider::ApiProvider* provider = nullptr;
    async::Clock* clock = nullptr;
    randomness::RandomSource* random = nullptr;
    AudioPlayerFactory audioPlayers;
    // The read-aloud speed (the question-screen preference).
    std::function<double()> ttsSpeed = [] { return 1.0; };
    // Whether this is an exam computer, and its token.
    const frame::LockedMode* lockedMode = &frame::programLockedMode();
    // Failures no screen takes any more (onFailure takes them while it is set).
    network::FailureReporter reportFailure = network::DialogExtension::reporter();
  };

  // Prepares the question list (the opener's list is left as it is), the answers and the
  // selections, and makes page 0 current.
  QuestionSessionController(QuestionSessionInputs inputs, Dependencies dependencies);
  ~QuestionSessionController() override;

  // Opens the session record and, in exams, starts the clock. Once.
  void start();

  QuestionScreenMode mode() const { return _inputs.mode; }
  bool isExam() const { return isExamMode(_inputs.mode); }
  const QuestionSessionInputs& inputs() const { return _inputs; }
  const std::vector<SessionQuestion>& questions() const { return _questions; }
  const std::vector<Answer>& answers() const { return _answers; }
  const std::vector<Selection>& selections() const { return _selections; }
  std::size_t currentIndex() const { return _current; }
  QuestionPage& page() { return *_page; }
  const QuestionPage& page() const { return *_page; }
  bool hasPrevious() const { return _current != 0 && !isExam(); }
  bool creatingSession() const { return _creating; }
  bool resultShown() const { return _resultShown; }
  // An exam computer's exam is being dropped on the server; the screen takes no input.
  bool cancelling() const { return _cancelling; }
  // Left for good: the result was shown or the exam computer's exam was cancelled.
  bool left() const { return _resultShown || _cancelled; }
  const std::shared_ptr<models::V2LearningSession>& learningSession() const { return _learningSession; }
  std::int64_t passMark() const { return _passMark; }
  // Pages that count as done, the last one included.
  std::int64_t answeredCount() const;
  // The exam clock's text, "m:ss".
  std::string remainingTime() const;
  std::shared_ptr<models::V2Language> language() const;

  // Page moves.
  void showPage(std::size_t index);
  void next(std::size_t from);
  void previous();
  // The page's answer; in an exam a wrong main question takes its additional question with it.
  void storeAnswer(std::size_t index, Answer answer);
  // Leaves the session. A student gets the result screen without the session counting as
  // finished; an exam computer drops its current session on the server, fetches its open
  // sessions again and returns to its home, with no result and no finish.
  void backToHomePressed();
  void navigateToExamResult(bool finishedSession);
  SessionResult buildQuestionResultData(bool finishedSession) const;

  // Told on every tick of the exam clock (and nothing else), so that only its label changes.
  Ticks clockTicks;
  // What the screen does for the session.
  std::function<void(SessionResult)> onShowResult;
  std::function<void()> onTimeExpired;
  // The exam computer's exam was cancelled: back to the navigator's first route.
  std::function<void()> onReturnToFirstRoute;
  std::function<void(std::exception_ptr)> onFailure;

  async::Clock& clock() const { return *_deps.clock; }
  const frame::LockedMode& lockedMode() const { return *_deps.lockedMode; }
  provider::ApiProvider& provider() const { return *_deps.provider; }

 private:
  friend class QuestionPage;
  void _prepare();
  async::Task<void> _createLearningSession(async::LivenessGuard alive);
  async::Task<void> _patchLearningSession();
  async::Task<void> _cancelExamComputerSession(async::LivenessGuard alive);
  std::shared_ptr<models::V2LearningSessionQuestion> _sessionQuestion(const SessionQuestion& item) const;
  std::shared_ptr<models::V2QuestionAnswerPost> _answerRecord(const QuestionPage& page, async::WallMicros at) const;
  void _send(std::shared_ptr<models::V2QuestionAnswerPost> record);
  void _tick();
  void _report(std::exception_ptr failure);
  bool _isAdditional(std::size_t index) const;

  QuestionSessionInputs _inputs;
  Dependencies _deps;
  std::vector<SessionQuestion> _questions;
  std::vector<Answer> _answers;
  std::vector<Selection> _selections;
  std::size_t _current = 0;
  std::unique_ptr<QuestionPage> _page;
  std::shared_ptr<models::V2LearningSession> _learningSession;
  bool _creating = false;
  bool _started = false;
  bool _resultShown = false;
  bool _cancelling = false;
  bool _cancelled = false;
  std::int64_t _passMark = 80;
  async::MonotonicTime _startTime{};
  async::MonotonicTime _endTime{};
  async::RepeatingTimer _examClock;
  async::Liveness _liveness;
};

}  // namespace screens::question
