/*
 * Draws the contact page of the driving school or, in maker mode, of the maker. The constructor
 * gives _build to _view as its builder and has it watch the provider and the theme preference. A
 * build takes the current student's school, lets drivingSchoolInfoValues decide what there is to
 * show, and stacks a section for what is present, from logo and opening hours down to the other
 * locations. Clicks leave through openExternalLink, the mail tile through openPreparedMail. The
 * handlers outlive the build, so they capture copies of the values they need.
 */
#include "screens/homepage/settings_tab/driving_school_info_screen.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <cstdio>

#include "frame/data_provider.h"
#include "frame/appearance.h"
#include "intl/intl_localizations.h"
#include "platform/html/server_html.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/settings_tab/contact_mail.h"
#include "screens/homepage/settings_tab/driving_school_info.h"
#include "widgets/tavik/mail_actions.h"
#include "ui/widgets/optimal_width.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/simple_network_image.h"
#include "utils/network/map_tiles.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"

namespace homepage::settings_tab {

using tavik::openExternalLink;
using tavik::openPreparedMail;

namespace {

std::string markupColor(toolkit::Color color) {
  // Room for "#RRGGBB" and the closing zero: seven characters plus one. Alpha is left out.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color.red(), color.green(), color.blue());
  return text;
}

Gtk::Label* coloredLabel(const std::string& text, toolkit::Color color, const std::string& extra = {}) {
  auto* label = Gtk::manage(new Gtk::Label());
  // The text is escaped, so a name like "Müller & Co" does not break the markup. The extra
  // attributes go in as written: they must be valid Pango attributes and start with a blank, as
  // they follow the closing quote of the colour.
  label->set_markup("<span foreground=\"" + markupColor(color) + "\"" + extra + ">" + Glib::Markup::escape_text(text) +
                    "</span>");
  label->set_xalign(0);
  return label;
}

Gtk::Widget* sectionTitle(const std::string& text, toolkit::Color brand) {
  auto* label = coloredLabel(text, brand, " weight=\"bold\" size=\"large\"");
  label->set_margin_top(16);
  label->set_margin_start(16);
  return label;
}

// A list tile: leading icon in the brand colour, title, the value as subtitle.
Gtk::Button* tile(const std::string& icon, const std::string& title, const std::string& subtitle, toolkit::Color brand,
                  toolkit::Color text, toolkit::Color muted) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  row->set_margin_start(8);
  row->pack_start(*tavik::iconImage(icon, 24, brand), false, false);
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  // The theme's text colour, not the button's: a flat button's label is dimmed in dark themes.
  auto* name = coloredLabel(title, text);
  texts->pack_start(*name, false, false);
  // Without a value the tile keeps just its title line, and its accessible name is the title
  // alone.
  if (!subtitle.empty()) {
    auto* value = coloredLabel(subtitle, muted);
    // Lets a long address shrink with an ellipsis. The page does not scroll sideways, so an
    // unshortened line would widen the whole page.
    value->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*value, false, false);
  }
  row->pack_start(*texts, true, true);
  button->add(*row);
  // Title and value become one spoken name, for example "Anrufen +43 316 000000".
  toolkit::setAccessible(*button, subtitle.empty() ? title : title + " " + subtitle, ATK_ROLE_PUSH_BUTTON);
  return button;
}

ui::ClickableDynamicMap::Settings mapSettings(const ContactSettings& settings) {
  // The open callback is not set here, because it needs the page; _build adds it before creating
  // the map.
  ui::ClickableDynamicMap::Settings map;
  map.tiles = network::mapTileSource();
  map.searchBase = settings.mapSearchAddress;
  return map;
}

}  // namespace

DrivingSchoolInfoScreen::DrivingSchoolInfoScreen(provider::ApiProvider& provider, bool makerMode)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _makerMode(makerMode),
      _view([this] { return _build(); }) {
  get_style_context()->add_class("tavik-scaffold");
  pack_start(_view, true, true);
  _view.watch(_provider);
  // The colours are worked out in _build and written into the labels' markup, so a change of theme
  // needs a new build to reach them.
  _view.watch(frame::themePreferenceProvider());
  show_all();
}

