#include "main/start_up.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <gtkmm/main.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <utility>

#include "flavors/flavor.h"
#include "flavors/whitelabel.h"
#include "frame/linux_window.h"
#include "frame/locked_modes.h"
#include "frame/window_frame.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/gio_async.h"
#include "screens/app_links/app_link_navigation.h"
#include "ui/platform/app_directories.h"
#include "ui/preferences/local_storage_migrations.h"
#include "ui/preferences/preference.h"
#include "utils/env/environment.h"
#include "utils/network/dio.h"
#include "utils/network/websockets/signopad.h"
#include "screens/sign_in/auth_background.h"
#include "widgets/tavik/app_banner.h"

#ifndef TAVIK_VERSION
#define TAVIK_VERSION "0.0.0"
#endif
#ifndef TAVIK_BUILD_NUMBER
#define TAVIK_BUILD_NUMBER "0"
#endif

namespace startup {

namespace {

const ui::Logger kStartUpLog("main");

// Fontconfig's configuration read on a worker, with the bundled font directory registered there
// as well: the selected faces that did not register.
struct PreparedFonts {
  std::string directory;
  async::WorkerResult<std::vector<std::string>> missing;
};

PreparedFonts& fontConfiguration() {
  static PreparedFonts prepared;
  return prepared;
}

std::vector<std::string> listFontDirectory(const std::string& directory) {
  std::error_code error;
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(directory, error)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error))
    if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
  return names;
}

// Registers the directory as a whole rather than file by file: fontconfig then keeps a cache of
// it, so that later starts read the faces' descriptions from one mapped file instead of parsing
// some eleven megabytes of fonts. Every face is in before the first frame, so the font map is
// never reset under a screen already shown. The selected faces fontconfig did not take are
// returned.
std::vector<std::string> facesOf(const BundledFonts& fonts) {
  std::vector<std::string> faces = fonts.roboto;
  faces.insert(faces.end(), fonts.others.begin(), fonts.others.end());
  if (fonts.emoji) faces.push_back(*fonts.emoji);
  return faces;
}

std::vector<std::string> registerFontDirectory(const std::string& directory) {
  const auto wanted = facesOf(selectBundledFonts(directory, listFontDirectory(directory)));
  if (wanted.empty()) return {};
  FcConfig* config = FcConfigGetCurrent();
  FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(directory.c_str()));
  std::set<std::string> registered;
  if (FcFontSet* set = FcConfigGetFonts(config, FcSetApplication)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
        registered.insert(reinterpret_cast<const char*>(file));
    }
  }
  std::vector<std::string> missing;
  for (const auto& path : wanted)
    if (!registered.contains(path)) missing.push_back(path);
  return missing;
}

std::atomic<PangoFontMap*>& preparedFontMap() {
  static std::atomic<PangoFontMap*> map{nullptr};
  return map;
}

void fontsChanged() {
  // Each thread has a default font map of its own; the one made ahead takes the main thread's
  // place before any text has been laid out.
  if (PangoFontMap* prepared = preparedFontMap().exchange(nullptr)) {
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(prepared));
    g_object_unref(prepared);
  }
  if (auto* map = pango_cairo_font_map_get_default(); PANGO_IS_FC_FONT_MAP(map))
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
}

std::string executableDirectory() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

// The environment file, then the settings it carries for the services started later.
async::Task<void> loadEnvironmentAndSettings(assets::AssetBundle* bundle) {
  co_await env::loadEnvironment(*bundle);
  if (const auto& certificate = env::signopadCertificateFile())
    websockets::Signopad::settings().certificateFile = *certificate;
}

async::Task<void> loadWhitelabelBrand(assets::AssetBundle* bundle) {
  co_await flavors::loadWhitelabel(*bundle, std::string(flavors::buildFlavorName()));
  // The first screen's backdrop and banner are decoded while the next steps run.
  if (bundle == &assets::rootBundle()) {
    tavik::AppBanner::prefetchPicture();
    sign_in::AuthBackground::prefetchBackdrop();
  }
}

