/*
 * Runs a question session from the first page to the result. The controller orders the questions,
 * keeps a selection and an answer for each under the same index, and owns one page at a time; the
 * page turns clicks and keys into selections, hands its scored answer to the controller and sends
 * the record when it is left. The constructor prepares the lists before the first page reads them,
 * and start() then opens the server session and, in an exam, the one-second clock. An activated
 * locked mode sends the requests to the exam computer's endpoints instead of the student's.
 */
#include "screens/question/question_session_controller.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "frame/locked_modes.h"
#include "provider/api/api_provider.h"
#include "screens/question/question_answers.h"
#include "ui/log/logger.h"
#include "utils/learning_algorithm/question_ordering.h"
#include "utils/network/dialogs.h"

namespace screens::question {

namespace {
constexpr std::int64_t kDefaultPassMark = 80;

// The session types whose question list is sent when the session is opened. The default type,
// "learning", is not among them, so such a session is opened without one.
bool isSessionWithQuestions(const std::string& type) {
  return type == "learning_exam" || type == "simulated_exam" || type == "preliminary_exam" || type == "exam";
}

records::Instant utcAt(async::WallMicros micros) { return records::Instant::utc(micros); }

// The exam computer's session: opened here unless one is resumed, then started with this exam's
// questions; it becomes the screen's only once it has started.
async::Task<std::shared_ptr<models::V2LearningSession>> startExamComputerSession(
    provider::ApiProvider& api, std::string token, std::shared_ptr<models::V2LearningSession> opened,
    std::shared_ptr<models::V2ExamComputerLearningSessionPut> put,
    std::function<std::shared_ptr<models::V2ExamComputerLearningSessionPatchStart>()> makeStart) {
  // The token, the request and makeStart are taken by value, so the coroutine's frame keeps them
  // across both awaits; api is a reference and has to outlive them. If either request throws, the
  // caller gets the error and no session.
  if (!opened) opened = co_await api.postV2ExamComputerLearningSession(token, put);
  // A resumed session starts again, with a new start time and this exam's questions.
  co_await api.patchV2ExamComputerStart(opened->id, token, makeStart());
  co_return opened;
}
}  // namespace

bool isExamMode(QuestionScreenMode mode) {
  return mode == QuestionScreenMode::tavikExam || mode == QuestionScreenMode::officialExam;
}

std::string remainingTimeText(async::MonotonicTime end, async::MonotonicTime now) {
  const std::int64_t left = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(end - now).count());
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(left / 60), static_cast<long long>(left % 60));
  return text;
}

// Thirty minutes for each exam model, doubled with the voice assistant: two models with it give
// 120 minutes. The extra second makes up for the cut-off in remainingTimeText(): half a second
// into a one-model exam, 1800.5 seconds are left and "30:00" still shows.
async::MonotonicTime examEndTime(async::MonotonicTime start, std::size_t examModels, bool voiceAssistant) {
  const auto minutes = std::chrono::minutes(static_cast<std::int64_t>(examModels) * 30 * (voiceAssistant ? 2 : 1));
  return start + minutes + std::chrono::seconds(1);
}

// The prefix has to stand at the very start and in lower case, and whitespace anywhere in the
// address refuses it.
bool isPlayableAddress(const std::string& address) {
  auto startsWith = [&](const char* prefix) { return address.rfind(prefix, 0) == 0; };
  return (startsWith("https://") || startsWith("http://")) && address.find_first_of(" \t\r\n") == std::string::npos;
}

// ---------------------------------------------------------------- page

