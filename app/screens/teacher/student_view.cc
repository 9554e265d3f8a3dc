/*
 * Builds the page about one student: picture and name on top, contact rows below, then the
 * calendar, logbooks and educations. StudentView takes the name and picture from the lesson's
 * participant and the contact data from the separate details record, which it also hands to
 * StudentDetailsPanel. The panel creates one EducationOverview for each purchase. After
 * construction two things change: scrolling swaps the large name for the title in the app bar, and
 * a newly picked picture is uploaded, assigned to the student and drawn by rebuilding the avatar.
 */
#include "screens/teacher/student_view.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <glibmm/markup.h>
#include <gtkmm/overlay.h>

#include "intl/intl_localizations.h"
#include "models/models/office_staff.h"
#include "models/schemas/commerce.h"
#include "models/schemas/commerce_accounting.h"
#include "models/schemas/communication.h"
#include "models/schemas/learning.h"
#include "models/records/localize.h"
#include "models/schemas/learning_logbook.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/hero.h"
#include "provider/api/api_provider.h"
#include "screens/teacher/appointment_details.h"
#include "screens/teacher/student_view_rules.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/optimal_width.h"
#include "ui/widgets/simple_card.h"
#include "ui/widgets/simple_collapsed_card.h"
#include "utils/network/dialogs.h"
#include "widgets/calendar/tavik_calendar_data_source.h"
#include "widgets/calendar/tavik_simple_day_calendar.h"
#include "widgets/tavik/dialogs.h"
#include "screens/teacher/user_card.h"
#include "widgets/tavik/image_picker_dialog.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_snack_bar.h"

namespace teacher {

namespace {

constexpr const char* kDoneColor = "@tavik_done";

// An icon in its container, a gap of 8 and one line of text; underlined and tappable with an
// action.
Gtk::Widget* buildIconRow(const std::string& icon, const std::string& text, std::function<void()> onTap = {}) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* image = tavik::iconImage(icon, 16);
  auto* holder = Gtk::manage(new Gtk::Box());
  holder->get_style_context()->add_class("tavik-icon-container");
  holder->pack_start(*image, false, false);
  row->pack_start(*holder, false, false);
  auto* label = Gtk::manage(new Gtk::Label());
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_halign(Gtk::ALIGN_START);
  if (onTap) {
    // Markup is needed for the underline, so the text is escaped; a bare "&" or "<" in a record
    // would otherwise make the markup invalid.
    label->set_markup("<u>" + Glib::Markup::escape_text(text) + "</u>");
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_relief(Gtk::RELIEF_NONE);
    row->pack_start(*label, true, true);
    button->add(*row);
    button->signal_clicked().connect(std::move(onTap));
    // The button holds a box instead of a label of its own, so its name for assistive technology
    // is set explicitly.
    toolkit::setAccessibleName(*button, text);
    return button;
  }
  label->set_text(text);
  row->pack_start(*label, true, true);
  return row;
}

// Puts two widgets in one row of equal halves. Being homogeneous, the row does not let a long text
// on one side take width from the other.
Gtk::Widget* sideBySide(Gtk::Widget* a, Gtk::Widget* b) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  row->set_homogeneous(true);
  row->pack_start(*a, true, true);
  row->pack_start(*b, true, true);
  return row;
}

// Builds a two-line row with a chevron inside a flat button. The colour is pasted into a CSS rule,
// so it may be a named colour such as kDoneColor; without one the title keeps the theme's colour.
// An empty onTap leaves the button unconnected.
Gtk::Widget* tile(const std::string& title, const std::string& subtitle, std::optional<std::string> titleColor,
                  std::function<void()> onTap) {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* head = Gtk::manage(new Gtk::Label(title));
  head->set_halign(Gtk::ALIGN_START);
  if (titleColor) styleWidget(*head, "label { color: " + *titleColor + "; }");
  texts->pack_start(*head, false, false);
  auto* sub = Gtk::manage(new Gtk::Label(subtitle));
  sub->set_halign(Gtk::ALIGN_START);
  sub->get_style_context()->add_class("dim-label");
  texts->pack_start(*sub, false, false);
  box->pack_start(*texts, true, true);
  box->pack_end(*tavik::iconImage("chevron_right", 16), false, false);
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->add(*box);
  if (onTap) button->signal_clicked().connect(std::move(onTap));
  return button;
}

