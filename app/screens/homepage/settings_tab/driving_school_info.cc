/*
 * Turns a driving school, or the maker's settings, into the flat set of values the contact page
 * shows. drivingSchoolInfoValues is the centre: it picks the mode, drops what is absent or empty,
 * and uses the helpers above it for addresses and links. parseTime and isCurrentlyOpen work apart
 * from it and answer whether an opening-hours table covers a given minute. Shared state is limited
 * to the one settings object in contactSettings, whose map address is set again on each call.
 */
#include "screens/homepage/settings_tab/driving_school_info.h"

#include <glib.h>

#include <cctype>
#include <stdexcept>

#include "flavors/whitelabel.h"
#include "platform/html/server_html.h"
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"
#include "ui/log/logger.h"
#include "ui/widgets/external_links.h"
#include "utils/env/environment.h"

namespace homepage::settings_tab {

namespace {

std::string orEmpty(const std::optional<std::string>& text) { return text ? *text : std::string(); }

// Absent and empty count as the same here, because a stored empty text would otherwise produce a
// blank row or a link without a target.
bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

std::string queryValue(const std::string& text) {
  // With no characters exempted and FALSE for UTF-8, reserved and non-ASCII bytes are escaped too:
  // "Weg 1, Graz" becomes "Weg%201%2C%20Graz". GLib allocates the result, so it is copied and then
  // released with g_free.
  gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, FALSE);
  std::string out(escaped);
  g_free(escaped);
  return out;
}

std::string joinPresent(const std::vector<std::optional<std::string>>& parts, const std::string& separator) {
  std::string out;
  for (const auto& part : parts) {
    if (!present(part)) continue;
    // Tests the output, not the position, so a missing first part leaves no leading separator.
    if (!out.empty()) out += separator;
    out += *part;
  }
  return out;
}

}  // namespace

const ContactSettings& contactSettings() {
  // The map service is the environment file's setting, read anew as a test may load another.
  static ContactSettings settings;
  // The returned reference points at this one object, so a later call changes the map address for
  // holders of an earlier reference as well.
  settings.mapSearchAddress = env::mapSearchAddress();
  return settings;
}

std::string mapSearchLink(const std::string& searchAddress, const std::string& query) {
  return searchAddress + "/maps/search/?api=1&query=" + queryValue(query);
}

std::optional<std::string> drivingSchoolGroupLocationAddress(const models::V2DrivingSchoolGroupLocation& location) {
  const std::string street = joinPresent({location.street, location.apartmentNumber}, " ");
  const std::string town = joinPresent({location.postalCode, location.city}, " ");
  // Joins in two levels so that a missing half takes its comma with it: "Musterweg", "1", "8010",
  // "Graz" give "Musterweg 1, 8010 Graz", and without street and number just "8010 Graz".
  std::string address = joinPresent({street, town}, ", ");
  if (address.empty()) return std::nullopt;
  return address;
}

std::optional<std::string> drivingSchoolGroupLocationMapsUrl(const models::V2DrivingSchoolGroupLocation& location,
                                                             const std::string& searchAddress) {
  // A written address wins over coordinates, as the search can then name the school. Coordinates
  // count as a pair; with neither there is no link, and the page disables the tile.
  if (auto address = drivingSchoolGroupLocationAddress(location))
    return mapSearchLink(searchAddress, "Fahrschule " + location.name + ", " + *address);
  if (location.lat && location.lng) {
    return ui::buildUniversalMapsUrl(searchAddress, *location.lat, *location.lng);
  }
  return std::nullopt;
}

std::string whatsAppLink(const std::string& chatAddress, const std::string& number) {
  // Drops plus sign, blanks and dashes: "+43 316 12-3" ends as "/43316123".
  std::string digits;
  for (char c : number)
    if (c >= '0' && c <= '9') digits += c;
  return chatAddress + "/" + digits;
}

std::optional<int> parseTime(const std::string& text) {
  const auto colon = text.find(':');
  // Exactly one colon is accepted: "09:30" gives 9 * 60 + 30 = 570, while "9" and "09:30:00" give
  // none.
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) return std::nullopt;
  auto whole = [](const std::string& part) -> std::optional<int> {
    // Nine characters at most keep the number below the limit of a 32-bit int, so std::stoi cannot
    // throw for range.
    if (part.empty() || part.size() > 9) return std::nullopt;
    std::size_t i = part[0] == '-' || part[0] == '+' ? 1 : 0;
    // A sign without digits is refused here, before std::stoi would throw on it.
    if (i == part.size()) return std::nullopt;
    for (std::size_t k = i; k < part.size(); ++k)
      if (!std::isdigit(static_cast<unsigned char>(part[k]))) return std::nullopt;
    return std::stoi(part);
  };
  const auto hours = whole(text.substr(0, colon));
  const auto minutes = whole(text.substr(colon + 1));
  if (!hours || !minutes) return std::nullopt;
  return *hours * 60 + *minutes;
}

bool isCurrentlyOpen(const std::vector<std::pair<std::string, std::string>>& table, int weekday, int minute) {
  try {
    std::size_t row;
    // Rows are chosen by position, not by their label, so the table's order must be kept. Thursday
    // and the weekend return before the table is read.
    if (weekday >= 1 && weekday <= 3) row = 0;
    else if (weekday == 5) row = 1;
    else return false;
    // at() throws on a table that is too short; the handler below logs that and reports closed.
    const std::string& value = table.at(row).second;
    const auto split = value.find(" - ");
    // A value without " - ", such as "geschlossen", or with a second one is no time span and
    // counts as closed.
    if (split == std::string::npos || value.find(" - ", split + 3) != std::string::npos) return false;
    const auto start = parseTime(value.substr(0, split));
    const auto end = parseTime(value.substr(split + 3));
    if (!start || !end) return false;
    // Both ends belong to the span: "09:00 - 17:00" is 540 to 1020, so 17:00 is still open and
    // 17:01 is not.
    return *start <= minute && minute <= *end;
  } catch (const std::exception& error) {
    ui::Logger().debug(std::string("Error parsing opening hours: ") + error.what());
    return false;
  }
}