QuestionPage::QuestionPage(QuestionSessionController& session, std::size_t index, bool answered, bool correctPreview)
    : _session(session), _index(index), _correctPreview(correctPreview), _selection(session._selections[index]) {
  // The answer time in the record is counted from this moment, so each newly built page starts its
  // own count.
  _shownAt = session.clock().wallNow();
  const auto& question = *session._questions[index].question;
  if (auto language = session.language()) {
    _content = dataByLanguage(question, *language);
    const auto& student = session.provider().student;
    _translation = translationByLanguage(question, *language, student ? student->secondaryLanguageID : std::nullopt,
                                         session.lockedMode().examActivated());
  }
  // The page normally shares its selection vector with the session, which is how ticks survive a
  // change of page. The preview swaps in a vector of its own, so filling in the correct answers
  // leaves the session's selection alone.
  if (_correctPreview) _selection = std::make_shared<std::vector<bool>>(correctAnswers(question));
  _revealed = answered || _correctPreview;
  // Needs _content and the selection, so it comes after both are set. A page that is merely
  // previewed gets no colour here.
  if (answered) _buttonColor = isCorrect() ? ButtonColor::green : ButtonColor::red;
  if (_content) {
    // The question goes first and the options follow in order. playTts() relies on this: the
    // address at a position belongs to the text at the same position.
    _readAloudTexts.push_back(_content->question);
    for (const auto& option : _content->answers) _readAloudTexts.push_back(option->text);
  }
}

// The callbacks are cleared before stop(), so that stopping can't call into a page that is being
// destroyed.
QuestionPage::~QuestionPage() {
  if (_player) {
    _player->onStarted = nullptr;
    _player->onCompleted = nullptr;
    _player->stop();
  }
}

const SessionQuestion& QuestionPage::question() const { return _session._questions[_index]; }

bool QuestionPage::anySelected() const {
  return std::any_of(_selection->begin(), _selection->end(), [](bool b) { return b; });
}

// Every option has to match, ticked or not: with A and C correct, ticking A alone is wrong, and so
// is ticking A, B and C. An option beyond the end of the selection counts as not ticked, and a
// page without content is not correct.
bool QuestionPage::isCorrect() const {
  if (!_content) return false;
  for (std::size_t i = 0; i < _content->answers.size(); ++i) {
    const bool chosen = i < _selection->size() && (*_selection)[i];
    if (chosen != _content->answers.ptr(i)->correct) return false;
  }
  return true;
}

// Follows what revealClicked() will do next: with nothing ticked it moves on without storing an
// answer, and an exam has no separate step for checking.
intl::IntlText QuestionPage::revealLabel() const {
  if (!anySelected()) return "Überspringen";
  if (_revealed || _session.isExam()) return "Nächste Frage";
  return "Überprüfen";
}

// Flips the tick in the vector shared with the session. The index is checked against both content
// and selection, since their lengths are set in different places.
void QuestionPage::clickedAnswer(std::size_t option) {
  if (!_content || option >= _content->answers.size() || option >= _selection->size()) return;
  (*_selection)[option] = !(*_selection)[option];
  _session.notifyListeners();
}

// Outside an exam this takes two presses: the first scores and reveals, the second moves on. In an
// exam one press does both.
void QuestionPage::revealClicked() {
  if (!anySelected() || _revealed) {
    goToNextQuestion();
    return;
  }
  const auto now = _session.clock().wallNow();
  Answer answer;
  answer.state = isCorrect() ? AnswerState::correct : AnswerState::wrong;
  answer.selection = _selection;
  // The record is built now, so that the answer time ends at this press, but held back until the
  // page is left, when the review time is known.
  _pendingAnswer = _session._answerRecord(*this, now);
  // Has to come before moving on, because next() looks for unanswered questions and decides on
  // follow-up questions by the stored states.
  _session.storeAnswer(_index, answer);
  if (_session.isExam()) {
    // The student never sees right or wrong in an exam, and the record carries no review time.
    _revealed = true;
    goToNextQuestion();
    return;
  }
  _buttonColor = answer.state == AnswerState::correct ? ButtonColor::green : ButtonColor::red;
  _revealed = true;
  _revealedAt = now;
  _session.notifyListeners();
}

