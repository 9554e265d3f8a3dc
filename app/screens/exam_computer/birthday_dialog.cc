/*
 * Asks for a date of birth in an overlay dialog and hands it back as an instant at local midnight.
 * The dialog coroutine prefills the field with today's date, then waits until the overlay reports
 * that it has closed. Confirming runs the typed text through the parser and a range check, and
 * closes the dialog only when both pass. The choice travels through a state object shared by the
 * submit handler and the coroutine, so a dialog closed in another way leaves it empty.
 */
#include "screens/exam_computer/birthday_dialog.h"

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/stylecontext.h>

#include <any>
#include <cstdio>
#include <memory>

#include "intl/intl_localizations.h"
#include "platform/async/one_shot.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "screens/exam_computer/exam_computer_controls.h"

namespace exam_computer {

using controls::label;
using controls::later;
using controls::textButton;

namespace {

std::string todayText() {
  GDateTime* now = g_date_time_new_from_unix_local(records::now().micros / 1000000);
  gchar* text = g_date_time_format(now, "%d.%m.%Y");
  std::string out = text;
  g_free(text);
  g_date_time_unref(now);
  return out;
}

}  // namespace

std::optional<records::Instant> parseGermanDate(const std::string& text) {
  unsigned day = 0, month = 0;
  int year = 0;
  char rest = 0;
  // The trailing %c catches leftovers: "01.02.2000" fills three fields and passes, "01.02.2000x"
  // fills four and is refused. The widths are upper limits, so "1.2.2000" passes too.
  if (std::sscanf(text.c_str(), "%2u.%2u.%4d%c", &day, &month, &year, &rest) != 3) return std::nullopt;
  GDateTime* local = g_date_time_new_local(year, static_cast<int>(month), static_cast<int>(day), 0, 0, 0);
  if (!local) return std::nullopt;
  // GLib rolls nothing over: a 31 February gives no date at all.
  const bool exact = g_date_time_get_day_of_month(local) == static_cast<int>(day);
  const std::int64_t micros = g_date_time_to_unix(local) * 1000000;
  g_date_time_unref(local);
  if (!exact) return std::nullopt;
  return records::Instant::local(micros);
}

async::Task<std::optional<records::Instant>> askBirthdayDialog(Gtk::Widget& context) {
  auto* host = toolkit::OverlayHost::of(context);
  // Without an overlay host there is nowhere to ask, and the caller sees the same result as after
  // a cancel.
  if (!host) co_return std::nullopt;
  struct State {
    std::optional<records::Instant> chosen;
    Gtk::Entry* field = nullptr;
  };
  auto s = std::make_shared<State>();
  auto closing = std::make_shared<async::OneShot>();
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  content->set_size_request(320, -1);
  auto* help = label(intl::intl("Geburtsdatum"), "tavik-dialog-title");
  help->set_xalign(0);
  content->pack_start(*help, false, false);
  auto* fieldLabel = label(intl::intl("Dein Geburtsdatum"));
  fieldLabel->set_xalign(0);
  content->pack_start(*fieldLabel, false, false);
  s->field = Gtk::manage(new Gtk::Entry());
  s->field->set_text(todayText());
  s->field->set_placeholder_text("TT.MM.JJJJ");
  // Typing replaces the starting date instead of running on after it.
  s->field->signal_focus_in_event().connect(
      [field = s->field](GdkEventFocus*) {
        field->select_region(0, -1);
        return false;
      },
      false);
  toolkit::setAccessibleName(*s->field, intl::intl("Dein Geburtsdatum"));
  content->pack_start(*s->field, false, false);
  auto submit = [s, host] {
    auto date = parseGermanDate(s->field->get_text());
    const auto earliest = parseGermanDate("01.01.1900");
    // `earliest` is dereferenced unchecked because its literal is a valid date. Both ends are
    // allowed: 01.01.1900 itself passes, and so does today, whose midnight lies before now.
    if (!date || date->micros < earliest->micros || date->micros > records::now().micros) {
      s->field->get_style_context()->add_class("exam-field-error");
      return;
    }
    s->chosen = date;
    host->closeDialog();
  };
  s->field->signal_activate().connect(submit);
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  buttons->set_halign(Gtk::ALIGN_END);
  buttons->pack_start(*textButton(intl::intl("Abbrechen"), [host] { host->closeDialog(); }), false, false);
  buttons->pack_start(*textButton(intl::intl("Geburtsdatum bestätigen"), submit), false, false);
  content->pack_start(*buttons, false, false);
  toolkit::DialogOptions options;
  options.accessibleName = intl::intl("Geburtsdatum");
  // The waiting coroutine is woken on a later turn, not from inside the overlay's closing
  // callback.
  host->showDialog(content, options, [closing](std::any) { later([closing] { closing->fire(); }); });
  s->field->grab_focus();
  s->field->select_region(0, -1);
  co_await async::untilFired(closing);
  // Only `chosen` is read after the close, because `field` points to a widget that belongs to the
  // dialog's content.
  co_return s->chosen;
}

}  // namespace exam_computer
