/*
 * Builds a topic's card: the designation and a control form the label of an expander, and the
 * recorded values lie below it. One builder makes the controls for both places; with a callback
 * they can be changed, without one they only show a value. A change leaves through that callback
 * and does not alter the topic. sendTrainingCardValue sends a value and then updates the shared
 * topic, but a card reads its topic only while it is built, so new values need a new card.
 */
#include "screens/teacher/training_card.h"

#include <glibmm/datetime.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>

#include "intl/intl_localizations.h"
#include "models/models/office_staff.h"
#include "models/schemas/staff.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api_base/api_provider_base.h"
#include "screens/teacher/training_card_rules.h"
#include "ui/format/formats.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/simple_card.h"
#include "utils/network/dialogs.h"
#include "widgets/tavik/material_icons.h"

namespace teacher {

namespace {

Gtk::Button* iconButton(const std::string& icon, const std::string& name, std::function<void()> onClick) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->add(*tavik::iconImage(icon, 20));
  toolkit::setAccessibleName(*button, name);
  button->set_tooltip_text(name);
  button->signal_clicked().connect(std::move(onClick));
  return button;
}

// Formats a UTC instant in UTC and any other in local time. The micros are cut to whole seconds
// first: 86'400'000'000 gives 86'400 s, which in UTC falls on 2 January 1970.
std::string heldDate(const records::Instant& at) {
  const auto seconds = at.micros / 1'000'000;
  auto date = at.isUtc ? Glib::DateTime::create_now_utc(seconds) : Glib::DateTime::create_now_local(seconds);
  return ui::kGermanDateFormat.format(date);
}

}  // namespace

// A type outside the four handled here yields a plain label, so the result is never null. The
// widgets are managed and belong to the container they are packed into.
Gtk::Widget* buildCurrentValueWidget(const std::string& type, std::int64_t value, TrainingValueChange onChanged) {
  if (type == "slider") {
    auto* scale = Gtk::manage(new Gtk::Scale(Gtk::ORIENTATION_HORIZONTAL));
    // The range must come before the value, because GTK clamps a value to the range in force.
    scale->set_range(0, 100);
    scale->set_value(static_cast<double>(value));
    scale->set_draw_value(false);
    scale->set_hexpand(true);
    if (onChanged) {
      scale->set_size_request(200, -1);
      // Sent once the pointer or the key lets go, not for every step of a drag, and only when
      // the value moved.
      auto last = std::make_shared<std::int64_t>(value);
      // Both release handlers copy this closure but share `last`, so an amount sent after a drag
      // is not sent again by the next key release. Returning false lets the event travel on.
      const auto released = [scale, onChanged, last] {
        if (auto amount = sliderChange(*last, scale->get_value())) onChanged(*amount);
        return false;
      };
      // The false argument connects ahead of the scale's own handler, which could otherwise end
      // the event first.
      scale->signal_button_release_event().connect([released](GdkEventButton*) { return released(); }, false);
      scale->signal_key_release_event().connect([released](GdkEventKey*) { return released(); }, false);
    } else {
      scale->set_size_request(150, -1);
      scale->set_hexpand(false);
      scale->set_sensitive(false);
    }
    return scale;
  }
  if (type == "rating_bar")
    return Gtk::manage(
        new ui::StarRating(24, static_cast<int>(value),
                           onChanged ? std::function<void(int)>([onChanged](int n) { onChanged(n); }) : nullptr));
  if (type == "counter") {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    auto* label = Gtk::manage(new Gtk::Label(std::to_string(value)));
    // Both buttons count from the value the row was built with: a row built with 3 sends 2 or 4 at
    // each click until a new row replaces it. Without a callback the buttons are left out, so an
    // empty function is not called.
    const auto step = [onChanged, value](int by) { onChanged(counterAmount(value, by)); };
    if (onChanged)
      row->pack_start(*iconButton("list-remove-symbolic", intl::intl("Weniger"), [step] { step(-1); }), false, false);
    row->pack_start(*label, false, false);
    if (onChanged) row->pack_start(*iconButton("add", intl::intl("Mehr"), [step] { step(+1); }), false, false);
    return row;
  }
  if (type == "check") {
    auto* box = Gtk::manage(new Gtk::CheckButton());
    // Set before the handler is connected, so building the box sends nothing. An amount of 5 shows
    // as ticked too, while a toggle sends 1 or 0.
    box->set_active(value > 0);
    if (onChanged) box->signal_toggled().connect([box, onChanged] { onChanged(box->get_active() ? 1 : 0); });
    else box->set_sensitive(false);
    return box;
  }
  return Gtk::manage(new Gtk::Label("Unknown input type"));
}

