// The rules of the driving-school contact page, without a display: the values it shows in
// school and maker mode, the addresses of the group's other locations, the link of each
// contact, and the maker's open/closed badge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/models/account.h"
#include "models/models/communication.h"
#include "platform/toolkit/color.h"

namespace homepage::settings_tab {

// The addresses and the maker's card, which the page takes as settings. The values are our
// own stand-ins for this build.
struct ContactSettings {
  std::string makerCompanyName = "Drennel";
  toolkit::Color makerBrandColor{0xFF1565C0};
  std::string makerLogoAddress = "https://www.tavik.invalid/logo.png";
  double makerLatitude = 47.0707, makerLongitude = 15.4395;
  std::string makerPhone = "+43 316 000000";
  std::string makerMail = "kontakt@tavik.invalid";
  std::string makerWebsite = "https://www.tavik.invalid";
  // The address of "Kontakt zu Tavik" in the settings list, and the maker's privacy page.
  std::string makerContactMail = "kontakt@tavik.invalid";
  std::string privacyPage = "https://www.tavik.invalid/data";
  std::string makerStreet = "Musterweg", makerHouseNumber = "1", makerPostcodeAndTown = "8010 Graz";
  std::string makerPostalAddress = "Drennel, Musterweg 1, 8010 Graz";
  // "Montag - Mittwoch", "Freitag", "Samstag - Sonntag" in this order.
  std::vector<std::pair<std::string, std::string>> makerOpeningHours = {{"Montag - Mittwoch", "09:00 - 17:00"},
                                                                        {"Freitag", "09:00 - 13:00"},
                                                                        {"Samstag - Sonntag", "geschlossen"}};
  // The environment file's MAP_SEARCH_ADDRESS in contactSettings().
  std::string mapSearchAddress = "https://www.google.com";
  std::string whatsAppAddress = "https://wa.me";
  std::string facebookAddress = "https://www.facebook.com";
  std::string instagramAddress = "https://www.instagram.com";
  std::string youTubeAddress = "https://www.youtube.com";
  std::string snapchatAddress = "https://www.snapchat.com";
  // The calendar programs' help on adding a calendar by its address.
  std::string googleCalendarHelp = "https://support.google.com/calendar/answer/37100";
  std::string appleCalendarHelp = "https://support.apple.com/de-at/guide/iphone/iph3d1110d4/ios";
  std::string outlookCalendarHelp =
      "https://support.microsoft.com/de-de/office/importieren-oder-abonnieren-eines-kalenders-in-outlook-com-cff1429c-5af6-41ec-a5b4-74f2c278e98c";
};
const ContactSettings& contactSettings();

struct SocialLink {
  std::string title;  // "Facebook", …
  std::string icon;
  std::string handle;
  std::string link;
};

struct LocationTile {
  std::string name;
  std::optional<std::string> address;
  std::optional<std::string> phone;
  std::optional<std::string> mapLink;
};

// What the page shows, filled per mode.
struct DrivingSchoolInfoValues {
  std::string title;
  std::optional<toolkit::Color> brandColor;  // none: the light theme's primary colour
  std::optional<std::string> logo;
  std::optional<std::pair<double, double>> coordinates;
  std::vector<std::pair<std::string, std::string>> openingHours;  // maker mode only
  std::optional<std::string> openingTimesHtml;                    // school mode only
  std::optional<std::string> phone, whatsApp, mail, website;
  std::vector<SocialLink> social;
  std::optional<std::string> name, street, houseNumber, town;
  std::string mapLink;
  std::vector<LocationTile> otherLocations;
  std::string mailSubject;  // not yet encoded
};

// `school` may be null (no signed-in student): the title is empty and little else shows.
DrivingSchoolInfoValues drivingSchoolInfoValues(const models::V2DrivingSchool* school, bool makerMode,
                                                const ContactSettings& settings = contactSettings());

// The map service's search for `query`, the query percent-encoded as a query value.
std::string mapSearchLink(const std::string& searchAddress, const std::string& query);
std::optional<std::string> drivingSchoolGroupLocationAddress(const models::V2DrivingSchoolGroupLocation& location);
std::optional<std::string> drivingSchoolGroupLocationMapsUrl(const models::V2DrivingSchoolGroupLocation& location,
                                                             const std::string& searchAddress);
// The click-to-chat address of a WhatsApp number: its digits only.
std::string whatsAppLink(const std::string& chatAddress, const std::string& number);

// "HH:mm" as the minute of the day; none unless both parts read as whole numbers.
std::optional<int> parseTime(const std::string& text);
// Open at `weekday` (Monday 1 … Sunday 7) and `minute` of the day by the maker's table:
// Monday to Wednesday by its first row, Friday by its second, every other day closed.
bool isCurrentlyOpen(const std::vector<std::pair<std::string, std::string>>& table, int weekday, int minute);
// The same at the device's local time now.
bool isCurrentlyOpen(const std::vector<std::pair<std::string, std::string>>& table);

}  // namespace homepage::settings_tab
