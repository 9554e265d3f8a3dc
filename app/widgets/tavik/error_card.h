// The card a screen shows for a state it did not expect: what went wrong in short technical
// words, the program's version and build, and "Neuladen", which loads the student's data again
// from the start.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/main_context.h"
#include "platform/async/task.h"

namespace tavik {

struct AppInfo {
  std::string version;
  std::string buildNumber;
};

// The version line: "Version: 1.0.0\nBuild: 1".
std::string versionLine(const AppInfo& info);

class ErrorCard : public Gtk::Box {
 public:
  // Reads the program's version; nothing when it cannot.
  using AppInfoSource = std::function<async::Task<std::optional<AppInfo>>()>;
  // This build's version and build number.
  static AppInfoSource buildInfo();

  explicit ErrorCard(std::string message, AppInfoSource appInfo = buildInfo());

  std::string versionText() const { return _version.get_text(); }
  Gtk::Button& reloadButton() { return _reload; }

 protected:
  void on_map() override;

 private:
  async::Task<void> _readVersion(async::LivenessGuard alive);
  AppInfoSource _appInfo;
  bool _versionRequested = false;
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label _version;
  Gtk::Button _reload;
  async::Liveness _liveness;
};

}  // namespace tavik
