// The settings pages and their content views: the question catalogues, the languages, the
// notification topics, the design, the course vote and the student's QR card; the theme chip
// of the question screen. Each content view is a function of the data provider (and the
// settings holders it writes through) and is rebuilt when they change; the views that another
// screen embeds take a compact flag.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <optional>
#include <string>
#include <vector>

#include "frame/appearance.h"
#include "models/models/communication.h"
#include "platform/async/main_context.h"
#include "platform/toolkit/color.h"
#include "platform/toolkit/state_view.h"

namespace provider {
class ApiProvider;
}

namespace homepage::settings_tab {

// A settings page: the app bar with its title (German, looked up again when the language
// changes) over a scrolling, centred body (may be null).
Gtk::Widget* makeSettingsPage(const std::string& titleKey, Gtk::Widget* content = nullptr);

// The catalogue versions as radio groups. A tap marks the version at once and PATCHes it; a
// success closes the route the content stands in, a failure is reported and the mark stays
// until the catalogues are read again.
class CatalogSettingsContent : public Gtk::Box {
 public:
  CatalogSettingsContent(provider::ApiProvider& provider, bool compact);
  void choose(std::int64_t catalogId, std::int64_t versionId);

 private:
  Gtk::Widget* _build();
  provider::ApiProvider& _provider;
  bool _compact;
  toolkit::StateView _view;
  async::Liveness _liveness;
};

// The exam language (which is also the program's) and the translation shown under questions.
// One change runs at a time per view; choices meanwhile are dropped.
class LanguageSettingsContent : public Gtk::Box {
 public:
  LanguageSettingsContent(provider::ApiProvider& provider, bool compact);
  void changeLanguage(std::string code);
  void changeSecondaryLanguage(std::optional<std::string> code);
  bool busy() const { return _busy; }

 private:
  Gtk::Widget* _build();
  void _send(std::string language, std::optional<std::string> secondary);
  provider::ApiProvider& _provider;
  bool _compact;
  bool _busy = false;
  // The second language as read at the last build.
  std::optional<std::string> _secondaryAtBuild;
  toolkit::StateView _view;
  async::Liveness _liveness;
};

// One switch per notification topic. A tap flips the cached value at once (read from the cache,
// not from the switch) and sends the change; a failure is reported, the value stays.
class NotificationSettingsContent : public Gtk::Box {
 public:
  explicit NotificationSettingsContent(provider::ApiProvider& provider);
  void toggle(const std::string& topic);

 private:
  Gtk::Widget* _build();
  provider::ApiProvider& _provider;
  toolkit::StateView _view;
};

// Theme mode, font, the question screen's aids, the official layout and, in the flavour that
// has them, the school's colours. Every choice is stored at once through its holder.
class ThemeSettingsContent : public Gtk::Box {
 public:
  explicit ThemeSettingsContent(provider::ApiProvider& provider);

 private:
  Gtk::Widget* _build();
  provider::ApiProvider& _provider;
  toolkit::StateView _view;
};

// The chip of one theme mode: a radio mark (selected for the current mode) and the mode's name;
// a tap anywhere stores the mode.
class ThemeToggle : public Gtk::EventBox {
 public:
  explicit ThemeToggle(frame::AppThemeMode mode);
  frame::AppThemeMode mode() const { return _mode; }

 private:
  Gtk::Widget* _build();
  frame::AppThemeMode _mode;
  toolkit::StateView _view;
};

// The form of the course vote: four answer boxes and "Absenden".
class VotingScreen : public Gtk::Box {
 public:
  explicit VotingScreen(provider::ApiProvider& provider);
  void toggleAnswer(std::size_t index);
  void uploadAnswer();
  const std::vector<bool>& flags() const { return _flags; }

 private:
  void _rebuild();
  provider::ApiProvider& _provider;
  const std::vector<bool> _allFalse = std::vector<bool>(4, false);
  std::vector<bool> _flags = _allFalse;
  bool _sending = false;
  // The vote of a press whose answer was not definite: a press with the same choice sends it
  // again as it was (its date too), so the data layer keeps its request id.
  std::shared_ptr<models::V2StudentVotePost> _pendingVote;
  Gtk::Box _form{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Widget* _loadable = nullptr;
  async::Liveness _liveness;
};

// The student's card as a page of its own: always the card payload, fixed when the page is
// made; the modules follow the theme's brightness.
class MyQrCodeTab : public Gtk::Box {
 public:
  explicit MyQrCodeTab(provider::ApiProvider& provider);
  const std::optional<std::string>& payload() const { return _payload; }

 private:
  Gtk::Widget* _build();
  std::optional<std::string> _payload;
  toolkit::StateView _view;
};

// The student's card as an expandable row of the settings list.
class QrCodeExpandableTile : public Gtk::Box {
 public:
  QrCodeExpandableTile(provider::ApiProvider& provider, toolkit::Color dividerColor);
  const std::optional<std::string>& payload() const { return _payload; }

 private:
  std::optional<std::string> _payload;
};

// The pages behind the settings routes and entries.
Gtk::Widget* makeCatalogSettingsTab(provider::ApiProvider& provider);
Gtk::Widget* makeLanguageSettingsTab(provider::ApiProvider& provider);
Gtk::Widget* makeNotificationSettingsTab(provider::ApiProvider& provider);
Gtk::Widget* makeThemeSettingsTab(provider::ApiProvider& provider);

// The family a font choice shows in and where it comes from ("mitgeliefert", "System"), as
// fontconfig finds it now.
struct FontSource {
  std::string family;
  bool bundled;
};
FontSource fontSourceOf(frame::AppFont font);

}  // namespace homepage::settings_tab