// The body reads `_topic`, as the parameter has been moved from by then. A topic without a card
// gets an empty designation and the label for unknown types.
TrainingCard::TrainingCard(std::shared_ptr<schemas::EducationPathStepTrainingCardTopic> topic, TrainingValueChange onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _topic(std::move(topic)) {
  const auto& card = _topic->edges.trainingCardTopic;
  const std::string designation = card ? card->designation : std::string();
  auto* header = Gtk::manage(
      new Gtk::Box(controlBesideDesignation(designation) ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL, 8));
  auto* title = Gtk::manage(new Gtk::Label(designation));
  title->set_halign(Gtk::ALIGN_START);
  title->set_line_wrap(true);
  title->get_style_context()->add_class("tavik-title-small");
  header->pack_start(*title, header->get_orientation() == Gtk::ORIENTATION_HORIZONTAL, true);
  auto* control = buildCurrentValueWidget(trainingCardType(*_topic), currentTrainingValue(*_topic), std::move(onChanged));
  control->set_halign(header->get_orientation() == Gtk::ORIENTATION_HORIZONTAL ? Gtk::ALIGN_END : Gtk::ALIGN_FILL);
  // The tick box and the slider have no text of their own; for other kinds of control both casts
  // give null and nothing is named.
  if (auto* labelled = dynamic_cast<Gtk::CheckButton*>(control)) toolkit::setAccessibleName(*labelled, designation);
  if (auto* labelled = dynamic_cast<Gtk::Scale*>(control)) toolkit::setAccessibleName(*labelled, designation);
  header->pack_start(*control, false, false);

  auto* expander = Gtk::manage(new Gtk::Expander());
  expander->set_label_widget(*header);
  expander->property_label_fill() = true;  // the control spreads to the card's far end
  header->set_hexpand(true);
  expander->set_expanded(false);
  // Its label is the row of the designation and the control: heard by the designation.
  toolkit::setAccessibleName(*expander, designation);
  const bool hasValues = card && card->edges.trainingCardTopicStudents && !card->edges.trainingCardTopicStudents->empty();
  Gtk::Widget* body = hasValues ? buildHistoryList() : Gtk::manage(new Gtk::Label(intl::intl("Keine Einträge bisher")));
  body->set_margin_top(8);
  // Shown only while open: a closed expander keeps its child mapped in a 1×1 box, where the
  // history's texts and values would still be read and reached.
  body->show_all();
  // Only the body itself is hidden, its children stay shown, so one set_visible call reveals them
  // all. The no-show-all flag keeps a later show_all on the page from revealing it under a closed
  // expander.
  body->hide();
  body->set_no_show_all(true);
  expander->property_expanded().signal_changed().connect([expander, body] { body->set_visible(expander->get_expanded()); });
  expander->add(*body);
  ui::SimpleCardOptions options;
  options.contentInset = ui::EdgeInsets{16, 12, 16, 12};
  pack_start(*Gtk::manage(new ui::SimpleCard(std::nullopt, {expander}, options)), false, false);
}

// Needs a card with a list of values, which the constructor checks first. Rows follow the list's
// order, and the empty callback makes their controls read-only.
Gtk::Widget* TrainingCard::buildHistoryList() {
  auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
  const auto& card = _topic->edges.trainingCardTopic;
  const std::string type = trainingCardType(*_topic);
  for (const auto& entry : *card->edges.trainingCardTopicStudents) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    const auto& employee = entry->edges.employee;
    auto* who = Gtk::manage(
        new Gtk::Label(employee ? employee->firstname + " " + employee->surname : intl::intl("Unbekannte Person")));
    who->set_halign(Gtk::ALIGN_START);
    texts->pack_start(*who, false, false);
    if (entry->createdAt) {
      auto* when = Gtk::manage(new Gtk::Label(heldDate(*entry->createdAt)));
      when->set_halign(Gtk::ALIGN_START);
      when->get_style_context()->add_class("dim-label");
      texts->pack_start(*when, false, false);
    }
    row->pack_start(*texts, true, true);
    auto* value = buildCurrentValueWidget(type, entry->amount, {});
    if (dynamic_cast<Gtk::Scale*>(value) || dynamic_cast<Gtk::CheckButton*>(value))
      toolkit::setAccessibleName(*value, card->designation);
    row->pack_end(*value, false, false);
    list->pack_start(*row, false, false);
  }
  return list;
}

// The IDs, the topic and the callback are held by value, so they last across the await even if the
// page closes; `api` is a reference and must outlive the call.
async::Task<void> sendTrainingCardValue(api_base::ApiProviderBase& api, std::string studentID, std::string drivingLessonID,
                                        std::shared_ptr<schemas::EducationPathStepTrainingCardTopic> topic,
                                        std::int64_t value, std::function<void()> applied) {
  auto body = std::make_shared<models::EmployeeStudentTrainingCardPost>();
  body->amount = value;
  auto [answer, failure] = co_await async::tryAwait(
      api.putEmployeeStudentTrainingCard(studentID, drivingLessonID, topic->trainingCardTopicID, body));
  if (failure) {
    network::DialogExtension::handle(failure);
    co_return;
  }
  // The topic changes before `applied` runs, so a card rebuilt there reads the updated values.
  applyTrainingCardAnswer(*topic, answer);
  if (applied) applied();
}

}  // namespace teacher