Gtk::Widget* DrivingSchoolInfoScreen::_build() {
  const auto& settings = contactSettings();
  // Both pointers may be null. A null school is passed on, and drivingSchoolInfoValues answers it
  // with a nearly empty set of values.
  const auto* school = _provider.student && _provider.student->drivingSchool ? _provider.student->drivingSchool.get()
                                                                             : nullptr;
  const DrivingSchoolInfoValues v = drivingSchoolInfoValues(school, _makerMode, settings);
  const auto theme = home::themeAround(*this);
  // The school's colour, lightened on a dark page (or deepened on a light one) until its
  // headings and links read.
  const toolkit::Color brand = frame::readableTint(v.brandColor ? *v.brandColor : frame::lightTheme(_provider).primaryColor,
                                                   theme.scaffoldBackground);
  const toolkit::Color muted = theme.scheme.onSurfaceVariant;
  const toolkit::Color onSurface = theme.scheme.onSurface;
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));

  // Shared by the title, the logo and the website tile. It holds its own copy of the address
  // because v ends with this build, and it does nothing when there is no website, so title and
  // logo can be connected without a check.
  auto openSite = [this, website = v.website] {
    if (website && !website->empty()) openExternalLink(*this, *website);
  };
  tavik::SimpleAppBarOptions bar;
  auto* titleButton = Gtk::manage(new Gtk::Button());
  titleButton->set_relief(Gtk::RELIEF_NONE);
  titleButton->add(*coloredLabel(v.title, brand, " weight=\"bold\""));
  // Announced as the page's heading although it is a button.
  toolkit::setAccessible(*titleButton, v.title, ATK_ROLE_HEADING);
  titleButton->signal_clicked().connect(openSite);
  bar.title = titleButton;
  page->pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // Vertical scrolling only: the content has to fit the width it is given.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  column->set_margin_bottom(24);
  scroller->add(*ui::optimalWidthClamp(*column));
  page->pack_start(*scroller, true, true);

  if (v.logo) {
    auto* logoButton = Gtk::manage(new Gtk::Button());
    logoButton->set_relief(Gtk::RELIEF_NONE);
    ui::SimpleNetworkImageOptions options;
    options.height = 120;
    options.fit = ui::ImageFit::contain;
    logoButton->add(*Gtk::manage(new ui::SimpleNetworkImage(*v.logo, options)));
    // The button holds nothing but a picture, so its purpose has to be given as a name for screen
    // readers.
    toolkit::setAccessible(*logoButton, intl::intl("Website der Fahrschule öffnen"), ATK_ROLE_PUSH_BUTTON);
    logoButton->signal_clicked().connect(openSite);
    logoButton->set_margin_top(16);
    column->pack_start(*logoButton, false, false);
  }

  // Filled from the maker's table; a school's own times arrive as HTML and are drawn further down.
  if (!v.openingHours.empty()) {
    // Worked out once per build, so the badge shows the state at the moment the page was built.
    const bool open = isCurrentlyOpen(v.openingHours);
    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    head->set_margin_top(16);
    head->set_margin_start(16);
    head->pack_start(*coloredLabel(intl::intl("Öffnungszeiten - "), brand, " weight=\"bold\""), false, false);
    head->pack_start(*coloredLabel(open ? intl::intl("geöffnet") : intl::intl("geschlossen"),
                                   toolkit::Color(open ? 0xFF388E3C : 0xFFD32F2F), " weight=\"bold\""),
                     false, false);
    column->pack_start(*head, false, false);
    for (const auto& [label, value] : v.openingHours) {
      auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
      row->set_margin_start(16);
      row->set_margin_end(16);
      // Plain labels without markup, so the table's texts need no escaping.
      row->pack_start(*Gtk::manage(new Gtk::Label(label)), false, false);
      row->pack_end(*Gtk::manage(new Gtk::Label(value)), false, false);
      column->pack_start(*row, false, false);
    }
    column->pack_start(*Gtk::manage(new Gtk::Separator()), false, false, 8);
  }

  // Same rule as the helper in driving_school_info.cc, which lies in an unnamed namespace and
  // cannot be reached from here.
  auto present = [](const std::optional<std::string>& text) { return text && !text->empty(); };
  if (present(v.phone)) {
    auto* call = tile("phone", intl::intl("Anrufen"), *v.phone, brand, onSurface, muted);
    // The phone number is copied into the handler, as v is gone by the time of a click.
    call->signal_clicked().connect([this, phone = *v.phone] { openExternalLink(*this, "tel:" + phone); });
    column->pack_start(*call, false, false);
  }
  if (present(v.whatsApp)) {
    auto* chat = tile("whatsapp", intl::intl("Anschreiben"), *v.whatsApp, brand, onSurface, muted);
    // The link is finished during the build; the handler carries only the result and does not
    // touch the settings.
    chat->signal_clicked().connect(
        [this, link = whatsAppLink(settings.whatsAppAddress, *v.whatsApp)] { openExternalLink(*this, link); });
    column->pack_start(*chat, false, false);
  }
  if (present(v.mail)) {
    auto* mail = tile("mail", intl::intl("E-Mail senden"), *v.mail, brand, onSurface, muted);
    // Address and subject are fixed at build time, but the body is put together on the click, from
    // the student the provider holds at that moment.
    mail->signal_clicked().connect([this, address = *v.mail, subject = v.mailSubject] {
      // No recipient means the school: contactMailBodyText then greets the driving school instead
      // of the maker.
      const auto recipient = _makerMode ? std::optional<MailContact>(MailContact::drennel) : std::nullopt;
      // May be null; the body then leaves out the block with name, ticket and modules.
      const auto* student = _provider.student.get();
      // The subject is still plain and is encoded here, while getContactMailBody returns encoded
      // text. Encoding that again would turn "%20" into "%2520".
      const auto link = mailtoLink(address, encodeMailLinkValue(subject),
                                   getContactMailBody(_provider, student, std::nullopt, recipient));
      // The link is none when the address was refused, so the plain address and the "copied"
      // message go along for the fallback.
      openPreparedMail(*this, link, address, intl::intl("E-Mail Adresse kopiert"));
    });
    column->pack_start(*mail, false, false);
  }
  if (present(v.website)) {
    auto* site = tile("language", intl::intl("Website besuchen"), *v.website, brand, onSurface, muted);
    site->signal_clicked().connect(openSite);
    column->pack_start(*site, false, false);
  }

  // The list holds accounts with a handle and no others, so the heading never stands without a row
  // beneath it.
  if (!v.social.empty()) {
    column->pack_start(*sectionTitle(intl::intl("Folge uns"), brand), false, false);
    for (const auto& social : v.social) {
      // The "@" is for display; the link was built earlier from the handle without it.
      auto* account = tile(social.icon, social.title, "@" + social.handle, brand, onSurface, muted);
      account->signal_clicked().connect([this, link = social.link] { openExternalLink(*this, link); });
      column->pack_start(*account, false, false);
    }
  }

  // Set only if the converted text shows something or was cut, so no empty section appears.
  if (v.openingTimesHtml) {
    column->pack_start(*sectionTitle(intl::intl("Öffnungszeiten"), brand), false, false);
    auto* times = Gtk::manage(new Gtk::Label());
    // The school's HTML through the server-HTML entry: cut, converted once per text, formatting,
    // breaks and links only.
    times->set_markup("<span size=\"large\">" + html::serverHtml(*v.openingTimesHtml)->markup + "</span>");
    times->set_line_wrap(true);
    times->set_xalign(0);
    times->set_margin_start(16);
    times->set_margin_end(16);
    // Connected ahead of GTK's default handler (the false at the end), and the true returned marks
    // the link as handled. Without both, GTK would open the address itself as well.
    times->signal_activate_link().connect(
        [this](const Glib::ustring& uri) {
          openExternalLink(*this, uri);
          return true;
        },
        false);
    column->pack_start(*times, false, false);
  }

  // The coordinates decide the whole section: without them the written address below is omitted
  // too.
  if (v.coordinates) {
    column->pack_start(*sectionTitle(intl::intl("Unser Standort"), brand), false, false);
    auto map = mapSettings(settings);
    map.open = [this](const std::string& link) { openExternalLink(*this, link); };
    auto* card = Gtk::manage(new ui::ClickableDynamicMap(map, v.mapLink, v.coordinates->first, v.coordinates->second));
    card->set_margin_start(16);
    card->set_margin_end(16);
    column->pack_start(*card, false, false);
    if (present(v.street) && present(v.town)) {
      // The house number joins the street line when present. In maker mode the three lines are
      // "Drennel", "Musterweg 1" and "8010 Graz".
      std::string address = (v.name ? *v.name : std::string()) + "\n" + *v.street;
      if (present(v.houseNumber)) address += " " + *v.houseNumber;
      address += "\n" + *v.town;
      auto* addressButton = Gtk::manage(new Gtk::Button());
      addressButton->set_relief(Gtk::RELIEF_NONE);
      auto* text = coloredLabel(address, muted);
      text->set_justify(Gtk::JUSTIFY_CENTER);
      // coloredLabel aligns to the left. Justification centres the lines against each other, and
      // this centres the block within the button.
      text->set_xalign(0.5);
      addressButton->add(*text);
      toolkit::setAccessible(*addressButton, address, ATK_ROLE_LINK);
      addressButton->signal_clicked().connect([this, link = v.mapLink] { openExternalLink(*this, link); });
      column->pack_start(*addressButton, false, false);
    }
  }

  if (!v.otherLocations.empty()) {
    column->pack_start(*sectionTitle(intl::intl("Weitere Standorte"), brand), false, false);
    for (const auto& location : v.otherLocations) {
      // Stays null for a location without a phone number, which the packing below checks. It is
      // made before the place tile but packed after it.
      Gtk::Button* callButton = nullptr;
      // No test for an empty text is needed: drivingSchoolInfoValues stores a phone number here
      // only when it has content.
      if (location.phone) {
        callButton = Gtk::manage(new Gtk::Button());
        callButton->set_relief(Gtk::RELIEF_NONE);
        callButton->add(*tavik::iconImage("phone", 20, brand));
        const std::string call = intl::intl("Anrufen");
        // An icon alone does not say what it does, so the same word serves as tooltip and
        // accessible name.
        callButton->set_tooltip_text(call);
        toolkit::setAccessible(*callButton, call, ATK_ROLE_PUSH_BUTTON);
        callButton->signal_clicked().connect([this, phone = *location.phone] { openExternalLink(*this, "tel:" + phone); });
      }
      // A missing address becomes the empty text, for which tile() draws no second line.
      auto* place = tile("place", location.name, location.address.value_or(""), brand, onSurface, muted);
      if (location.mapLink)
        place->signal_clicked().connect([this, link = *location.mapLink] { openExternalLink(*this, link); });
      else place->set_sensitive(false);
      // The call button stands beside the place, not inside it: a button within a button is
      // never reached by Tab, and a place without a map would take it down with it.
      auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
      // The place takes the spare width, which keeps the call button at the right edge.
      line->pack_start(*place, true, true);
      if (callButton) {
        callButton->set_valign(Gtk::ALIGN_CENTER);
        line->pack_end(*callButton, false, false);
      }
      column->pack_start(*line, false, false);
    }
  }
  return page;
}

Gtk::Widget* makeDrivingSchoolInfoScreen(provider::ApiProvider& provider, bool makerMode) {
  // Managed, so the container it is added to owns and deletes it; the caller must not delete it.
  return Gtk::manage(new DrivingSchoolInfoScreen(provider, makerMode));
}

}  // namespace homepage::settings_tab