// Moves the pending record out first, so a second call does nothing. That matters because
// goToNextQuestion() calls it and then _leave() calls it again when the page is replaced.
void QuestionPage::saveAnswer() {
  if (!_pendingAnswer) return;
  auto record = std::move(_pendingAnswer);
  _pendingAnswer = nullptr;
  const auto now = _session.clock().wallNow();
  // Microseconds are cut to whole milliseconds and then turned into seconds: 2,345,678 becomes
  // 2345 and then 2.345.
  if (_revealedAt) record->reviewTimeSeconds = double((now - *_revealedAt) / 1000) / 1000.0;
  // The server session may have opened after the answer was scored, so its ID is filled in again
  // at sending.
  if (const auto& session = _session._learningSession) record->learningSessionID = session->id;
  record->answersSelection = *_selection;
  _session._send(std::move(record));
}

// Callers return straight after this, because the page they run in may already be destroyed.
void QuestionPage::goToNextQuestion() {
  saveAnswer();
  _session.next(_index);  // may replace this page
}

void QuestionPage::key(Key key) {
  switch (key) {
    case Key::option1:
    case Key::option2:
    case Key::option3:
    case Key::option4:
      // The subtraction turns option1 to option4 into 0 to 3, so these keys have to stay
      // consecutive in the enum. Once the answer is revealed, the keys no longer change the ticks.
      if (!_revealed) clickedAnswer(static_cast<std::size_t>(key) - static_cast<std::size_t>(Key::option1));
      return;
    case Key::left:
      if (_session.hasPrevious()) _session.previous();
      return;
    case Key::right:
      // On the last page the right key does nothing, so the session can't be ended by paging on.
      if (_index + 1 >= _session._questions.size()) return;
      // In an exam the right key stores the ticked answer just as confirm does. In other modes it
      // turns the page without scoring what is ticked.
      if (_session.isExam()) revealClicked();
      else goToNextQuestion();
      return;
    case Key::confirm: revealClicked(); return;
  }
}

AudioPlayer& QuestionPage::_audio() {
  if (!_player) {
    // Made on the first press, not with the page, so that turning a page costs no player.
    _player = _session._deps.audioPlayers ? _session._deps.audioPlayers() : makeNullPlayer();
    auto alive = _liveness.guard();
    _player->onStarted = [this, alive](std::optional<std::int64_t> lengthMs) {
      // An empty text means playing was stopped before the player reported its start, so the late
      // report is ignored.
      if (!alive || _playingText.empty()) return;
      const double rate = _session._deps.ttsSpeed();
      // The playing time at the chosen speed: 10,000 ms at rate 2 takes 5,000 ms. A rate of zero
      // or less counts as 1, and an unknown length gives 0.
      _playingDurationMs = static_cast<std::int64_t>(double(lengthMs.value_or(0)) / (rate > 0 ? rate : 1.0));
      _session.notifyListeners();
    };
    _player->onCompleted = [this, alive] {
      if (!alive) return;
      _playingText.clear();
      _playingDurationMs.reset();
      _session.notifyListeners();
    };
  }
  return *_player;
}

