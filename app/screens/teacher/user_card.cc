/*
 * Builds the person cards and headings out of GTK widgets, each styled by a small sheet of its
 * own. A student card only turns the record into a name, picture and subtitle and leaves the
 * layout to the general card. The lesson heading lays a title over a dark band and recomputes the
 * title's colour whenever the style changes, so that it stays readable in the current theme.
 */
#include "screens/teacher/user_card.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>

#include <memory>

#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "models/schemas/communication.h"
#include "platform/toolkit/hero.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/simple_card.h"

namespace teacher {

namespace {

// Uses GLib's Unicode mapping, so "Schüler" becomes "SCHÜLER". GLib allocates the result, which
// has to be freed here after copying.
std::string upper(const std::string& text) {
  gchar* up = g_utf8_strup(text.c_str(), -1);
  std::string out = up ? up : "";
  g_free(up);
  return out;
}

// Text of nothing but blanks returns early, since substr would throw for a start of npos. For " ab
// " the first kept index is 1 and the last is 2, so 2 characters remain.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\n\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
}

// Expects text that is already translated: the capitals are made after the lookup, whose key is in
// mixed case.
Gtk::Label* heading(const std::string& text) {
  auto* label = Gtk::manage(new Gtk::Label(upper(text)));
  label->set_halign(Gtk::ALIGN_START);
  label->set_margin_start(16);
  label->set_margin_top(16);
  styleWidget(*label, "label { font-weight: 600; }");
  return label;
}

}  // namespace

std::string studentName(const schemas::Student& student) { return student.firstname + " " + student.surname; }

std::string studentSubtitle(const schemas::Student& student) {
  std::string out;
  if (student.birthday) {
    auto date = Glib::DateTime::create_now_local(student.birthday->micros / 1'000'000);
    out = date.format("%d.%m.%Y");
  }
  // The separator depends on whether a birthday was written before, so a phone number alone has no
  // leading comma.
  if (!student.contactPhone.empty()) out += (out.empty() ? "" : ", ") + student.contactPhone;
  return out;
}

UserCard::UserCard(std::string name, std::optional<std::string> pictureUrl, std::string subtitle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  auto* avatar = Gtk::manage(new ui::AvatarCircle(name, pictureUrl.value_or(""), "", 1.5));
  row->pack_start(*Gtk::manage(new toolkit::Hero("avatar", avatar)), false, false);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  column->set_valign(Gtk::ALIGN_CENTER);
  auto* title = Gtk::manage(new Gtk::Label(name));
  title->set_halign(Gtk::ALIGN_START);
  styleWidget(*title, "label { font-size: 24px; font-weight: 400; letter-spacing: -0.5px; }");
  column->pack_start(*title, false, false);
  // A subtitle of blanks adds no label, which leaves the name vertically centred beside the
  // avatar.
  if (!trimmed(subtitle).empty()) {
    auto* below = Gtk::manage(new Gtk::Label(subtitle));
    below->set_halign(Gtk::ALIGN_START);
    column->pack_start(*below, false, false);
  }
  row->pack_start(*column, true, true);
  ui::SimpleCardOptions options;
  options.contentInset = ui::EdgeInsets::all(16);
  options.cornerRadius = 8;
  pack_start(*Gtk::manage(new ui::SimpleCard(std::nullopt, {row}, options)), true, true);
  show_all();
}

StudentCard::StudentCard(const schemas::Student& student)
    : UserCard(studentName(student),
               student.edges.profilePicture ? std::optional<std::string>(student.edges.profilePicture->filePath)
                                            : std::nullopt,
               studentSubtitle(student)) {}

DesktopLessonHeading::DesktopLessonHeading(std::string title) {
  auto* layer = Gtk::manage(new Gtk::EventBox());
  styleWidget(*layer, "* { background-color: rgba(0,0,0,0.8); }");
  add(*layer);
  auto* label = Gtk::manage(new Gtk::Label(title));
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_line_wrap(true);
  label->set_halign(Gtk::ALIGN_CENTER);
  label->set_valign(Gtk::ALIGN_CENTER);
  styleWidget(*label, "label { font-size: 70px; font-weight: bold; }");
  // The primary colour where it reads on the band at 4.5:1, else a tint of it that does: a
  // dark brand primary on the near-black band fell to 1.9:1.
  auto ink = Gtk::CssProvider::create();
  // One step above the priority styleWidget uses, so this colour wins over the label's other
  // sheets.
  label->get_style_context()->add_provider(ink, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  auto shown = std::make_shared<std::string>();
  // The closure is copied into the signal and also called once below; the shared string lets both
  // copies know which sheet was loaded last.
  auto apply = [this, ink, shown] {
    const std::string css = "label { color: " + headingTitleColor(*this).toCss() + "; }";
    // Loading a sheet changes the style and can raise the signal again. The text is stored before
    // the load, so that nested call finds it equal and returns instead of looping.
    if (css == *shown) return;
    *shown = css;
    ink->load_from_data(css);
  };
  signal_style_updated().connect(apply);
  apply();
  add_overlay(*label);
  show_all();
}

// Works out the band as it appears, the theme's surface taken 80 % of the way to black: a white
// surface gives 51 per channel. The 0.8 has to match the alpha of the heading's layer. Colours the
// theme does not define fall back to fixed ones.
toolkit::Color headingTitleColor(Gtk::Widget& themed) {
  auto lookup = [&themed](const char* name, toolkit::Color fallback) {
    Gdk::RGBA rgba;
    if (!themed.get_style_context()->lookup_color(name, rgba)) return fallback;
    // Adding 0.5 rounds to the nearest step: a channel of 0.5 gives 127.5 + 0.5 = 128.
    return toolkit::Color::fromArgb(255, int(rgba.get_red() * 255 + 0.5), int(rgba.get_green() * 255 + 0.5),
                                    int(rgba.get_blue() * 255 + 0.5));
  };
  const toolkit::Color primary = lookup("tk_primary", toolkit::Color(0xFF6750A4));
  const toolkit::Color band = toolkit::lerpColor(lookup("tk_surface", toolkit::Color(0xFFFFFFFF)),
                                                 toolkit::Color(0xFF000000), 0.8);
  return frame::readableTint(primary, band);
}

Gtk::Label* makeContactEmployeeHeading() { return heading(intl::intl("Lehrer")); }
Gtk::Label* makeContactStudentHeading() { return heading(intl::intl("Schüler")); }

// The provider goes to this widget's own context, so even a "*" selector does not reach its
// children. Each call adds another provider and leaves earlier ones in place.
void styleWidget(Gtk::Widget& widget, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(css);
  } catch (const Glib::Error&) {
    // Without the theme's colour names (tests with no theme) the widget keeps GTK's look.
  }
  widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace teacher
