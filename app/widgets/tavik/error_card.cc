/*
 * Shows an error message with advice, a version line and, where a navigator exists, a button that
 * clears the routes and goes to the fetcher. The constructor lays everything out with the version
 * line empty and the button hidden. Mapping the card then decides on the button and starts one
 * asynchronous read of the app info, which fills the line if the card still exists.
 */
#include "widgets/tavik/error_card.h"

#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"

namespace tavik {

std::string versionLine(const AppInfo& info) { return "Version: " + info.version + "\nBuild: " + info.buildNumber; }

// The lambda captures nothing, which matters for a coroutine: captures live in the closure, not in
// the coroutine's frame, and would be lost if the card went away while waiting.
ErrorCard::AppInfoSource ErrorCard::buildInfo() {
  return []() -> async::Task<std::optional<AppInfo>> { co_return AppInfo{TAVIK_VERSION, TAVIK_BUILD_NUMBER}; };
}

ErrorCard::ErrorCard(std::string message, AppInfoSource appInfo)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _appInfo(std::move(appInfo)) {
  get_style_context()->add_class("tavik-card");
  get_style_context()->add_class("error-card");
  set_margin_start(16);
  set_margin_end(16);
  _column.set_margin_start(16);
  _column.set_margin_end(16);
  _column.set_margin_top(16);
  _column.set_margin_bottom(16);

  auto label = [](const std::string& text) {
    auto* l = Gtk::manage(new Gtk::Label(text));
    l->set_xalign(0);
    l->set_line_wrap(true);
    return l;
  };
  auto* heading = label(intl::intl("Ups"));
  heading->get_style_context()->add_class("tavik-headline-small");
  heading->set_margin_bottom(8);
  toolkit::setAccessible(*heading, "Ups", ATK_ROLE_HEADING);
  _column.pack_start(*heading, false, false);
  _column.pack_start(*label(intl::intl("Ein Fehler ist aufgetreten. Dies soll so nicht passieren. Lade die App neu, um "
                                       "den Fehler eventuell zu beheben.")),
                     false, false);
  auto* detail = label(intl::intl("Fehler") + ": " + message);
  detail->get_style_context()->add_class("error-card-detail");
  detail->set_margin_top(8);
  detail->set_selectable(true);
  _column.pack_start(*detail, false, false);
  _version.set_xalign(0);
  _version.get_style_context()->add_class("error-card-detail");
  _version.set_margin_top(8);
  _column.pack_start(_version, false, false);

  const std::string reload = intl::intl("Neuladen");
  _reload.set_label(reload);
  _reload.get_style_context()->add_class("tavik-filled");
  _reload.set_halign(Gtk::ALIGN_END);
  _reload.set_margin_top(8);
  toolkit::setAccessible(_reload, reload, ATK_ROLE_PUSH_BUTTON);
  _reload.signal_clicked().connect([] { frame::AppNavigator::clearAllAndNavigateNamed(frame::NavigationRoute::fetcher); });
  // Keeps show_all_children() below from revealing the button; on_map() sets its visibility.
  _reload.set_no_show_all(true);
  _column.pack_start(_reload, false, false);
  pack_start(_column, true, true);
  show_all_children();
}

void ErrorCard::on_map() {
  Gtk::Box::on_map();
  // Without a navigator above it (an error before the root view exists) there is no route to
  // load the data again, so the card offers no reload.
  _reload.set_visible(toolkit::Navigator::of(*this) != nullptr);
  // Mapping can happen repeatedly. The button is re-evaluated each time, but the info is requested
  // once, and a failed read is not retried.
  if (_versionRequested || !_appInfo) return;
  _versionRequested = true;
  async::spawn(_readVersion(_liveness.guard()));
}

async::Task<void> ErrorCard::_readVersion(async::LivenessGuard alive) {
  std::optional<AppInfo> info;
  try {
    info = co_await _appInfo();
  } catch (const std::exception&) {
    info.reset();  // the line stays empty; the rest of the card still says what happened
  }
  // The card may have been destroyed during the co_await, so only locals are used until `alive`
  // has been checked.
  if (!alive || !info) co_return;
  _version.set_text(versionLine(*info));
}

}  // namespace tavik