// The addresses for all the page's texts are fetched with one request and kept, so later presses
// play from the same list. The text is taken by value because the coroutine may be suspended while
// the request runs.
async::Task<void> QuestionPage::playTts(std::string text) {
  auto alive = _liveness.guard();
  if (!_ttsUrls) {
    if (_ttsLoading) co_return;
    _ttsLoading = true;
    _session.notifyListeners();
    auto request = std::make_shared<models::TextToSpeechPost>();
    request->values = _readAloudTexts;
    auto [answer, failure] = co_await async::tryAwait(_session.provider().postTextToSpeech(request));
    // The page may have been turned during the request, so no member is touched before this check.
    if (!alive) co_return;
    if (failure) {
      _session._report(failure);
    } else {
      _ttsUrls = answer ? answer->values : std::vector<std::string>{};
      _playingText = text;
    }
  }
  const auto found = std::find(_readAloudTexts.begin(), _readAloudTexts.end(), text);
  if (found == _readAloudTexts.end() || !_ttsUrls) {
    _session.notifyListeners();
    co_return;
  }
  const auto position = static_cast<std::size_t>(found - _readAloudTexts.begin());
  // The server may return fewer addresses than texts were sent, in which case there is nothing to
  // play for this one.
  if (position >= _ttsUrls->size()) {
    _session.notifyListeners();
    co_return;
  }
  const std::string& address = (*_ttsUrls)[position];
  // A blank address is passed over silently; any other refused one leaves a debug line, which
  // doesn't contain the address.
  const bool blank = address.find_first_not_of(" \t\r\n") == std::string::npos;
  if (blank || !isPlayableAddress(address)) {
    if (!blank) ui::Logger().debug("read-aloud address refused: not a web address");
    _session.notifyListeners();
    co_return;
  }
  // Set before play(), since onStarted ignores its report while this text is empty. The old
  // duration is dropped until the new one is reported.
  _playingText = text;
  _playingDurationMs.reset();
  AudioPlayer& player = _audio();
  player.setRate(_session._deps.ttsSpeed());
  player.play(address);
  _session.notifyListeners();
}

// Clears the state itself instead of waiting for onCompleted, and doesn't create a player if none
// was made yet.
void QuestionPage::stopTts() {
  if (_player) _player->stop();
  _playingText.clear();
  _playingDurationMs.reset();
  _session.notifyListeners();
}

// The session calls this before it replaces the page and when it ends, so that a held-back record
// still goes out and the sound stops.
void QuestionPage::_leave() {
  saveAnswer();
  if (_player) _player->stop();
}

// ---------------------------------------------------------------- session

QuestionSessionController::QuestionSessionController(QuestionSessionInputs inputs, Dependencies dependencies)
    : _inputs(std::move(inputs)), _deps(std::move(dependencies)), _examClock(*_deps.clock) {
  if (!_deps.provider) throw std::invalid_argument("QuestionSessionController needs the data provider");
  // A percentage of zero or less from the exam computer leaves the pass mark as it was.
  if (lockedMode().examActivated() && _deps.provider->examComputer && _deps.provider->examComputer->passedPercentage > 0)
    _passMark = _deps.provider->examComputer->passedPercentage;
  _startTime = clock().now();
  const auto& student = provider().student;
  _endTime = examEndTime(_startTime, _inputs.examModels.size(), student && student->examWithVoiceAssistant);
  // Comes before the page is made, because the page's constructor reads the question and its
  // selection by index. With no questions, _page stays null, which is why it is checked before
  // use.
  _prepare();
  if (!_questions.empty())
    _page = std::make_unique<QuestionPage>(*this, 0, false, _inputs.mode == QuestionScreenMode::tavikCorrectPreview);
}

// The clock goes first, since its callback holds a bare pointer to this controller. Then the open
// page sends its pending answer and stops its sound.
QuestionSessionController::~QuestionSessionController() {
  _examClock.cancel();
  if (_page) _page->_leave();
}

