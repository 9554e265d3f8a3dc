// The least logbook tab of the home page: the student's logbook entries, one section per
// inspection period (latest first) with the period's kilometres, and the entries after the last
// inspection trip above them. Left out for now: creating and editing trips, cars and
// companions, the trip recorder, signatures, the PDF exports and the completed-logbook page.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <vector>

#include "models/models/extensions/logbook.h"
#include "platform/async/change_notifier.h"
#include "platform/async/main_context.h"

namespace provider {
class ApiProvider;
}
namespace tavik {
class SimpleAppBar;
}

namespace homepage::logbook_tab {

// One row of the list, without the toolkit: a section heading or an entry.
struct LogbookRow {
  bool heading = false;
  std::string text;
  std::string kilometres;  // "42 km"; empty for a heading without a total
  bool invalid = false;
};

// The rows the tab shows for a logbook: entries after the last trip (latest first), then each
// period's heading (the trip's designation and its total) and entries.
std::vector<LogbookRow> logbookRows(const models::V2Logbook& logbook);

class LogbookTab : public Gtk::Box {
 public:
  // Fetches the logbook when shown and follows the provider's cached logbook after that.
  explicit LogbookTab(provider::ApiProvider& provider);

  std::size_t rowCount() const { return _rows.size(); }
  tavik::SimpleAppBar& appBar() const { return *_bar; }

 private:
  void _rebuild();

  provider::ApiProvider& _provider;
  tavik::SimpleAppBar* _bar = nullptr;
  Gtk::Box _list{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label _status;
  std::vector<LogbookRow> _rows;
  async::Subscription _changes;
  async::Liveness _liveness;
};

// The tab the home page shows for "logbook" (a managed widget).
Gtk::Widget* makeLogbookTab(provider::ApiProvider& provider);

}  // namespace homepage::logbook_tab
