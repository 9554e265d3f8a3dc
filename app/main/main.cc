// The entry routine of the application library, run by the engine on the GTK main loop: the
// start-up sequence, then the root view (or the error view of a start that failed).
#include <fontconfig/fontconfig.h>
#include <gdkmm/frameclock.h>
#include <glibmm/variant.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/app_host.h"
#include "engine/messenger.h"
#include "frame/appearance.h"
#include "frame/connectivity.h"
#include "frame/data_provider.h"
#include "frame/locked_modes.h"
#include "frame/tavik_app.h"
#include "frame/window_frame.h"
#include "main/start_up.h"
#include "offlinedb/local_database.h"
#include "platform/toolkit/frame_mark.h"
#include "provider/api/api_provider.h"
#include "provider/api/question_pictures.h"
#include "screens/app_links/app_link_navigation.h"
#include "screens/debug/debug_screen.h"
#include "screens/fetcher/data_fetcher_screen.h"
#include "screens/exam_computer/exam_routes.h"
#include "screens/homepage/home_page_screen.h"
#include "screens/homepage/home_services.h"
#include "screens/homepage/goal_tab/goal_tab.h"
#include "screens/public_learning/public_learning.h"
#include "screens/question/question_screen.h"
#include "screens/update/update_app_screen.h"
#include "ui/preferences/secret_store.h"
#include "ui/widgets/simple_network_image.h"
#include "utils/network/image_cache_manager.h"
#include "utils/offline/offline_queue.h"
#include "utils/offline/offline_store.h"
#include "utils/offline/sync_service.h"

namespace {

std::string quotedList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "]";
}

constexpr const char* kWindowFrameChannel = "tavik/window_frame";

// The window-frame facility of the program: requests go to the window-frame plug-in; the
// maximised state is read from the window.
class PluginWindowFacility : public frame::GtkWindowFacility {
 public:
  PluginWindowFacility(engine::AppHost& host, Gtk::Window& window) : GtkWindowFacility(window), _host(host) {}
  void minimize() override { _call("minimize"); }
  void maximize() override { _call("maximize"); }
  void unmaximize() override { _call("unmaximize"); }
  void close() override { _call("close"); }
  void startMove() override { _call("startMove"); }
  void show() override { _call("show"); }
  void setMinimumSize(int width, int height) override {
    _call("setMinimumSize", Glib::VariantContainerBase::create_tuple(
                                {Glib::Variant<gint64>::create(width), Glib::Variant<gint64>::create(height)}));
  }

 private:
  void _call(const char* method, Glib::VariantBase args = {}) {
    std::string name = method;
    _host.messenger().invokeMethod(kWindowFrameChannel, name, args, [name](engine::MethodResponse response) {
      if (response.kind != engine::MethodResponse::Kind::Success)
        g_warning("window frame: %s failed: %s", name.c_str(), response.message.c_str());
    });
  }
  engine::AppHost& _host;
};

// The program's collaborators are built here once and handed to those who use them.
struct Program {
  engine::AppHost* host = nullptr;
  // The program's data provider, handed to every screen that reads or sends.
  provider::ApiProvider& provider = provider::ApiProvider::instance();
  std::unique_ptr<PluginWindowFacility> facility;
  std::unique_ptr<frame::NetworkMonitorConnectivity> connectivity;
  offlinedb::LocalDatabase database;
  offline::OfflineStore offlineStore;
  public_learning::PublicLearningMode publicLearning{database, provider};
  app_links::ProgramAppLinks links;
  app_links::FrameQuickActions quickActions;
  // Made by the root view's first build, once the program may synchronise.
  std::unique_ptr<offline::SyncService> sync;
  bool exitAllowed = false;
};

Program& program() {
  static Program* value = new Program();
  return *value;
}

// On an exam computer the window manager's close goes through the exam exit rule as well.
gboolean onDeleteEvent(GtkWidget* window, GdkEvent*, gpointer) {
  if (!frame::Exam::activated() || program().exitAllowed || frame::Exam::exitGranted()) return FALSE;
  async::spawn([](GtkWidget* target) -> async::Task<void> {
    if (!co_await frame::Exam::mayExit()) co_return;
    program().exitAllowed = true;
    gtk_window_close(GTK_WINDOW(target));
  }(window));
  return TRUE;
}