// Fixes the order for the whole session: shuffling, then ordering with additional questions, then
// the answer order. The selections and answers are added last, one for each question, so
// _questions must not be reordered or resized after this.
void QuestionSessionController::_prepare() {
  // A copy: the opener's list (a saved-questions list, say) keeps its order.
  _questions = _inputs.questions;
  if (_inputs.shuffle && !isExam()) randomness::shuffle(_questions, *_deps.random);
  if (_inputs.withAdditionalQuestions) {
    learning_algorithm::CalculatorOrdering ordering(provider().questionCalculator);
    if (isExam()) {
      // Exam questions keep their exam model through the ordering.
      records::List<models::V2ExamQuestion> tagged;
      std::vector<QuestionPtr> originals;
      for (const auto& item : _questions) {
        auto exam = std::make_shared<models::V2ExamQuestion>();
        exam->id = item.question->id;
        exam->additionalQuestionID = item.question->additionalQuestionID;
        exam->examModel = item.examModel;
        tagged.push_back(exam);
      }
      auto ordered = learning_algorithm::reorderQuestions(ordering, tagged);
      std::vector<SessionQuestion> result;
      const auto& byID = provider().questionCalculator.questionsByID();
      // The ordering works with stand-alone entries, so each ID is turned back into its question:
      // first from the session's own list, then from the calculator's catalogue for one that
      // wasn't in it. An ID found in neither is left out.
      for (const auto& exam : ordered) {
        QuestionPtr question;
        for (const auto& item : _questions)
          if (item.question->id == exam->id) question = item.question;
        if (!question) {
          auto found = byID.find(exam->id);
          if (found != byID.end()) question = found->second;
        }
        if (question) result.push_back({question, exam->examModel});
      }
      _questions = std::move(result);
    } else {
      records::List<models::V2Question> plain;
      for (const auto& item : _questions) plain.push_back(item.question);
      auto ordered = learning_algorithm::reorderQuestions(ordering, plain);
      _questions.clear();
      // Outside an exam the exam model is not carried through the ordering, so the later answer
      // records have no exam model ID.
      for (const auto& question : ordered) _questions.push_back({question, nullptr});
    }
  }
  for (const auto& item : _questions) {
    if (auto reason = randomizeOrder(*item.question, *_deps.random))
      ui::Logger().warning("question " + std::to_string(item.question->id) + " keeps its answer order: " + *reason);
  }
  const auto shown = language();
  for (const auto& item : _questions) {
    // Four options are assumed when there is no language or no content in it; otherwise the
    // selection is as long as the content's answer list.
    std::size_t options = 4;
    if (shown)
      if (auto content = dataByLanguage(*item.question, *shown)) options = content->answers.size();
    _selections.push_back(std::make_shared<std::vector<bool>>(options, false));
    _answers.push_back(Answer{});
  }
}

std::shared_ptr<models::V2Language> QuestionSessionController::language() const { return provider().language(); }

bool QuestionSessionController::_isAdditional(std::size_t index) const {
  return provider().questionCalculator.isAdditionalQuestion(*_questions[index].question);
}

// A second call does nothing, so one controller opens one server session. The clock runs in exam
// modes alone.
void QuestionSessionController::start() {
  if (_started) return;
  _started = true;
  async::spawn(_createLearningSession(_liveness.guard()));
  if (isExam()) _examClock.start(std::chrono::seconds(1), [this] { _tick(); });
}

void QuestionSessionController::_tick() {
  clockTicks.fire();
  // The end itself is still within the time; the first tick after it ends the exam. The clock is
  // cancelled first, so no further tick can end it twice.
  if (clock().now() > _endTime) {
    _examClock.cancel();
    backToHomePressed();
    if (onTimeExpired) onTimeExpired();
  }
}

std::string QuestionSessionController::remainingTime() const { return remainingTimeText(_endTime, clock().now()); }

// The old page is left before the new one is built, and is destroyed by the assignment. A question
// that already has an answer comes up revealed.
void QuestionSessionController::showPage(std::size_t index) {
  if (index >= _questions.size()) return;
  if (_page) _page->_leave();
  _current = index;
  _page = std::make_unique<QuestionPage>(*this, index, _answers[index].state != AnswerState::notAnswered,
                                         _inputs.mode == QuestionScreenMode::tavikCorrectPreview);
  notifyListenersNow();
}

void QuestionSessionController::previous() {
  if (hasPrevious()) showPage(_current - 1);
}