// Links to the maker's web site begin with its address and a "/".
std::string makerLinkPrefix() {
  std::string address = env::makerWebAddress();
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address + "/";
}

async::Task<void> initializeLockedModes(provider::ApiProvider& provider,
                                        public_learning::PublicLearningMode& publicLearning) {
  co_await frame::PublicLearning::initialize(publicLearning);
  co_await frame::Exam::initialize(provider);
}

async::Task<void> step(std::function<void()> work) {
  work();
  co_return;
}

}  // namespace

async::Task<StartOutcome> runStartSequence(std::vector<StartStep> steps, std::function<void(const std::string&)> onStep) {
  StartOutcome outcome;
  for (auto& each : steps) {
    if (onStep) onStep(each.name);
    std::string failure;
    const gint64 began = g_get_monotonic_time();
    try {
      co_await each.run();
    } catch (const std::exception& error) {
      failure = error.what();
      if (failure.empty()) failure = typeid(error).name();
    } catch (...) {
      failure = "unknown error";
    }
    // For the start-up benchmark's profile (G_MESSAGES_DEBUG=tavik).
    g_debug("start step \"%s\": %.1f ms", each.name.c_str(), (g_get_monotonic_time() - began) / 1000.0);
    if (failure.empty()) continue;
    kStartUpLog.error("Start failed", failure);
    outcome.ok = false;
    outcome.failedStep = each.name;
    outcome.error = failure;
    break;
  }
  co_return outcome;
}

FileLogPrinter::FileLogPrinter(ui::CustomPrettyPrinter::Output output)
    : _console(std::move(output), ui::CustomPrettyPrinter::ErrorText::secondLine) {}

void FileLogPrinter::onLog(const ui::LogRecord& record) { _console.onLog(record); }

BundledFonts selectBundledFonts(const std::string& directory, const std::vector<std::string>& fileNames) {
  BundledFonts fonts;
  for (const auto& name : fileNames) {
    if (name.starts_with("Roboto-")) fonts.roboto.push_back(directory + "/" + name);
    else if (name == "NotoColorEmoji.ttf") fonts.emoji = directory + "/" + name;
    else if (name.starts_with("OpenDyslexic-")) fonts.others.push_back(directory + "/" + name);
  }
  std::sort(fonts.roboto.begin(), fonts.roboto.end());
  std::sort(fonts.others.begin(), fonts.others.end());
  return fonts;
}

void prepareFontMap() {
  PangoFontMap* map = pango_cairo_font_map_new();
  if (PangoFontMap* earlier = preparedFontMap().exchange(map)) g_object_unref(earlier);
}

void prepareFontConfiguration(std::string directory) {
  auto& prepared = fontConfiguration();
  if (prepared.missing.valid()) return;
  prepared.directory = directory;
  prepared.missing = async::startOnWorker([directory] {
    FcInit();
    return registerFontDirectory(directory);
  });
}

std::string bundledFontDirectory() { return executableDirectory() + "/data/fonts"; }

async::Task<void> loadBundledLinuxFonts(std::string directory) {
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) co_return;
  const auto fonts = selectBundledFonts(directory, listFontDirectory(directory));
  auto prepared = fontConfiguration();
  if (prepared.missing.valid() && !prepared.missing.ready()) co_await prepared.missing.finished();
  // Registered on the worker already, or here when the preparation was for another directory.
  const std::vector<std::string> missing = prepared.missing.valid() && prepared.directory == directory
                                               ? prepared.missing.get()
                                               : registerFontDirectory(directory);
  for (const auto& path : missing) {
    if (std::find(fonts.roboto.begin(), fonts.roboto.end(), path) != fonts.roboto.end())
      throw std::runtime_error("Unable to load font: " + path);
    kStartUpLog.warning("Unable to load font: " + path);
  }
  if (missing.size() < facesOf(fonts).size()) fontsChanged();
  co_return;
}

