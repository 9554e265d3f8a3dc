// Key press → first frame of the next question, through the real program's own window (run it
// on a display, e.g. `xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/question_key_frame_bench`).
// The real program (its launcher, window and application library, signed in against the local
// platform server with its seed) opens the home page's recommended set of 20 questions; a probe
// module loaded into it (bench/key_frame/key_frame_probe.cc) answers every question by keys sent
// through the display server and times, for each next question, the frame clock's after-paint of
// the first frame drawn with the new page: from the key GTK dispatched to the window, and from
// the key sent. Next to it, in the same run and by the same probe, a plain GTK 3 program swaps
// in a page of the same widgets over the same questions and pictures
// (bench/key_frame/plain_page_swap.cc). The reveal (the Space that shows the solution) is timed
// the same way, to the first frame drawn with its fade under way ("reveal_…"), beside the
// peer's, which shows its explanation at once. The "_cpu_" counters are the main thread's
// processor time from the key to that frame, which a shared machine's load does not lengthen.
// The two take turns, so a shared machine's load falls on both alike; both run with the
// allocator the program uses.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform_server_process.h"
#include "program_bundle.h"

namespace {

namespace fs = std::filesystem;

struct Presses {
  std::vector<double> fromDispatch, fromSent;  // milliseconds to the frame
  // Where the time went: the key's handling, the wait for the frame, and the frame itself
  // (its layout and paint).
  std::vector<double> handling, waiting, frame;
  // The wait split into the main loop's sleep and its work (other sources before the frame), and
  // the frame into its ticks, its layout and its paint.
  std::vector<double> waitAsleep, waitBusy, ticks, layout, paint;
  // The reveals: the same, up to the first frame drawn with the reveal under way, and the
  // longest frame of the fade after it.
  std::vector<double> revealFromDispatch, revealFromSent, revealHandling, revealWaitBusy, revealFrame, fadeFrameWorst;
  // The main thread's processor time from the key to the frame, for the next question and the
  // reveal: the time a shared machine's load does not lengthen.
  std::vector<double> cpu, revealCpu;
  void add(const Presses& other) {
    for (auto [into, from] : {std::pair{&fromDispatch, &other.fromDispatch},
                              {&fromSent, &other.fromSent},
                              {&handling, &other.handling},
                              {&waiting, &other.waiting},
                              {&frame, &other.frame},
                              {&waitAsleep, &other.waitAsleep},
                              {&waitBusy, &other.waitBusy},
                              {&ticks, &other.ticks},
                              {&layout, &other.layout},
                              {&paint, &other.paint},
                              {&revealFromDispatch, &other.revealFromDispatch},
                              {&revealFromSent, &other.revealFromSent},
                              {&revealHandling, &other.revealHandling},
                              {&revealWaitBusy, &other.revealWaitBusy},
                              {&revealFrame, &other.revealFrame},
                              {&fadeFrameWorst, &other.fadeFrameWorst},
                              {&cpu, &other.cpu},
                              {&revealCpu, &other.revealCpu}})
      into->insert(into->end(), from->begin(), from->end());
  }
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * double(values.size() - 1) + 0.5));
  return values[index];
}

