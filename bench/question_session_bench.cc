// The question session under a student's pace, in a real window (run it on a display, e.g.
// `xvfb-run -a build/bench/question_session_bench`): 200 answers given by key presses through the
// screen over a generated catalogue of 5,000 questions from the local platform server, every third
// one a seeded question with a picture. It runs a training session, a simulated exam in the normal
// layout and an exam in the official layout. For each key press it measures the time to the first
// frame painted with what the key asked for: for the reveal, the first frame painted once the
// current page is revealed; for the next page, the first frame painted once the next page is the
// current one (the selection's is the first frame after its key). It reports every main-loop turn
// that held the loop longer than one frame (16 ms).
#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/appearance.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "provider/api/question_pictures.h"
#include "screens/question/question_screen.h"
#include "ui/preferences/preference.h"
#include "ui/widgets/simple_network_image.h"
#include "utils/network/dio.h"
#include "platform_server_process.h"

namespace {

using Server = bench::PlatformServer;

constexpr int kAnswers = 200;
constexpr int kCatalogue = 5000;

// Main-loop turns, and when the window last painted.
struct Loop {
  std::vector<double> blocksMs;
  gint64 lastPaint = 0;
  // The session's state at that paint: the current page and whether it was revealed.
  std::size_t paintedPage = 0;
  bool paintedRevealed = false;
  int answer = -1;
  void turn() {
    const gint64 start = g_get_monotonic_time();
    g_main_context_iteration(nullptr, FALSE);
    const double ms = double(g_get_monotonic_time() - start) / 1000.0;
    if (ms > 16.0) {
      blocksMs.push_back(ms);
      if (g_getenv("QUESTION_BENCH_TRACE")) g_printerr("block %.1f ms at answer %d\n", ms, answer);
    }
  }
  template <typename Condition>
  bool until(Condition condition, int timeoutMs = 5000) {
    const gint64 end = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    while (!condition()) {
      if (g_get_monotonic_time() > end) return false;
      turn();
    }
    return true;
  }
};

void sendKey(Gtk::Window& window, guint keyval) {
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count) &&
        count > 0)
      event->key.hardware_keycode = guint16(keys[0].keycode);
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * double(values.size() - 1) + 0.5));
  return values[index];
}