// Goes on from the given index. Outside an exam that is simply the next question, with the result
// after the last one; an exam searches for one that is still open.
void QuestionSessionController::next(std::size_t from) {
  if (left() || _cancelling) return;
  const std::size_t n = _questions.size();
  if (!isExam()) {
    if (from + 1 >= n) navigateToExamResult(true);
    else showPage(from + 1);
    return;
  }
  // Every other page, circularly: a skipped question comes round again, the one just before the
  // current page included.
  for (std::size_t step = 1; step < n; ++step) {
    // With five questions and from = 3, the order tried is 4, 0, 1, 2.
    const std::size_t b = (from + step) % n;
    if (_answers[b].state != AnswerState::notAnswered) continue;
    if (_isAdditional(b)) {
      // An additional question sits right after its main question. It is passed over until the
      // main one is answered correctly: with the main question at 2 still open, 3 is not offered.
      const AnswerState main = _answers[(b + n - 1) % n].state;
      if (main == AnswerState::wrong || main == AnswerState::notAnswered) continue;
    }
    showPage(b);
    return;
  }
  // The current question is not among those tried, so skipping the last open one also ends the
  // exam.
  navigateToExamResult(true);
}

// In an exam a wrong main question takes its additional question with it: if 4 is wrong and 5 is
// its follow-up, 5 is stored as wrong with nothing ticked, and next() no longer offers it.
void QuestionSessionController::storeAnswer(std::size_t index, Answer answer) {
  const bool wrong = answer.state == AnswerState::wrong;
  _answers[index] = std::move(answer);
  if (isExam() && wrong && index + 1 < _questions.size() && !_isAdditional(index) && _isAdditional(index + 1))
    _answers[index + 1] = Answer{AnswerState::wrong, std::make_shared<std::vector<bool>>(4, false)};
  notifyListeners();
}

// Counts through the main questions, with a follow-up counted along with its main one. A correct
// main question whose follow-up is still open gives 1, and 2 once that is answered; a wrong one in
// an exam gives 2 at once, as storeAnswer() has marked both.
std::int64_t QuestionSessionController::answeredCount() const {
  std::int64_t count = 0;
  const std::size_t n = _questions.size();
  const auto& calculator = provider().questionCalculator;
  for (std::size_t i = 0; i < n; ++i) {
    const bool additional = _isAdditional(i);
    if (!additional && i + 1 < n && _isAdditional(i + 1) && _answers[i].state == AnswerState::correct &&
        _answers[i + 1].state == AnswerState::notAnswered) {
      count += 1;
      continue;
    }
    if (additional || _answers[i].state == AnswerState::notAnswered) continue;
    count += calculator.getAdditionalQuestion(*_questions[i].question) ? 2 : 1;
  }
  return count;
}

void QuestionSessionController::backToHomePressed() {
  if (lockedMode().examActivated()) {
    async::spawn(_cancelExamComputerSession(_liveness.guard()));
    return;
  }
  navigateToExamResult(false);
}

async::Task<void> QuestionSessionController::_cancelExamComputerSession(async::LivenessGuard alive) {
  if (left() || _cancelling) co_return;
  // Set before the first await, so that next(), navigateToExamResult() and a second cancel do
  // nothing while the requests run.
  _cancelling = true;
  _examClock.cancel();
  // A revealed answer still goes out; the session itself is dropped, never finished.
  if (_page) _page->_leave();
  notifyListeners();
  const std::string token = lockedMode().examCode();
  provider::ApiProvider& api = provider();
  // Kept here: the controller may be gone when the answer comes.
  const network::FailureReporter report = _deps.reportFailure;
  auto failure = (co_await async::tryAwait(api.deleteV2ExamComputerCurrentLearningSession(token))).error;
  // Asked only when the delete went through; the returned sessions are not used, just whether the
  // request failed.
  if (!failure) failure = (co_await async::tryAwait(api.getV2ExamComputerOpenLearningSessions(token))).error;
  // With the controller gone, only the locals may be used, so a failure goes to the reporter
  // copied above.
  if (!alive) {
    if (failure) report(failure);
    co_return;
  }
  // The student asked to leave: the home is shown even when the server could not be told, and
  // the home drops the computer's current session again when it next starts.
  _cancelled = true;
  _cancelling = false;
  if (failure) _report(failure);
  notifyListeners();
  // Comes last, because going back to the first route may take the screen and this controller with
  // it.
  if (onReturnToFirstRoute) onReturnToFirstRoute();
}