// Runs `argv` with `env` until it ends (at most two minutes) and reads the probe's report.
Presses runProbed(std::vector<std::string> argv, gchar** env, const fs::path& report, const fs::path& cwd) {
  fs::remove(report);
  env = g_environ_setenv(env, "GTK_MODULES", TAVIK_KEY_FRAME_PROBE, TRUE);
  env = g_environ_setenv(env, "TAVIK_KEY_FRAME_REPORT", report.c_str(), TRUE);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  GPid pid = 0;
  GError* error = nullptr;
  const bool started = g_spawn_async(cwd.c_str(), args.data(), env,
                                     GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                 G_SPAWN_STDERR_TO_DEV_NULL),
                                     nullptr, nullptr, &pid, &error);
  g_strfreev(env);
  if (!started) {
    std::string message = error ? error->message : "?";
    if (error) g_error_free(error);
    throw std::runtime_error("cannot start " + argv[0] + ": " + message);
  }
  const gint64 deadline = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (g_get_monotonic_time() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    g_usleep(50 * 1000);
  }
  g_spawn_close_pid(pid);
  Presses presses;
  std::ifstream in(report);
  std::string line;
  bool done = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    long long sent = 0, dispatched = 0, painted = 0, handled = 0, frameStart = 0;
    fields >> kind;
    if (kind == "done") done = true;
    if (kind == "reveal") {
      long long ticksDone = 0, layoutDone = 0, paintDone = 0, asleep = 0, before = 0, fadeWorst = 0;
      if (!(fields >> sent >> dispatched >> painted >> handled >> frameStart >> ticksDone >> layoutDone >> paintDone >>
            asleep >> before >> fadeWorst))
        continue;
      presses.revealFromSent.push_back(double(painted - sent) / 1000.0);
      presses.revealFromDispatch.push_back(double(painted - dispatched) / 1000.0);
      presses.revealHandling.push_back(double(handled - dispatched) / 1000.0);
      presses.revealWaitBusy.push_back(double(frameStart - handled - asleep) / 1000.0);
      presses.revealFrame.push_back(double(painted - frameStart) / 1000.0);
      presses.fadeFrameWorst.push_back(double(fadeWorst) / 1000.0);
      if (long long cpu = 0; fields >> cpu) presses.revealCpu.push_back(double(cpu) / 1000.0);
      continue;
    }
    if (kind != "next" || !(fields >> sent >> dispatched >> painted >> handled >> frameStart)) continue;
    presses.fromSent.push_back(double(painted - sent) / 1000.0);
    if (dispatched <= 0) continue;
    presses.fromDispatch.push_back(double(painted - dispatched) / 1000.0);
    presses.handling.push_back(double(handled - dispatched) / 1000.0);
    presses.waiting.push_back(double(frameStart - handled) / 1000.0);
    presses.frame.push_back(double(painted - frameStart) / 1000.0);
    long long ticksDone = 0, layoutDone = 0, paintDone = 0, asleep = 0;
    if (!(fields >> ticksDone >> layoutDone >> paintDone >> asleep)) continue;
    presses.waitAsleep.push_back(double(asleep) / 1000.0);
    presses.waitBusy.push_back(double(frameStart - handled - asleep) / 1000.0);
    // A phase with nothing to do leaves no mark; it then took no time.
    if (ticksDone < frameStart) ticksDone = frameStart;
    if (layoutDone < ticksDone) layoutDone = ticksDone;
    if (paintDone < layoutDone) paintDone = layoutDone;
    presses.ticks.push_back(double(ticksDone - frameStart) / 1000.0);
    presses.layout.push_back(double(layoutDone - ticksDone) / 1000.0);
    presses.paint.push_back(double(paintDone - layoutDone) / 1000.0);
    if (long long before = 0, cpu = 0; fields >> before >> cpu) presses.cpu.push_back(double(cpu) / 1000.0);
  }
  // TAVIK_KEY_FRAME_RAW: a folder that keeps every report, for a look at single presses.
  if (const char* raw = g_getenv("TAVIK_KEY_FRAME_RAW"); raw && *raw) {
    static int kept = 0;
    fs::create_directories(raw);
    fs::copy_file(report,
                  fs::path(raw) /
                      (std::to_string(getpid()) + "-" + std::to_string(kept++) + "-" + report.filename().string()),
                  fs::copy_options::overwrite_existing);
  }
  if (!done || presses.fromSent.empty())
    throw std::runtime_error(argv[0] + ": the probe reported no session (" + report.string() + ")");
  return presses;
}

// The seed's questions for the peer, with their pictures as files.
fs::path writePeerQuestions(const fs::path& root) {
  std::ifstream in(fs::path(TAVIK_PLATFORM_SERVER_SEED) / "catalogs.json");
  std::stringstream text;
  text << in.rdbuf();
  const boost::json::value catalogues = json::parse(text.str());
  std::vector<const boost::json::object*> questions;
  std::vector<const boost::json::value*> stack{&catalogues};
  while (!stack.empty()) {
    const boost::json::value* v = stack.back();
    stack.pop_back();
    if (const auto* o = v->if_object()) {
      if (o->contains("question_contents") && o->contains("topic_id")) questions.push_back(o);
      for (auto it = o->end(); it != o->begin();) stack.push_back(&(--it)->value());
    } else if (const auto* a = v->if_array()) {
      for (auto it = a->end(); it != a->begin();) stack.push_back(&*--it);
    }
  }
  const fs::path file = root / "peer-questions.tsv";
  std::ofstream out(file);
  for (std::size_t i = 0; i < questions.size() && i < 30; ++i) {
    const auto& q = *questions[i];
    const auto& content = q.at("question_contents").as_array().at(0).as_object();
    out << content.at("question").as_string().c_str();
    int answers = 0;
    for (const auto& answer : content.at("answers").as_array())
      if (answers++ < 3) out << '\t' << answer.at("text").as_string().c_str();
    std::string picture;
    if (const auto* image = q.if_contains("image"); image && image->is_object()) {
      const std::string url = image->at("url").as_string().c_str();
      picture = (fs::path(TAVIK_PLATFORM_SERVER_SEED) / "files" / fs::path(url).filename()).string();
    }
    out << '\t' << picture << '\n';
  }
  return file;
}