void presentWindow(frame::WindowFacility& window) {
  if (!frame::isKioskMode()) window.setMinimumSize(400, 350);
  // Before it shows, so that it appears full screen rather than changing to it.
  if (frame::Exam::activated()) window.lockForExam();
  window.show();
}

std::string getAppVersion() { return std::string("app ") + TAVIK_VERSION + " " + TAVIK_BUILD_NUMBER + " linux"; }

std::vector<StartStep> startSteps(StartContext context) {
  auto* bundle = context.bundle ? context.bundle : &assets::rootBundle();
  auto arguments = context.arguments;
  auto fontDirectory = context.fontDirectory;
  auto onWindowReady = context.onWindowReady;
  auto* provider = context.provider;
  auto* publicLearning = context.publicLearning;
  auto* links = context.links;
  return {
      {"binding", [] { return step([] { Gtk::Main::init_gtkmm_internals(); }); }},
      {"window arguments", [arguments] { return step([arguments] { frame::initLinuxWindow(arguments); }); }},
      {"logging",
       [] {
         return step([] {
           ui::Logger::setRootLevel(ui::LogLevel::info);
           ui::Logger::setRootPrinter(std::make_shared<FileLogPrinter>());
         });
       }},
      {"preferences", []() -> async::Task<void> { co_await ui::Preference::init(ui::localStorageMigrations()); }},
      {"white label", [bundle]() { return loadWhitelabelBrand(bundle); }},
      {"fonts", [fontDirectory] { return loadBundledLinuxFonts(fontDirectory); }},
      // Edge-to-edge system bars exist only on phones.
      {"system bars", [] { return step([] {}); }},
      {"localisation", [] { return step([] { intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>()); }); }},
      {"time zones",
       [] {
         return step([] {
           GTimeZone* zone = g_time_zone_new_identifier("Europe/Vienna");
           if (!zone) throw std::runtime_error("the time-zone database has no Europe/Vienna");
           g_time_zone_unref(zone);
         });
       }},
      // Hook: the media player starts lazily in its plug-in on the first playback; nothing to
      // prepare here yet.
      {"media", [] { return step([] {}); }},
      {"locked modes", [provider, publicLearning] { return initializeLockedModes(*provider, *publicLearning); }},
      // The response cache joins the program's client before the first request.
      {"interceptors", [] { return network::registerDioInterceptors(ui::applicationSupportDirectory()); }},
      {"environment", [bundle] { return loadEnvironmentAndSettings(bundle); }},
      // Desktop Google sign-in and push messages have no service on this platform, and nothing
      // registers the link scheme with it; the link the program was started with is kept.
      {"google sign-in", [] { return step([] {}); }},
      {"push and app links",
       [arguments, links] {
         return step([arguments, links] {
           app_links::AppLinkNavigationService::registerScheme();
           app_links::AppLinkNavigationService::setMakerAddress(makerLinkPrefix());
           links->setStartArguments(arguments);
         });
       }},
      {"window ready",
       [onWindowReady] {
         return step([onWindowReady] {
           if (onWindowReady) onWindowReady();
         });
       }},
  };
}

std::string loggedArguments(const std::vector<std::string>& arguments) {
  std::string out = "[";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (i) out += ", ";
    out += '"';
    for (std::size_t at = 0; at < argument.size(); ++at) {
      const char c = argument[at];
      if (c == '"' || c == '\\') out += '\\';
      out += c;
      if ((c == '?' || c == '&') && argument.compare(at + 1, 2, "c=") == 0) {
        out += "c=***";
        at += 2;
        while (at + 1 < argument.size() && argument[at + 1] != '&' && argument[at + 1] != '#') ++at;
      }
    }
    out += '"';
  }
  return out + "]";
}

}  // namespace startup