// The lists are copied, so the result keeps its questions and answers apart from the controller.
// The learning session is null when it hasn't opened yet or failed to open.
SessionResult QuestionSessionController::buildQuestionResultData(bool finishedSession) const {
  SessionResult result;
  result.questions = _questions;
  result.answers = _answers;
  result.passedPercentage = _passMark;
  result.isExam = isExam();
  result.finishedSession = finishedSession;
  result.currentTry = _inputs.currentTry;
  result.learningSession = _learningSession;
  result.examModels = _inputs.examModels;
  return result;
}

void QuestionSessionController::navigateToExamResult(bool finishedSession) {
  if (left() || _cancelling) return;
  _resultShown = true;
  _examClock.cancel();
  // The page is left before the session is finished, so that its last answer is handed over ahead
  // of the finish request.
  if (_page) _page->_leave();
  if (onShowResult) onShowResult(buildQuestionResultData(finishedSession));
  async::spawn(_patchLearningSession());
  notifyListeners();
}

std::shared_ptr<models::V2QuestionAnswerPost> QuestionSessionController::_answerRecord(const QuestionPage& page,
                                                                                       async::WallMicros at) const {
  const SessionQuestion& item = _questions[page.index()];
  auto record = std::make_shared<models::V2QuestionAnswerPost>();
  record->correct = page.isCorrect();
  record->answersSelection = *page._selection;
  record->answersOrder = answersOrder(*item.question);
  record->questionID = item.question->id;
  const auto& versions = provider().questionCalculator.questionCatalogVersionIDs();
  if (auto found = versions.find(item.question->id); found != versions.end())
    record->questionCatalogVersionID = found->second;
  // Cut to whole milliseconds like the review time: an answer 12,345,600 microseconds after the
  // page was shown gives 12.345 seconds.
  record->answerTimeSeconds = double((at - page.shownAt()) / 1000) / 1000.0;
  if (item.examModel) record->examModelID = item.examModel->id;
  record->date = utcAt(at);
  // May still be unset at this point; saveAnswer() fills it in if the session has opened by then.
  if (_learningSession) record->learningSessionID = _learningSession->id;
  return record;
}

void QuestionSessionController::_send(std::shared_ptr<models::V2QuestionAnswerPost> record) {
  auto post = std::make_shared<models::V2QuestionAnswersPost>();
  post->answers.push_back(std::move(record));
  if (lockedMode().examActivated()) {
    // Straight to the server, without a client id; a failure is shown and the record dropped.
    async::spawn([](auto send, network::FailureReporter report) -> async::Task<void> {
      // The lambda captures nothing and takes what it needs as parameters: those live in the
      // coroutine's frame, while captures would vanish with the lambda object before the request
      // is answered. It also lets the report work after the controller is gone.
      const auto sent = co_await async::tryAwait(std::move(send));
      if (sent.error) report(sent.error);
    }(provider().postV2ExamComputerQuestionAnswer(lockedMode().examCode(), std::move(post)), _deps.reportFailure));
    return;
  }
  // The provider keeps the answer (local store first) and never fails for a failed upload.
  async::spawn(provider().postV2StudentQuestionAnswers(std::move(post)));
}

// The screen's own handler comes first, if one is set; otherwise the failure goes to the reporter
// given at construction.
void QuestionSessionController::_report(std::exception_ptr failure) {
  if (onFailure) onFailure(failure);
  else _deps.reportFailure(failure);
}

std::shared_ptr<models::V2LearningSessionQuestion> QuestionSessionController::_sessionQuestion(
    const SessionQuestion& item) const {
  const auto& versions = provider().questionCalculator.questionCatalogVersionIDs();
  auto entry = std::make_shared<models::V2LearningSessionQuestion>();
  entry->questionID = item.question->id;
  if (auto found = versions.find(item.question->id); found != versions.end())
    entry->questionCatalogVersionID = found->second;
  if (item.examModel) entry->examModelID = item.examModel->id;
  entry->answersOrder = answersOrder(*item.question);
  return entry;
}

