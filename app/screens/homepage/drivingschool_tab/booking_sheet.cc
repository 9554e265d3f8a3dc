/*
 * Builds the sheet that confirms one slot: day and times, details, an optional note field and the
 * booking button. The constructor lays out everything once from the service and slot it is given.
 * A press hands both, with the trimmed note, to the controller and returns without a result; the
 * sheet then only follows the controller's busy state, swapping the button's label for a spinner
 * and back. Closing it is left to the page that opened it.
 */
#include "screens/homepage/drivingschool_tab/booking_sheet.h"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>

#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "screens/homepage/drivingschool_tab/appointment_icon_row.h"
#include "screens/homepage/drivingschool_tab/booking_controller.h"
#include "screens/homepage/drivingschool_tab/booking_slot_rules.h"
#include "screens/homepage/drivingschool_tab/student_appointments.h"
#include "ui/format/formats.h"
#include "ui/widgets/simple_text_field.h"
#include "widgets/tavik/clamped.h"

namespace homepage::drivingschool_tab {

std::optional<std::string> bookingNote(const std::string& typed, bool noteEnabled) {
  if (!noteEnabled) return std::nullopt;
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  auto first = std::find_if_not(typed.begin(), typed.end(), blank);
  auto last = std::find_if_not(typed.rbegin(), typed.rend(), blank).base();
  // For text of blanks alone the forward search stops at the end and the reverse one at the
  // beginning, so first lies past last and no note is sent. "  a b \n" becomes "a b": blanks
  // inside stay.
  if (first >= last) return std::nullopt;
  return std::string(first, last);
}

BookingSheet::BookingSheet(BookingController& controller, std::shared_ptr<models::V2BookingService> service,
                           std::shared_ptr<models::V2BookingSlot> slot, std::string language,
                           std::optional<std::string> instructor, bool noteEnabled)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _controller(controller),
      _service(std::move(service)),
      _slot(std::move(slot)),
      _instructor(std::move(instructor)),
      _noteEnabled(noteEnabled) {
  const auto theme = frame::themeInForce();
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  column->set_margin_start(24);
  column->set_margin_end(24);
  column->set_margin_top(8);
  column->set_margin_bottom(24);

  static const ui::DatePattern dayPattern("EE, d. MMMM");
  const auto start = timeToAustria(_slot->start);
  // The heading is complete before the constructor returns, because the page uses it as the
  // dialog's accessible name. Only the start's day is shown, then times such as "14:00 – 14:50".
  _heading = dayPattern.format(start, language) + " · " + start.format("%H:%M") + " – " +
             timeToAustria(_slot->end).format("%H:%M");
  auto* title = markupLabel(_heading, theme.scheme.onSurface, " size=\"large\" weight=\"semibold\"");
  title->set_line_wrap(true);
  toolkit::setAccessible(*title, _heading, ATK_ROLE_HEADING);
  column->pack_start(*title, false, false);

  std::vector<std::string> parts{_service->designation};
  if (_instructor) parts.push_back(*_instructor);
  if (_slot->planningID) parts.push_back(intl::intl("Gruppentermin"));
  if (const auto price = slotPriceInfo(*_slot))
    parts.push_back(price->label ? price->text + " " + *price->label : price->text);
  std::string details;
  // The separator goes in only once there is text before it: parts "A" and "B" give "A · B", and a
  // single part stays bare.
  for (const auto& part : parts) details += (details.empty() ? "" : " · ") + part;
  auto* below = markupLabel(details, theme.scheme.onSurfaceVariant, " size=\"small\"");
  below->set_line_wrap(true);
  column->pack_start(*below, false, false);

  // With notes disabled no field is created; book() tests _note for that case.
  if (_noteEnabled) {
    auto* caption = markupLabel(intl::intl("Anmerkung für die Fahrschule"), theme.scheme.onSurface);
    caption->set_margin_top(16);
    column->pack_start(*caption, false, false);
    ui::SimpleTextFieldOptions options;
    options.hintText = intl::intl("Optional");
    options.minLines = 2;
    options.maxLines = 4;
    options.maxLength = kBookingNoteMaxLength;
    options.counterText = std::string();
    options.fillColor = frame::isLightMode() ? toolkit::Color(0xFFFFFFFF) : theme.cardColor;
    options.cornerRadius = 16;
    _note = Gtk::manage(new ui::SimpleTextField(options));
    toolkit::setAccessibleName(_note->input(), intl::intl("Anmerkung für die Fahrschule"));
    column->pack_start(*_note, false, false);
  }

  const std::string label = intl::intl("Jetzt verbindlich buchen");
  _button.add(*Gtk::manage(new Gtk::Label(label)));
  _button.get_style_context()->add_class("suggested-action");
  _button.set_size_request(-1, 48);
  _button.set_margin_top(16);
  toolkit::setAccessible(_button, label, ATK_ROLE_PUSH_BUTTON);
  _button.signal_clicked().connect([this] { book(); });
  column->pack_start(_button, false, false);

  pack_start(*tavik::makeClamped(*column, 600), true, true);
  // The controller may notify for other reasons too, so the button is touched only when the busy
  // state differs from the one shown.
  _listening = _controller.addListener([this] {
    if (_shownBusy != busy()) _showBusy();
  });
  show_all();
}

bool BookingSheet::busy() const { return _controller.busy(BookingCommand::book); }

void BookingSheet::book() {
  // The note is read at the press, so a second try after a failure sends the text as it then
  // stands.
  _controller.book(_service, _slot, bookingNote(_note ? _note->text() : std::string(), _noteEnabled));
}

void BookingSheet::_showBusy() {
  _shownBusy = busy();
  // A GTK button holds a single child, so the old content has to go before the spinner or label is
  // added.
  if (auto* child = _button.get_child()) _button.remove(), delete child;
  if (_shownBusy) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    _button.add(*spinner);
  } else {
    _button.add(*Gtk::manage(new Gtk::Label(intl::intl("Jetzt verbindlich buchen"))));
  }
  // New GTK 3 widgets start hidden; without this the button would look empty after each swap.
  _button.show_all();
}

}  // namespace homepage::drivingschool_tab
