/*
 * Shows one switch for each notification topic of the student and subscribes or unsubscribes on a
 * tap. The switches are built from the provider's student, and `_view` rebuilds them when the
 * provider reports a change. `toggle` sends the request on its own and leaves the page alone, so
 * what the switches show follows the provider's data.
 */
#include "screens/homepage/settings_tab/settings_pages.h"

#include <fontconfig/fontconfig.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/switch.h>

#include "flavors/flavor.h"
#include "frame/data_provider.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"
#include "screens/homepage/settings_tab/settings_rules.h"
#include "screens/question/question_screen_preferences.h"
#include "screens/question/question_view_controls.h"
#include "ui/platform/platform.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/own_pictures.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/loadable.h"
#include "ui/widgets/simple_button.h"
#include "ui/widgets/simple_card.h"
#include "utils/network/command.h"
#include "utils/network/dialogs.h"
#include "utils/network/dio.h"
#include "widgets/tavik/clamped.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/qr_code_view.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_snack_bar.h"
#include "platform/toolkit/theme.h"
#include "screens/homepage/settings_tab/settings_page_parts.h"

namespace homepage::settings_tab {

using intl::intl;
using namespace parts;

NotificationSettingsContent::NotificationSettingsContent(provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _view([this] { return _build(); }) {
  _view.watch(provider);
  pack_start(_view, true, true);
  _view.show();
}

Gtk::Widget* NotificationSettingsContent::_build() {
  if (!_provider.student) return Gtk::manage(new tavik::ErrorScreen("student is null"));
  auto* content = column();
  bool first = true;
  for (const auto& topic : _provider.student->notificationTopics) {
    if (!topic) continue;
    // Dividers stand between rows, not before the first one. For the topics null, A, B the null is
    // skipped, A comes without a divider and B with one above it.
    if (!first) content->pack_start(*divider(), false, false);
    first = false;
    const std::string key = topic->topic;
    // The switch's new position is ignored; `toggle` works out the direction from the provider's
    // data. The key is copied, as a rebuild may replace the topics.
    content->pack_start(*switchRow(topic->designation, topic->subscribed, [this, key](bool) { toggle(key); }), false, false);
  }
  return content;
}

void NotificationSettingsContent::toggle(const std::string& topic) {
  auto& provider = _provider;
  if (!provider.student) return;
  // A topic that is no longer in the list counts as not subscribed, so the request then sent is
  // the one that subscribes.
  bool subscribed = false;
  for (const auto& item : provider.student->notificationTopics)
    if (item && item->topic == topic) subscribed = item->subscribed;
  // The coroutine holds its own copy of the topic and no pointer to the page, so it can finish
  // after the page has closed. The provider is held by reference and must outlive the request.
  async::spawn([](provider::ApiProvider& provider, std::string topic, bool subscribed) -> async::Task<void> {
    try {
      if (subscribed) {
        co_await provider.deleteV2StudentNotificationTopicSubscription(topic);
      } else {
        co_await provider.putV2StudentNotificationTopicSubscription(topic);
      }
    } catch (...) {
      reportFailure(std::current_exception());
    }
  }(provider, topic, subscribed));
}

}  // namespace homepage::settings_tab