// Gives the id of the provider's current language, or "de" while the provider has none.
std::string languageID(provider::ApiProvider& provider) {
  auto language = provider.language();
  return language ? language->id : "de";
}

// Draws a step in one of three states. A done step is coloured and carries a tick, a step whose
// required steps are fulfilled is coloured and wrapped in a button, and any other step stays a
// plain row. The whole list is passed along because the required steps are looked up in it.
Gtk::Widget* stepLine(const records::List<schemas::EducationPathStep>& steps, const schemas::EducationPathStep& step) {
  const std::string title = step.designation.value_or(step.extendedDesignation);
  const std::string subtitle = stepToValidate(step);
  const bool done = checked(step);
  // Done wins over reachable, so a finished step never becomes a button.
  const bool reachable = !done && hasAllRequiredSteps(steps, step);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->set_margin_top(4);
  row->set_margin_bottom(4);
  auto* icon = tavik::iconImage(educationPathStepIcon(step), 24);
  row->pack_start(*icon, false, false);
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* head = Gtk::manage(new Gtk::Label(title));
  head->set_halign(Gtk::ALIGN_START);
  head->set_line_wrap(true);
  texts->pack_start(*head, false, false);
  if (!subtitle.empty()) {
    auto* sub = Gtk::manage(new Gtk::Label(subtitle));
    sub->set_halign(Gtk::ALIGN_START);
    texts->pack_start(*sub, false, false);
  }
  row->pack_start(*texts, true, true);
  // An empty colour stands for a step that is neither done nor reachable, and the styling below is
  // then skipped.
  const std::string color = done ? kDoneColor : reachable ? "@tk_primary" : "";
  if (!color.empty()) {
    for (Gtk::Widget* w : std::vector<Gtk::Widget*>{icon, texts}) styleWidget(*w, "* { color: " + color + "; }");
  }
  if (done) {
    auto* tick = Gtk::manage(new Gtk::CheckButton());
    tick->set_active(true);
    // The tick only displays the state; being insensitive, it cannot be switched off by a tap.
    tick->set_sensitive(false);
    toolkit::setAccessibleName(*tick, title);
    row->pack_end(*tick, false, false);
    return row;
  }
  if (reachable) {
    // Reacts to taps, as the design asks, without an action of its own.
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*row);
    return button;
  }
  return row;
}

}  // namespace

// Walks from the purchase through its offerings and their education paths to the definitions, and
// adds a heading with the steps for each definition. An edge that was not loaded skips its branch,
// so a purchase without offerings leaves the box empty.
EducationOverview::EducationOverview(const schemas::Purchase& purchase) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  if (!purchase.edges.purchaseOfferings) return;
  // Computed once, since the invoices belong to the purchase and not to a single path.
  const auto open = openInvoices(purchase);
  for (const auto& purchaseOffering : *purchase.edges.purchaseOfferings) {
    const auto& offering = purchaseOffering->edges.offering;
    if (!offering || !offering->edges.educationPaths) continue;
    for (const auto& path : *offering->edges.educationPaths) {
      if (!path->edges.educationPathDefinitions) continue;
      for (const auto& definition : *path->edges.educationPathDefinitions) {
        if (!open.empty()) {
          // The tiles are made anew for each card, because a widget can have only one parent.
          std::vector<Gtk::Widget*> tiles;
          for (const auto& invoice : open)
            tiles.push_back(tile(invoice->invoiceNumber.value_or(""), invoiceSubtitle(*invoice), {}, {}));
          pack_start(*Gtk::manage(new ui::SimpleCard(intl::intl("Offene Rechnungen"), tiles)), false, false);
        }
        auto* name = Gtk::manage(new Gtk::Label(path->name));
        name->set_halign(Gtk::ALIGN_START);
        name->get_style_context()->add_class("tavik-title-medium");
        pack_start(*name, false, false);
        // The path's name has already been added, so a definition without steps still shows its
        // heading.
        if (!definition->edges.educationPathSteps) continue;
        const auto& steps = *definition->edges.educationPathSteps;
        for (const auto& step : steps) pack_start(*stepLine(steps, *step), false, false);
      }
    }
  }
}

