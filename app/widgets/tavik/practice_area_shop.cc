/*
 * Picks an area's offers out of the cached shop, works out the last day of access from them, and
 * runs the purchase as a coroutine. The purchase pushes a page and sleeps until that page is
 * popped; the pop callback stores the payment result and then wakes it. As the calling widget may
 * vanish in the meantime, a WidgetWatch is asked before it is used again.
 */
#include "widgets/tavik/practice_area_shop.h"

#include <glib-object.h>

#include <any>
#include <cstdio>
#include <tuple>

#include "frame/confetti.h"
#include "intl/intl_localizations.h"
#include "platform/async/one_shot.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "ui/widgets/page_routes.h"
#include "widgets/home/practice_areas.h"
#include "widgets/tavik/banner_dialog.h"

namespace tavik {

namespace {

// Tuples compare from the left, year first, so 31.12.2024 sorts before 01.01.2025.
auto dayKey(const records::CivilDate& date) { return std::tuple(date.year, date.month, date.day); }

// Whether a widget still exists and stands in a window, across an await.
class WidgetWatch {
 public:
  explicit WidgetWatch(Gtk::Widget& widget) : _widget(widget.gobj()) {
    // GObject sets `_widget` to null when the widget goes away. It keeps the address of this
    // member, which is why the watch must not be copied.
    g_object_add_weak_pointer(G_OBJECT(_widget), reinterpret_cast<gpointer*>(&_widget));
  }
  WidgetWatch(const WidgetWatch&) = delete;
  WidgetWatch& operator=(const WidgetWatch&) = delete;
  ~WidgetWatch() {
    // A watch that ends before its widget must withdraw that address, or GObject would later write
    // into freed memory.
    if (_widget) g_object_remove_weak_pointer(G_OBJECT(_widget), reinterpret_cast<gpointer*>(&_widget));
  }
  // For a widget outside any window the topmost ancestor is not a toplevel, so a detached widget
  // counts as not shown.
  bool shown() const { return _widget && gtk_widget_is_toplevel(gtk_widget_get_toplevel(_widget)); }

 private:
  GtkWidget* _widget;
};

}  // namespace

std::vector<std::shared_ptr<models::V2PracticeAreaOffer>> practiceAreaOffers(const provider::ApiProvider& provider,
                                                                             std::int64_t practiceAreaId) {
  std::vector<std::shared_ptr<models::V2PracticeAreaOffer>> offers;
  if (!provider.shop) return offers;
  for (const auto& offer : provider.shop->practiceAreaOffers)
    if (offer && offer->practiceAreaID == practiceAreaId) offers.push_back(offer);
  return offers;
}

std::optional<records::CivilDate> practiceAreaAccessValidUntil(
    const std::vector<std::shared_ptr<models::V2PracticeAreaOffer>>& offers, records::Instant now) {
  const auto today = records::civilDateOfMicros(now.isUtc ? records::utcToLocalMicros(now.micros) : now.micros);
  std::optional<records::CivilDate> latest;
  for (const auto& offer : offers) {
    if (!offer || !offer->validUntil) continue;
    // Taken as stored, with no shift to local time, unlike `now` above.
    const auto day = records::civilDateOfMicros(offer->validUntil->micros);
    // The last day itself still counts. If today is 10 May, offers until 9, 10 and 20 May give 20
    // May; the first alone gives none.
    if (dayKey(day) < dayKey(today)) continue;
    if (!latest || dayKey(*latest) < dayKey(day)) latest = day;
  }
  return latest;
}

std::string formatAccessDate(const records::CivilDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u.%04lld", date.day, date.month, static_cast<long long>(date.year));
  return text;
}

async::Task<bool> buyPracticeAreaAccess(Gtk::Widget& context, provider::ApiProvider& provider,
                                        std::shared_ptr<models::V2PracticeArea> area,
                                        std::shared_ptr<models::V2PracticeAreaOffer> offer) {
  auto* navigator = toolkit::Navigator::of(context);
  if (!navigator || !area || !offer) co_return false;
  WidgetWatch watch(context);
  auto closed = std::make_shared<async::OneShot>();
  auto result = std::make_shared<std::shared_ptr<models::V2ShopPaymentResult>>();
  navigator->push(std::make_unique<ui::FadePageRoute>([&provider, area, offer] {
                    return Gtk::manage(new home::PracticeAreaPurchaseScreen(provider, area, offer));
                  }),
                  [closed, result](std::any popped) {
                    // The pointer form of any_cast gives null instead of throwing when the page
                    // was popped with nothing or with another type, so `result` stays empty and
                    // means "not paid".
                    if (auto* paid = std::any_cast<std::shared_ptr<models::V2ShopPaymentResult>>(&popped)) *result = *paid;
                    // Fired after the result is stored, because the coroutine reads it on waking.
                    closed->fire();
                  });
  co_await async::untilFired(closed);
  // `context` may be dangling after the wait, so it is not touched until the watch has confirmed
  // it. False therefore does not prove that no payment was made.
  if (!*result || !watch.shown()) co_return false;
  frame::playConfetti();
  BannerDialogButton next;
  next.label = intl::intl("Weiter");
  showBannerDialog(context, intl::intl("Zugang gebucht"),
                   intl::intl("Du kannst die Schranke vom {name} jetzt öffnen.", {{"name", area->name}}),
                   std::string("assets/banner/banner_26_gate.webp"), next);
  co_return true;
}

}  // namespace tavik