// Marks the root view's first frame; for the start-up benchmark and tests the process can end
// there (TAVIK_EXIT_AFTER_FIRST_ROUTE: status 0 for the first route, 1 for the error view; the
// time of that frame in microseconds of the real-time clock on standard output).
void watchFirstFrame(Gtk::Widget& root, int status) {
  struct Watch {
    gulong handler = 0;
    int exitStatus;
  };
  const int exitStatus = g_getenv("TAVIK_EXIT_AFTER_FIRST_ROUTE") ? status : -1;
  // Marked first, so that its mark is printed before an exit of the watch below.
  toolkit::markFirstFrame(root, status == 0 ? "root view" : "error view");
  root.add_tick_callback([&root, exitStatus](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (!root.get_mapped()) return true;
    auto* watch = new Watch{0, exitStatus};
    watch->handler = g_signal_connect_data(
        clock->gobj(), "after-paint", G_CALLBACK(+[](GdkFrameClock* clock, Watch* watch) {
          g_debug("first frame");
          if (watch->exitStatus >= 0) {
            // The benchmark's end mark: the process's own teardown is not part of its start.
            std::printf("first frame at %lld\n", static_cast<long long>(g_get_real_time()));
            std::fflush(stdout);
            std::_Exit(watch->exitStatus);
          }
          g_signal_handler_disconnect(clock, watch->handler);  // frees the watch
        }),
        watch, [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, GConnectFlags(0));
    return false;
  });
}

async::Task<void> run(engine::AppHost* host) {
  auto& p = program();
  startup::StartContext context;
  context.arguments = host->arguments();
  auto& provider = p.provider;
  provider.useOfflineStore(p.offlineStore);
  context.provider = &provider;
  context.publicLearning = &p.publicLearning;
  context.links = &p.links;
  context.onWindowReady = [] {
    if (program().facility) startup::presentWindow(*program().facility);
  };
  auto outcome = co_await startup::runStartSequence(startup::startSteps(std::move(context)));
  // Closed during start-up: the view and its host are gone; the process is ending.
  if (!program().host) co_return;
  Gtk::Widget* root = nullptr;
  if (outcome.ok) {
    update::registerUpdateAppPage();
    debug::registerDebugPage(provider);
    screens::question::registerQuestionRoutePages(provider);
    p.connectivity = std::make_unique<frame::NetworkMonitorConnectivity>();
    frame::FirstBuildServices services;
    services.connectivity = p.connectivity.get();
    frame::connectDataProvider(services, provider);
    ui::setNetworkPictureSource(provider::cachedPictureSource());
    provider.imageCacheFiller.cacheImage = [](std::string url) -> async::Task<void> {
      auto& cache = network::ImageCacheManager::instance();
      // Kept in memory only (public learning), a whole catalogue's pictures would not fit: there
      // they load as they are shown.
      if (cache.memoryOnly()) co_return;
      co_await cache.precache(std::move(url));
    };
    services.initializeSync = [] {
      auto& sync = program().sync;
      if (sync) return;
      sync = std::make_unique<offline::SyncService>(program().provider, offline::SyncService::defaultSettings(),
                                                    async::defaultClock());
      sync->attachToHost();
    };
    services.flushOfflineQueue = [] {
      offline::QueueReplaySettings settings;
      settings.store = &program().offlineStore;
      return offline::flushOfflineQueue(settings);
    };
    services.syncPass = []() -> async::Task<void> {
      if (auto& sync = program().sync) co_await sync->sync();
    };
    services.warmUpDatabase = [] { async::spawn(program().database.warmUp()); };
    homepage::installHelpServices(services, provider);
    fetcher::registerSignInPages(provider);
    homepage::registerHomePage(provider, [] {
      auto services = homepage::homePageServices(program().provider);
      services.links = &program().links;
      services.pendingQuickActions = &program().quickActions;
      return services;
    });
    exam_computer::connectExamComputer(provider);
    homepage::goal_tab::registerGoalPages(provider);
    // A sign-in link the program was started with opens the data fetcher with its ticket.
    root = Gtk::manage(new frame::TavikApp(std::move(services), p.links.takeSignInLink().value_or("")));
  } else {
    p.facility->show();
    root = Gtk::manage(new frame::InitializationErrorApp(outcome.error));
  }
  gtk_box_pack_start(GTK_BOX(host->view()), GTK_WIDGET(root->gobj()), TRUE, TRUE, 0);
  root->show();
  g_debug("root view built");
  watchFirstFrame(*root, outcome.ok ? 0 : 1);
}

}  // namespace

// The engine deletes the host with its view; start steps still pending when the window is
// closed early must find neither.
void onViewDestroyed(GtkWidget*, gpointer) {
  auto& p = program();
  p.host = nullptr;
  frame::WindowFacility::setCurrent(nullptr);
  p.facility.reset();
}

// Run by the engine on the thread that loads this library, before the entry routine, for what
// the start would otherwise wait for on the main thread: fontconfig reads its configuration and
// the system's font caches, the text's font map is made (it starts a thread of its own that its
// first use waits for), the desktop settings store is opened for the system brightness, and the
// connection to the Secret Service for the stored credentials.
extern "C" __attribute__((visibility("default"))) void tavik_app_prepare() {
  FcInit();
  startup::prepareFontMap();
  frame::prepareSystemBrightness();
  ui::prepareSecretService();
}

extern "C" __attribute__((visibility("default"))) int tavik_app_entry(engine::AppHost* host) {
  // The bundled fonts are registered on a worker while the first steps run.
  startup::prepareFontConfiguration();
  // The UI binding: gtkmm wraps the objects GTK already created.
  Gtk::Main::init_gtkmm_internals();
  g_debug("entry arguments: %s", startup::loggedArguments(host->arguments()).c_str());
  g_debug("plug-ins: %s", quotedList(host->pluginNames()).c_str());
  auto& p = program();
  p.host = host;
  GtkWindow* window = host->window();
  if (!window) return 1;
  p.facility = std::make_unique<PluginWindowFacility>(*host, *Glib::wrap(window, false));
  frame::WindowFacility::setCurrent(p.facility.get());
  g_signal_connect(window, "delete-event", G_CALLBACK(onDeleteEvent), nullptr);
  g_signal_connect(host->view(), "destroy", G_CALLBACK(onViewDestroyed), nullptr);
  async::spawn(run(host));
  return 0;
}