// Stacks the calendar, the logbooks and the educations in one column of limited width. The
// calendar is always there; the other two cards appear only when the student's record carries
// their edge, even if its list is empty.
StudentDetailsPanel::StudentDetailsPanel(provider::ApiProvider& provider, const schemas::Student& student)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  // Turns an edge that was not loaded into an empty list of the same type, so the calendar source
  // can be built in either case.
  auto listOf = [](const auto& optional) { return optional ? *optional : std::decay_t<decltype(*optional)>{}; };
  auto source = std::make_shared<calendar::StudentCalendarDataSource>(listOf(student.edges.courseLessons),
                                                                      listOf(student.edges.drivingLessons),
                                                                      listOf(student.edges.examLists));
  auto* calendarView = Gtk::manage(
      new calendar::TavikSimpleDayCalendar(provider, source, appointmentDetailsOpener(provider)));
  // Fixes the least height at 275 and leaves the width (-1) to the layout.
  calendarView->set_size_request(-1, 275);
  column->pack_start(*Gtk::manage(new ui::SimpleCollapsedCard(intl::intl("Kalender"), calendarView, true)), false, false);

  if (student.edges.logbookLists) {
    std::vector<Gtk::Widget*> tiles;
    const std::string language = languageID(provider);
    for (const auto& list : *student.edges.logbookLists) {
      std::string title;
      bool finished = false;
      if (const auto& type = list->edges.logbookListType) {
        std::optional<std::string> designation = records::localize(type->edges.designations, language);
        // The logbook type's own name stands in when there is no designation for the language.
        title = designation.value_or(type->type);
      }
      if (const auto suffix = inspectionTripSuffix(*list); !suffix.empty()) title += " " + suffix;
      // g_get_real_time counts microseconds since the Unix epoch, the unit this comparison relies
      // on. A trip dated tomorrow is set but not yet past, so its title keeps the normal colour.
      finished = list->finishedInspectionTrip && list->finishedInspectionTrip->micros < g_get_real_time();
      // The tap handler holds the plain column pointer as the dialog's parent; the tile sits
      // inside that column, so the column is there whenever the tile can be tapped.
      tiles.push_back(
          tile(title, logbookSubtitle(*list), finished ? std::optional<std::string>(kDoneColor) : std::nullopt, [column] {
            async::spawn(tavik::infoDialog(*column, intl::intl("Funktion wurde aus technischen Gründen deaktiviert")));
          }));
    }
    column->pack_start(*Gtk::manage(new ui::SimpleCard(intl::intl("Fahrtenbücher"), tiles)), false, false);
  }
  if (student.edges.purchases) {
    auto* educations = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    for (const auto& purchase : *student.edges.purchases)
      educations->pack_start(*Gtk::manage(new EducationOverview(*purchase)), false, false);
    column->pack_start(*Gtk::manage(
                           new ui::SimpleCollapsedCard(intl::intl("Ausbildungen"), educations, true, {16, 8, 16, 16})),
                       false, false);
  }
  pack_start(*ui::optimalWidthClamp(*column), false, false);
}