void BM_NextQuestionFrameThroughTheProgramWindow(benchmark::State& state) {
  int rounds = static_cast<int>(state.range(0));
  // TAVIK_KEY_FRAME_ROUNDS: more rounds than the default, for a steadier tail.
  if (const char* text = g_getenv("TAVIK_KEY_FRAME_ROUNDS"); text && std::atoi(text) > 0) rounds = std::atoi(text);
  const fs::path root = fs::temp_directory_path() / ("key-frame-bench-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  bench::PlatformServer server;
  // TAVIK_KEY_FRAME_BUNDLE: another build's bundle to measure (a copy kept from before a change).
  // TAVIK_KEY_FRAME_CANDIDATE: a second bundle measured in turns with the first, to compare two
  // builds in one run.
  const char* bundle = g_getenv("TAVIK_KEY_FRAME_BUNDLE");
  const fs::path launcher = ui_test::makeProgramBundle(root, bundle && *bundle ? bundle : TAVIK_BUNDLE_DIR, server.url());
  const char* candidateBundle = g_getenv("TAVIK_KEY_FRAME_CANDIDATE");
  const bool withCandidate = candidateBundle && *candidateBundle;
  const fs::path candidateLauncher = withCandidate
                                         ? ui_test::makeProgramBundle(root / "candidate", candidateBundle, server.url())
                                         : fs::path();
  const fs::path peerQuestions = writePeerQuestions(root);
  int homes = 0;
  auto runProgram = [&](const fs::path& programLauncher, const char* report) {
    // A home of its own, signed in as the seed's student. Without a session bus it has no
    // Secret Service: the probe goes past the notice that says so.
    const fs::path home = root / ("home-" + std::to_string(homes++));
    fs::create_directories(home / "data" / TAVIK_APPLICATION_ID);
    std::ofstream(home / "data" / TAVIK_APPLICATION_ID / "preferences.json")
        << "{\"auth_token\": \"wl-seed-lukas-3f9c2e71\"}";
    gchar** env = g_get_environ();
    for (auto [key, value] : {std::pair<std::string, std::string>{"HOME", home.string()},
                              {"XDG_DATA_HOME", (home / "data").string()},
                              {"XDG_CONFIG_HOME", (home / "config").string()},
                              {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus").string()}})
      env = g_environ_setenv(env, key.c_str(), value.c_str(), TRUE);
    env = g_environ_unsetenv(env, "TAVIK_EXIT_AFTER_FIRST_ROUTE");
    return runProbed({programLauncher.string()}, env, root / report, home);
  };
  for (auto _ : state) {
    Presses program, peer, candidate;
    for (int round = 0; round < rounds; ++round) {
      {
        // No session bus for either, so neither has an accessibility bridge to feed.
        gchar** env = g_environ_setenv(g_get_environ(), "DBUS_SESSION_BUS_ADDRESS",
                                       ("unix:path=" + (root / "no-bus").string()).c_str(), TRUE);
        peer.add(runProbed({TAVIK_PLAIN_PAGE_SWAP, peerQuestions.string()}, env, root / "peer.txt", root));
      }
      // The two builds take turns going first.
      if (withCandidate && round % 2 == 1) candidate.add(runProgram(candidateLauncher, "candidate.txt"));
      program.add(runProgram(launcher, "program.txt"));
      if (withCandidate && round % 2 == 0) candidate.add(runProgram(candidateLauncher, "candidate.txt"));
    }
    state.counters["presses"] = double(program.fromDispatch.size());
    state.counters["program_median_ms"] = percentile(program.fromDispatch, 0.5);
    state.counters["program_p95_ms"] = percentile(program.fromDispatch, 0.95);
    state.counters["program_worst_ms"] = percentile(program.fromDispatch, 1.0);
    state.counters["program_sent_p95_ms"] = percentile(program.fromSent, 0.95);
    state.counters["program_handling_p95_ms"] = percentile(program.handling, 0.95);
    state.counters["program_wait_p95_ms"] = percentile(program.waiting, 0.95);
    state.counters["program_frame_p95_ms"] = percentile(program.frame, 0.95);
    state.counters["program_wait_busy_p95_ms"] = percentile(program.waitBusy, 0.95);
    state.counters["program_ticks_p95_ms"] = percentile(program.ticks, 0.95);
    state.counters["program_layout_p95_ms"] = percentile(program.layout, 0.95);
    state.counters["program_paint_p95_ms"] = percentile(program.paint, 0.95);
    state.counters["program_cpu_p50_ms"] = percentile(program.cpu, 0.5);
    state.counters["program_cpu_p95_ms"] = percentile(program.cpu, 0.95);
    state.counters["program_cpu_worst_ms"] = percentile(program.cpu, 1.0);
    state.counters["peer_cpu_p95_ms"] = percentile(peer.cpu, 0.95);
    state.counters["peer_handling_p95_ms"] = percentile(peer.handling, 0.95);
    state.counters["peer_frame_p95_ms"] = percentile(peer.frame, 0.95);
    state.counters["peer_median_ms"] = percentile(peer.fromDispatch, 0.5);
    state.counters["peer_p95_ms"] = percentile(peer.fromDispatch, 0.95);
    state.counters["peer_sent_p95_ms"] = percentile(peer.fromSent, 0.95);
    state.counters["ratio_median"] = percentile(program.fromDispatch, 0.5) /
                                     std::max(0.001, percentile(peer.fromDispatch, 0.5));
    state.counters["ratio_p95"] = percentile(program.fromDispatch, 0.95) /
                                  std::max(0.001, percentile(peer.fromDispatch, 0.95));
    state.counters["over_16.7ms"] = double(
        std::count_if(program.fromDispatch.begin(), program.fromDispatch.end(), [](double ms) { return ms > 16.7; }));
    // The reveal: from its key dispatched to the after-paint of the first frame with the fade
    // under way.
    state.counters["reveals"] = double(program.revealFromDispatch.size());
    state.counters["reveal_median_ms"] = percentile(program.revealFromDispatch, 0.5);
    state.counters["reveal_p95_ms"] = percentile(program.revealFromDispatch, 0.95);
    state.counters["reveal_worst_ms"] = percentile(program.revealFromDispatch, 1.0);
    state.counters["reveal_sent_p95_ms"] = percentile(program.revealFromSent, 0.95);
    state.counters["reveal_handling_p95_ms"] = percentile(program.revealHandling, 0.95);
    state.counters["reveal_wait_busy_p95_ms"] = percentile(program.revealWaitBusy, 0.95);
    state.counters["reveal_frame_p95_ms"] = percentile(program.revealFrame, 0.95);
    state.counters["reveal_fade_frame_p95_ms"] = percentile(program.fadeFrameWorst, 0.95);
    state.counters["reveal_over_16.7ms"] = double(std::count_if(program.revealFromDispatch.begin(),
                                                                program.revealFromDispatch.end(),
                                                                [](double ms) { return ms > 16.7; }));
    state.counters["reveal_cpu_p50_ms"] = percentile(program.revealCpu, 0.5);
    state.counters["reveal_cpu_p95_ms"] = percentile(program.revealCpu, 0.95);
    state.counters["reveal_cpu_worst_ms"] = percentile(program.revealCpu, 1.0);
    state.counters["peer_reveal_cpu_p95_ms"] = percentile(peer.revealCpu, 0.95);
    state.counters["peer_reveal_median_ms"] = percentile(peer.revealFromDispatch, 0.5);
    state.counters["peer_reveal_p95_ms"] = percentile(peer.revealFromDispatch, 0.95);
    state.counters["peer_reveal_frame_p95_ms"] = percentile(peer.revealFrame, 0.95);
    state.counters["peer_reveal_fade_frame_p95_ms"] = percentile(peer.fadeFrameWorst, 0.95);
    if (withCandidate) {
      state.counters["candidate_reveal_median_ms"] = percentile(candidate.revealFromDispatch, 0.5);
      state.counters["candidate_reveal_p95_ms"] = percentile(candidate.revealFromDispatch, 0.95);
      state.counters["candidate_reveal_frame_p95_ms"] = percentile(candidate.revealFrame, 0.95);
      state.counters["candidate_reveal_cpu_p95_ms"] = percentile(candidate.revealCpu, 0.95);
      state.counters["candidate_reveal_cpu_worst_ms"] = percentile(candidate.revealCpu, 1.0);
      state.counters["candidate_cpu_p95_ms"] = percentile(candidate.cpu, 0.95);
      state.counters["candidate_median_ms"] = percentile(candidate.fromDispatch, 0.5);
      state.counters["candidate_p95_ms"] = percentile(candidate.fromDispatch, 0.95);
      state.counters["candidate_handling_p95_ms"] = percentile(candidate.handling, 0.95);
      state.counters["candidate_wait_busy_p95_ms"] = percentile(candidate.waitBusy, 0.95);
      state.counters["candidate_frame_p95_ms"] = percentile(candidate.frame, 0.95);
      state.counters["candidate_over_16.7ms"] = double(
          std::count_if(candidate.fromDispatch.begin(), candidate.fromDispatch.end(), [](double ms) { return ms > 16.7; }));
      state.counters["candidate_vs_program_median"] = percentile(candidate.fromDispatch, 0.5) /
                                                      std::max(0.001, percentile(program.fromDispatch, 0.5));
      state.counters["candidate_vs_program_p95"] = percentile(candidate.fromDispatch, 0.95) /
                                                   std::max(0.001, percentile(program.fromDispatch, 0.95));
    }
    state.SetLabel("from the key dispatched to the window to the after-paint of the frame with the next question");
  }
  fs::remove_all(root);
}
BENCHMARK(BM_NextQuestionFrameThroughTheProgramWindow)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