bool isCurrentlyOpen(const std::vector<std::pair<std::string, std::string>>& table) {
  // Weekday and minute come from one reading of the clock, so they cannot fall on different sides
  // of midnight. GLib counts Monday as 1 and Sunday as 7, as the overload expects.
  GDateTime* now = g_date_time_new_now_local();
  const int weekday = g_date_time_get_day_of_week(now);
  const int minute = g_date_time_get_hour(now) * 60 + g_date_time_get_minute(now);
  g_date_time_unref(now);
  return isCurrentlyOpen(table, weekday, minute);
}

DrivingSchoolInfoValues drivingSchoolInfoValues(const models::V2DrivingSchool* school, bool makerMode,
                                                const ContactSettings& settings) {
  DrivingSchoolInfoValues v;
  if (makerMode) {
    v.title = settings.makerCompanyName;
    v.brandColor = settings.makerBrandColor;
    v.logo = settings.makerLogoAddress;
    v.coordinates = std::make_pair(settings.makerLatitude, settings.makerLongitude);
    v.openingHours = settings.makerOpeningHours;
    v.phone = settings.makerPhone;
    v.mail = settings.makerMail;
    v.website = settings.makerWebsite;
    v.name = settings.makerCompanyName;
    v.street = settings.makerStreet;
    v.houseNumber = settings.makerHouseNumber;
    v.town = settings.makerPostcodeAndTown;
    v.mapLink = mapSearchLink(settings.mapSearchAddress, settings.makerPostalAddress);
    v.mailSubject = "Kontakt zu " + settings.makerCompanyName;
    // Leaves WhatsApp, social accounts, the HTML opening times and other locations unset, so the
    // page omits those sections.
    return v;
  }
  // Set before the null check, so the subject reads "Kontakt zu Fahrschule" when there is no
  // school.
  v.mailSubject = "Kontakt zu " + (school ? school->name : std::string("Fahrschule"));
  if (!school) return v;
  v.title = drivingschool_tab::displayName(*school);
  if (present(school->color)) v.brandColor = flavors::hexToColor(*school->color);
  if (school->logo && !school->logo->url.empty()) v.logo = school->logo->url;
  if (school->lat && school->lng) v.coordinates = std::make_pair(*school->lat, *school->lng);
  if (school->openingTimes) {
    std::string html = *school->openingTimes;
    // Trims blanks at both ends; a text of nothing but blanks has no first character to find and
    // becomes empty.
    const auto first = html.find_first_not_of(" \t\n\r");
    html = first == std::string::npos ? std::string() : html.substr(first, html.find_last_not_of(" \t\n\r") - first + 1);
    // A cut text shows at least its cut mark: what stands beyond the cut is not lost silently.
    if (!html.empty()) {
      const auto shown = html::serverHtml(html);
      // Keeps the HTML itself, not the converted markup; the page passes it through serverHtml
      // again when drawing.
      if (shown->showsText || shown->cut) v.openingTimesHtml = html;
    }
  }
  v.phone = school->contactPhone;
  v.whatsApp = school->contactWhatsApp;
  v.mail = school->contactMail;
  v.website = school->contactWebsite;
  // The link is built before the handle is tested, which is why the calls below use orEmpty; for
  // an absent handle it is discarded. The order of the calls is the order on the page.
  auto social = [&](const std::optional<std::string>& handle, const char* title, const char* icon, std::string link) {
    if (present(handle)) v.social.push_back({title, icon, *handle, std::move(link)});
  };
  social(school->socialFacebook, "Facebook", "facebook",
         settings.facebookAddress + "/" + orEmpty(school->socialFacebook) + "/");
  social(school->socialInstagram, "Instagram", "instagram",
         settings.instagramAddress + "/" + orEmpty(school->socialInstagram) + "/");
  social(school->socialYoutube, "YouTube", "youtube", settings.youTubeAddress + "/@" + orEmpty(school->socialYoutube));
  social(school->socialSnapchat, "Snapchat", "snapchat",
         settings.snapchatAddress + "/add/" + orEmpty(school->socialSnapchat));
  v.name = school->name;
  v.street = school->street;
  v.houseNumber = school->apartmentNumber;
  v.town = school->city;
  v.mapLink = mapSearchLink(settings.mapSearchAddress, "Fahrschule " + school->name + ", " + orEmpty(school->street) + " " +
                                                           orEmpty(school->apartmentNumber) + ", " + orEmpty(school->city));
  if (school->drivingSchoolGroup)
    for (const auto& location : school->drivingSchoolGroup->otherDrivingSchools) {
      // The group's list can contain this school too, which must not appear among its own other
      // locations.
      if (!location || location->id == school->id) continue;
      LocationTile tile{location->name, drivingSchoolGroupLocationAddress(*location), std::nullopt,
                        drivingSchoolGroupLocationMapsUrl(*location, settings.mapSearchAddress)};
      // Stored only when not empty, so the page can test the optional alone.
      if (present(location->contactPhone)) tile.phone = location->contactPhone;
      v.otherLocations.push_back(std::move(tile));
    }
  return v;
}

}  // namespace homepage::settings_tab