// state.range(0): 0 training, 1 simulated exam (normal layout), 2 official exam; state.range(1):
// whether exams build the page two ahead (1, as the program does) or not (0).
void BM_AnswerThroughTheScreen(benchmark::State& state) {
  using screens::question::QuestionScreenMode;
  const QuestionScreenMode mode = state.range(0) == 0   ? QuestionScreenMode::tavik
                                  : state.range(0) == 1 ? QuestionScreenMode::tavikExam
                                                        : QuestionScreenMode::officialExam;
  const bool exam = mode != QuestionScreenMode::tavik;
  static Gtk::Main* gtk = new Gtk::Main();
  (void)gtk;
  gchar* dir = g_dir_make_tmp("question-bench-XXXXXX", nullptr);
  ui::Preference::resetForTesting({std::string(dir) + "/preferences.json", std::make_shared<ui::MemorySecretStore>()});
  g_free(dir);
  async::runUntilDone(ui::Preference::init());
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  ui::setNetworkPictureSource(provider::questionPictureSource());
  async::runUntilDone(frame::desktopLayoutOptionsProvider().setPreference(frame::DesktopLayoutOptions::NEVER));

  Server server({"--synthetic-questions", std::to_string(kCatalogue)});
  std::vector<std::string> bases = {server.url()};
  auto& stamps = network::requestStamps();
  stamps.languageCode = [] { return std::string("de"); };
  stamps.authToken = [] { return std::optional<std::string>("wl-seed-lukas-3f9c2e71"); };
  stamps.appVersion = []() -> async::Task<std::string> { co_return "bench 1.0.0 1 linux"; };
  stamps.apiEndpoints = [bases] { return bases; };
  provider::ApiProvider api(std::make_shared<network::DioParser>(network::buildBaseDio(), bases), async::defaultClock());
  async::runUntilDone(api.getV2Student());
  async::runUntilDone(api.getV2Languages());
  async::runUntilDone(api.getV2StudentQuestionCatalogs());
  async::runUntilDone(api.getV2StudentQuestionProgress());
  const auto& catalogue = api.questionCalculator.catalogQuestions();
  std::vector<screens::question::QuestionPtr> pictured;
  for (const auto& q : catalogue)
    if (q->image && !q->additionalQuestionID && !api.questionCalculator.isAdditionalQuestion(*q)) pictured.push_back(q);
  if (pictured.empty()) throw std::runtime_error("the seeded catalogue has no pictures");
  screens::question::ExamModelPtr model;
  if (!api.questionCatalogs.empty() && !api.questionCatalogs.front()->examModels.empty())
    model = api.questionCatalogs.front()->examModels.front();
  if (exam && !model) throw std::runtime_error("no exam model");

  for (auto _ : state) {
    screens::question::QuestionSessionInputs inputs;
    inputs.mode = mode;
    if (exam) {
      inputs.examModels = {model};
      inputs.learningSessionType = "simulated_exam";
    }
    std::size_t nextPictured = 0;
    for (std::size_t i = 0; i < catalogue.size() && inputs.questions.size() < kAnswers; ++i) {
      if (inputs.questions.size() % 3 == 2) {
        inputs.questions.push_back({pictured[nextPictured++ % pictured.size()], exam ? model : nullptr});
        continue;
      }
      const auto& q = catalogue[catalogue.size() - 1 - i];
      if (q->additionalQuestionID || api.questionCalculator.isAdditionalQuestion(*q)) continue;
      inputs.questions.push_back({q, exam ? model : nullptr});
    }
    Gtk::Window window;
    window.set_default_size(1280, 720);
    auto* host = Gtk::manage(new toolkit::OverlayHost());
    screens::question::QuestionSessionOptions options;
    options.audioPlayers = [] { return screens::question::makeNullPlayer(); };
    options.pagesAhead = state.range(1) != 0;
    bool finished = false;
    options.onResult = [&](screens::question::SessionResult) { finished = true; };
    auto* screen = Gtk::manage(new screens::question::QuestionScreen(api, std::move(inputs), options));
    host->setContent(*screen);
    window.add(*host);
    Loop loop;
    window.signal_draw().connect(
        [&loop, screen](const Cairo::RefPtr<Cairo::Context>&) {
          loop.lastPaint = g_get_monotonic_time();
          // Before the session has started there is no page.
          auto& session = screen->controller();
          if (!session.learningSession()) return false;
          loop.paintedPage = session.currentIndex();
          loop.paintedRevealed = session.page().revealed();
          return false;
        },
        true);
    window.show_all();
    if (!loop.until([&] { return screen->controller().learningSession() && screen->pageView(); }, 10000))
      throw std::runtime_error("the session did not start");
    loop.blocksMs.clear();

    std::vector<double> revealMs, nextMs;
    // Shown: the frame that a key press is measured to.
    enum class Shown { anyFrame, revealed, nextPage };
    auto press = [&](guint key, std::vector<double>& into, Shown shown) {
      const std::size_t page = screen->controller().currentIndex();
      const gint64 sent = g_get_monotonic_time();
      sendKey(window, key);
      const bool reached = loop.until(
          [&] {
            if (loop.lastPaint <= sent) return false;
            if (shown == Shown::revealed) return loop.paintedPage == page && loop.paintedRevealed;
            if (shown == Shown::nextPage) return loop.paintedPage != page || finished;
            return true;
          },
          2000);
      if (!reached) throw std::runtime_error("no frame showing what a key asked for");
      into.push_back(double(loop.lastPaint - sent) / 1000.0);
    };
    std::vector<double> selectMs;
    for (int i = 0; i < kAnswers && !finished; ++i) {
      loop.answer = i;
      press(GDK_KEY_1, selectMs, Shown::anyFrame);
      // In an exam the answer goes on to the next page at once.
      if (!exam) press(GDK_KEY_space, revealMs, Shown::revealed);
      press(GDK_KEY_space, nextMs, Shown::nextPage);
    }
    loop.until([] { return false; }, 300);
    state.counters["answers"] = double(nextMs.size());
    state.counters["next_median_ms"] = percentile(nextMs, 0.5);
    state.counters["next_p95_ms"] = percentile(nextMs, 0.95);
    state.counters["next_worst_ms"] = percentile(nextMs, 1.0);
    state.counters["reveal_median_ms"] = percentile(revealMs, 0.5);
    state.counters["reveal_p95_ms"] = percentile(revealMs, 0.95);
    state.counters["reveal_worst_ms"] = percentile(revealMs, 1.0);
    state.counters["select_median_ms"] = percentile(selectMs, 0.5);
    state.counters["blocks_over_16ms"] = double(loop.blocksMs.size());
    state.counters["block_worst_ms"] = percentile(loop.blocksMs, 1.0);
    state.counters["page_builds"] = double(screen->pageBuilds());
    state.SetLabel(exam ? "next: first frame with the next page current"
                        : "reveal: first frame with the page revealed; next: first frame with the next page current");
  }
  network::resetRequestStamps();
}
BENCHMARK(BM_AnswerThroughTheScreen)
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
