// A red counter at the top-end corner of a child: how many of the student's notifications
// belong to the given push topics. It slides in (elastic, 500 ms) and fades when it shows or
// hides, and follows the data provider's notifications.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/change_notifier.h"
#include "platform/toolkit/animation_controller.h"
#include "provider/api/api_provider.h"

namespace ui {

// How many notifications carry one of the topics (their wire texts).
int notificationCountForTopics(const records::List<models::V2Notification>& notifications,
                               const std::vector<std::string>& topics);

// The badge text's font size: 10 above nine, else the default (none).
std::optional<int> badgeCountFontSize(int count);

class StreamableBadge : public Gtk::Overlay {
 public:
  // `child` is managed; `topics` are the topics' wire texts. `provider` must outlive the badge.
  StreamableBadge(provider::ApiProvider& provider, bool show, Gtk::Widget* child, std::vector<std::string> topics,
                  async::Clock& clock = async::defaultClock());
  ~StreamableBadge() override;

  int count() const { return _count; }
  // Whether the badge is drawn (also while it fades out).
  bool badgeShown() const { return _badge.get_visible(); }
  Gtk::Label& badge() { return _badge; }
  // The share of the entrance done: 0 hidden, 1 in place.
  double entrance() const { return _slide.value(); }
  // Puts a shown badge in place at once: for a badge that replaces one already on screen.
  void settle();
  // What the count means, as its accessible name and tooltip ("New learning reminders: 1");
  // without it the badge is named by the count alone.
  void setDescription(std::function<std::string(int count)> describe);

  static constexpr std::uint32_t kColor = 0xFFF44336;

 private:
  void _update();
  void _apply();
  bool _position(Gtk::Widget* widget, Gdk::Rectangle& allocation);

  provider::ApiProvider& _provider;
  bool _show;
  std::vector<std::string> _topics;
  std::function<std::string(int)> _describe;
  int _count = 0;
  Gtk::Label _badge;
  toolkit::AnimationController _slide;
  toolkit::AnimationController _fade;
  async::Subscription _subscription;
};

}  // namespace ui
