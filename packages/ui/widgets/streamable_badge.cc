/*
 * Lays a counting label over a child and keeps it in step with the provider's notifications. Each
 * provider change runs _update(), which recounts, sets the text and starts or reverses the
 * animations. Their value signals run _apply(), which sets the opacity and asks for a new layout,
 * and that layout calls _position() to place the label. The label stays visible until the fade-out
 * has ended, so its visibility tells a running exit from a hidden badge.
 */
#include "ui/widgets/streamable_badge.h"

#include <gtkmm/cssprovider.h>

#include <algorithm>
#include <cmath>

#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/color.h"
#include "platform/toolkit/curves.h"

namespace ui {

// A notification counts at most once, even if `topics` holds duplicates; an empty list of topics
// gives 0.
int notificationCountForTopics(const records::List<models::V2Notification>& notifications,
                               const std::vector<std::string>& topics) {
  int count = 0;
  for (std::size_t i = 0; i < notifications.size(); ++i)
    if (std::find(topics.begin(), topics.end(), notifications.ptr(i)->notificationTopic) != topics.end()) ++count;
  return count;
}

std::optional<int> badgeCountFontSize(int count) { return count > 9 ? std::optional<int>(10) : std::nullopt; }

StreamableBadge::StreamableBadge(provider::ApiProvider& provider, bool show, Gtk::Widget* child,
                                 std::vector<std::string> topics, async::Clock& clock)
    : _provider(provider),
      _show(show),
      _topics(std::move(topics)),
      _slide(std::chrono::milliseconds(500), std::make_unique<toolkit::FrameTicker>(*this), clock),
      _fade(std::chrono::milliseconds(200), std::make_unique<toolkit::FrameTicker>(*this), clock) {
  if (child) add(*child);
  _badge.get_style_context()->add_class("streamable-badge");
  auto css = Gtk::CssProvider::create();
  css->load_from_data(".streamable-badge { background-color: " + toolkit::Color(kColor).toCss() +
                      "; color: #FFFFFF; border-radius: 9999px; padding: 5px; min-width: 10px; min-height: 10px;"
                      " box-shadow: 0 1px 2px rgba(0,0,0,0.3), 0 1px 3px 1px rgba(0,0,0,0.15); }");
  _badge.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  _badge.set_justify(Gtk::JUSTIFY_CENTER);
  _badge.set_no_show_all(true);
  add_overlay(_badge);
  set_overlay_pass_through(_badge, true);
  // Connected before the default handler, so that returning true from _position() replaces the
  // overlay's own placement.
  signal_get_child_position().connect(sigc::mem_fun(*this, &StreamableBadge::_position), false);
  _slide.signalValue().connect([this] { _apply(); });
  _fade.signalValue().connect([this] { _apply(); });
  // Hiding waits for the end of the fade; hiding in _update() would cut the exit short.
  _fade.signalStatus().connect([this](toolkit::AnimationStatus status) {
    if (status == toolkit::AnimationStatus::dismissed) _badge.hide();
  });
  _subscription = _provider.addListener([this] { _update(); });
  _update();
}

StreamableBadge::~StreamableBadge() {
  // The subscription goes first, so no provider change can restart the animations stopped next.
  _subscription = {};
  _slide.stop();
  _fade.stop();
}

void StreamableBadge::_update() {
  _count = notificationCountForTopics(_provider.notifications, _topics);
  const bool visible = _count != 0 && _show;
  if (visible) {
    const std::string text = std::to_string(_count);
    if (auto size = badgeCountFontSize(_count))
      _badge.set_markup("<span size=\"" + std::to_string(*size * PANGO_SCALE) + "\">" + text + "</span>");
    else _badge.set_text(text);
    const std::string name = _describe ? _describe(_count) : text;
    toolkit::setAccessible(_badge, name, ATK_ROLE_LABEL);
    if (_describe) _badge.set_tooltip_text(name);
    // The slide plays only from hidden. A new count on a shown badge changes just the text, and a
    // badge caught while fading out turns its fade round without sliding in again.
    if (!_badge.get_visible()) {
      _badge.show();
      _slide.setValue(0.0);
      _slide.forward();
    }
    if (_fade.status() != toolkit::AnimationStatus::completed && _fade.status() != toolkit::AnimationStatus::forward)
      _fade.forward();
  } else if (_badge.get_visible() && _fade.status() != toolkit::AnimationStatus::reverse) {
    // Skipped when already reversing, so further updates with a zero count do not restart the
    // exit.
    _fade.reverse();
  }
  _apply();
}

void StreamableBadge::setDescription(std::function<std::string(int count)> describe) {
  _describe = std::move(describe);
  _update();
}

void StreamableBadge::settle() {
  // A hidden or leaving badge is left alone; setting the fade to 1 would bring back one on its way
  // out.
  if (!_badge.get_visible() || _fade.status() == toolkit::AnimationStatus::reverse) return;
  _slide.setValue(1.0);
  _fade.setValue(1.0);
  _apply();
}

void StreamableBadge::_apply() {
  _badge.set_opacity(_fade.value());
  queue_resize();
}

bool StreamableBadge::_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
  if (widget != &_badge) return false;
  int minimum = 0, width = 0, minHeight = 0, height = 0;
  _badge.get_preferred_width(minimum, width);
  _badge.get_preferred_height(minHeight, height);
  // `away` is the share of the offset still left, and goes negative when the curve overshoots 1.
  // For a 20 by 20 badge in a width of 100, away = 1 gives x = 100 - 20 - 10 = 70 and y = 18; away
  // = 0 gives x = 80 and y = 0.
  const double away = 1.0 - toolkit::curves::elasticOut().transform(_slide.value());
  const int x = get_allocated_width() - width + static_cast<int>(std::lround(-0.5 * width * away));
  const int y = static_cast<int>(std::lround(0.9 * height * away));
  allocation = Gdk::Rectangle(x, y, width, height);
  return true;
}

}  // namespace ui