// Lays out the page from top to bottom. Both records must be non-null, as they are dereferenced
// unchecked, but the participant's student edge may be missing; the name is then blank and
// placeholders replace the phone number and mail address.
StudentView::StudentView(provider::ApiProvider& provider, std::shared_ptr<schemas::Student> details,
                         std::shared_ptr<schemas::DrivingLessonStudent> participant)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _details(std::move(details)),
      _participant(std::move(participant)) {
  get_style_context()->add_class("tavik-scaffold");
  // The path is set only if each link down to the file exists; otherwise it stays empty and
  // _buildAvatar passes an empty address.
  const auto& student = _participant->edges.student;
  if (student && student->edges.profilePicture && student->edges.profilePicture->edges.file)
    _shownPicturePath = student->edges.profilePicture->edges.file->cdnPath;
  const std::string name = student ? student->firstname + " " + student->surname : " ";

  tavik::SimpleAppBarOptions bar;
  _title = Gtk::manage(new Gtk::Label(name));
  // Hidden by opacity, so the title keeps its room in the app bar and nothing moves when
  // setScrolled reveals it.
  _title->set_opacity(0);
  bar.title = _title;
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  _scroller = Gtk::manage(new Gtk::ScrolledWindow());
  _scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  _scroller->get_vadjustment()->signal_value_changed().connect(
      [this] { setScrolled(_scroller->get_vadjustment()->get_value()); });
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_bottom(32);

  // A box of its own lets _buildAvatar replace the picture later without disturbing the rest of
  // the column. It has to exist before the call below.
  _avatarSlot = Gtk::manage(new Gtk::Box());
  _avatarSlot->set_halign(Gtk::ALIGN_CENTER);
  column->pack_start(*_avatarSlot, false, false);
  _buildAvatar();

  _name = Gtk::manage(new Gtk::Label(name));
  _name->set_justify(Gtk::JUSTIFY_CENTER);
  styleWidget(*_name, "label { font-size: 32px; font-weight: bold; }");
  column->pack_start(*_name, false, false);

  const schemas::Student& record = *_details;
  // Binds to the object held by _details, so nothing is copied.
  std::string modules;
  if (record.edges.ticket && record.edges.ticket->edges.examModels)
    for (const auto& model : *record.edges.ticket->edges.examModels) {
      auto text = _provider.localizeOld(model->edges.abbreviations ? &*model->edges.abbreviations : nullptr);
      // The separator goes before each text but the first: "A1" and "B" become "A1, B". A model
      // without a localized text is left out and adds no stray comma.
      if (text) modules += (modules.empty() ? "" : ", ") + *text;
    }
  column->pack_start(*sideBySide(buildIconRow("calendar_today", birthdayText(record)),
                                 buildIconRow("school", modules.empty() ? intl::intl("Keine Module") : modules)),
                     false, false);
  const std::string phone = student ? record.contactPhone : intl::intl("Keine Telefonnummer");
  const std::string mail = student ? record.contactMail : intl::intl("Keine Email");
  // The record's values go through the tap rule of server links; what it does not open (or a mail
  // address that cannot stand in a link) is copied instead.
  auto copy = [this](const std::string& text) {
    Gtk::Clipboard::get_for_display(get_display(), GDK_SELECTION_CLIPBOARD)->set_text(text);
    // The text is copied in any case; the message appears only while the page is on screen.
    if (get_mapped()) tavik::showTavikSnackbar(*this, intl::intl("Link kopiert"));
  };
  // Left empty, these make buildIconRow produce plain text instead of a button.
  std::function<void()> call, write;
  if (student) {
    // The link is copied into the action, because the optional it comes from ends with this
    // statement.
    if (auto link = studentPhoneLink(record.contactPhone)) call = [link = *link, copy] { openEmployeeAreaLink(link, copy); };
    if (auto link = studentMailLink(record.contactMail)) write = [link = *link, copy] { openEmployeeAreaLink(link, copy); };
    else if (!record.contactMail.empty()) write = [mail, copy] { copy(mail); };
  }
  column->pack_start(*sideBySide(buildIconRow("phone", phone, call), buildIconRow("mail", mail, write)), false, false);
  // Without an address the row is left out altogether. The search link is worked out now and kept
  // in the action, which no longer needs the local address.
  if (auto address = studentAddress(record))
    column->pack_start(*buildIconRow("place", *address,
                                     [link = addressSearchLink(*address)] { openEmployeeAreaLink(link); }),
                       false, false);
  column->pack_start(*Gtk::manage(new StudentDetailsPanel(_provider, record)), false, false);
  _scroller->add(*column);
  pack_start(*_scroller, true, true);
  show_all();
}