async::Task<void> QuestionSessionController::_createLearningSession(async::LivenessGuard alive) {
  _creating = true;
  notifyListeners();
  const std::string type = _inputs.learningSessionType.value_or("learning");
  records::List<models::V2LearningSessionQuestion> questions;
  if (isSessionWithQuestions(type))
    for (const auto& item : _questions) questions.push_back(_sessionQuestion(item));
  // The set sorts the exam model IDs and drops duplicates: 7, 3, 7 is sent as 3, 7.
  std::set<std::int64_t> sorted;
  for (const auto& model : _inputs.examModels) sorted.insert(model->id);
  const std::vector<std::int64_t> modelIDs(sorted.begin(), sorted.end());
  const auto shown = language();
  const std::string languageID = shown ? shown->id : std::string();
  provider::ApiProvider& api = provider();
  std::exception_ptr failure;
  std::shared_ptr<models::V2LearningSession> session;
  if (lockedMode().examActivated()) {
    auto put = std::make_shared<models::V2ExamComputerLearningSessionPut>();
    put->examModelIDs = modelIDs;
    put->languageID = languageID;
    if (_inputs.retryLearningSession) put->retryLearningSessionID = _inputs.retryLearningSession->id;
    // The start time is read once the session is open.
    auto& sessionClock = clock();
    // Captures the clock by reference and the rest by value, not the controller itself, since it
    // is called after an await that the controller may not outlive.
    auto makeStart = [&sessionClock, passMark = _passMark, questions] {
      auto start = std::make_shared<models::V2ExamComputerLearningSessionPatchStart>();
      start->startedAt = utcAt(sessionClock.wallNow());
      start->passedPercentage = passMark;
      start->questions = questions;
      return start;
    };
    auto started = co_await async::tryAwait(
        startExamComputerSession(api, lockedMode().examCode(), _inputs.openLearningSession, put, std::move(makeStart)));
    failure = started.error;
    session = started.value;
  } else {
    auto request = std::make_shared<models::V2StudentLearningSessionPut>();
    request->type = type;
    request->startedAt = utcAt(clock().wallNow());
    request->questions = questions;
    request->examModelIDs = modelIDs;
    if (shown) request->languageID = shown->id;
    auto posted = co_await async::tryAwait(api.postV2StudentLearningSession(request));
    failure = posted.error;
    session = posted.value;
  }
  // If the controller is gone, neither the session nor a failure is taken over.
  if (!alive) co_return;
  _creating = false;
  // After a failure _learningSession stays null: the student can go on answering, the records
  // carry no session ID, and _patchLearningSession() has nothing to finish.
  if (failure) _report(failure);
  else _learningSession = session;
  notifyListeners();
}

// Takes no liveness guard, because everything it needs from the controller is read before the
// await and only the copied reporter is used after it. Without an opened session it ends at once.
async::Task<void> QuestionSessionController::_patchLearningSession() {
  if (!_learningSession) co_return;
  const auto end = utcAt(clock().wallNow());
  const std::string id = _learningSession->id;
  provider::ApiProvider& api = provider();
  const network::FailureReporter report = _deps.reportFailure;
  std::exception_ptr failure;
  if (lockedMode().examActivated()) {
    auto request = std::make_shared<models::V2ExamComputerLearningSessionPatchEnd>();
    request->finishedAt = end;
    failure = (co_await async::tryAwait(api.patchV2ExamComputerFinish(id, lockedMode().examCode(), request))).error;
  } else {
    auto request = std::make_shared<models::V2StudentLearningSessionPatchEnd>();
    request->finishedAt = end;
    failure = (co_await async::tryAwait(api.patchV2StudentLearningSessionFinish(id, request))).error;
  }
  // The session screen is gone by now: the dialog opens over the window's current page.
  if (failure) report(failure);
}

}  // namespace screens::question