// Rebuilds the avatar and its camera button from _shownPicturePath. It runs once during
// construction and again after each successful picture change.
void StudentView::_buildAvatar() {
  // The loop runs over a copied list, so removing and deleting the children is possible while it
  // goes on.
  for (auto* child : _avatarSlot->get_children()) _avatarSlot->remove(*child), delete child;
  const auto& student = _participant->edges.student;
  const std::string name = student ? student->firstname + " " + student->surname : "";
  const std::string url = _shownPicturePath ? contentServerUrl(*_shownPicturePath) : std::string();
  auto* avatar = Gtk::manage(new ui::AvatarCircle(name, url, employeeAreaSettings().contentServerAddress, 2.67));
  auto* overlay = Gtk::manage(new Gtk::Overlay());
  overlay->add(*Gtk::manage(new toolkit::Hero("avatar", avatar)));
  auto* change = Gtk::manage(new Gtk::Button());
  change->set_size_request(40, 40);
  change->set_halign(Gtk::ALIGN_END);
  change->set_valign(Gtk::ALIGN_END);
  change->add(*tavik::iconImage("camera-photo-symbolic", 20, toolkit::Color(0xFFFFFFFF)));
  // A radius of 20 on a square of 40 makes the button a circle; the padding is dropped so that the
  // icon does not widen it.
  styleWidget(*change,
              "button { background: @tk_primary; border-radius: 20px; min-width: 40px; min-height: 40px; padding: 0; }");
  toolkit::setAccessibleName(*change, intl::intl("Profilbild ändern"));
  change->signal_clicked().connect([this] {
    // The picker answers later, perhaps after the page has closed, so the guard is tested before
    // the view is used.
    tavik::showImagePickerDialog(*this, [this, alive = _liveness.guard()](const std::string& file) {
      if (alive) async::spawn(changePicture(file));
    });
  });
  overlay->add_overlay(*change);
  _avatarSlot->pack_start(*overlay, false, false);
  _avatarSlot->show_all();
}

namespace {

// The picture uploaded, then made the student's.
async::Task<std::shared_ptr<schemas::File>> uploadProfilePicture(provider::ApiProvider& provider, std::string studentID,
                                                                 std::string file) {
  auto uploaded = co_await provider.uploadImage(file);
  auto patch = std::make_shared<models::EmployeeStudentPicturePatch>();
  patch->image = uploaded ? uploaded->edges.image : nullptr;
  // Runs after the upload because it needs the new picture. If either call throws, nothing is
  // returned and changePicture receives the failure.
  co_await provider.patchEmployeeStudentProfilePicture(studentID, patch);
  co_return uploaded;
}

}  // namespace

// Uploads the chosen file, then updates the record and the avatar. The picture on display changes
// only after the server has accepted both steps, so a failure leaves the old one in place.
async::Task<void> StudentView::changePicture(std::string file) {
  auto alive = _liveness.guard();
  // The student's id is passed by value, so the running upload does not need the view; the
  // provider is passed by reference and must outlast it.
  auto [uploaded,
        failure] = co_await async::tryAwait(uploadProfilePicture(_provider, _participant->studentID, std::move(file)));
  // Handled before the liveness test, so a failure is reported even if the page has been closed
  // meanwhile.
  if (failure) {
    network::DialogExtension::handle(failure);
    co_return;
  }
  // From here on members are used, which requires the view to be alive.
  if (!alive || !uploaded) co_return;
  const auto& student = _participant->edges.student;
  // The participant's record is updated in place when it already has a picture file, so others
  // sharing that record read the new path. A student without one gets the picture through
  // _shownPicturePath alone.
  if (student && student->edges.profilePicture && student->edges.profilePicture->edges.file)
    student->edges.profilePicture->edges.file->cdnPath = uploaded->cdnPath;
  _shownPicturePath = uploaded->cdnPath;
  _buildAvatar();
}

// Shows the name in one place at a time: in the page up to an offset of 180, in the app bar beyond
// it. At exactly 180 the large name is still visible.
void StudentView::setScrolled(double offset) {
  const bool shown = offset > 180;
  // Scrolling reports many positions, but the labels need work only when the limit is crossed.
  if (shown == _titleShown) return;
  _titleShown = shown;
  _title->set_opacity(shown ? 1 : 0);
  // Opacity keeps the large name's height in the column; hiding the label would shift the content
  // under the reader and change the scroll range.
  _name->set_opacity(shown ? 0 : 1);
}

}  // namespace teacher
