// The contact page's values: what each mode shows, the links of contacts and social accounts,
// the group's other locations, opening times that show nothing, and the maker's badge.
#include "screens/homepage/settings_tab/driving_school_info.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "models/records/json.h"

namespace {

using namespace homepage::settings_tab;

// The school read from `json`, with the parts every school record needs.
std::shared_ptr<models::V2DrivingSchool> school(const char* json) {
  auto object = records::parseJson(json).as_object();
  object["learning_algorithm"] = boost::json::object{};
  if (auto* label = object.if_contains("white_label"))
    label->as_object()["appointments_color_scheme"] = boost::json::object{};
  return models::V2DrivingSchool::fromJson(object);
}

TEST(DrivingSchoolInfo, theMakersBadgeReadsItsTableByWeekdayAndMinute) {
  const std::vector<std::pair<std::string, std::string>> table = {{"Montag - Mittwoch", "09:00 - 17:00"},
                                                                  {"Freitag", "09:00 - 13:00"},
                                                                  {"Samstag - Sonntag", "10:00 - 12:00"}};
  const struct {
    int weekday, minute;
    bool open;
  } cases[] = {
      // clang-format off
      {1, 9 * 60, true},        // the start minute counts
      {3, 17 * 60, true},       // so does the end minute
      {2, 17 * 60 + 1, false},  // one minute after
      {4, 10 * 60, false},      // Thursday is closed whatever the table says
      {5, 12 * 60, true},
      {6, 11 * 60, false},  // and so is the weekend
      {7, 11 * 60, false},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(isCurrentlyOpen(table, c.weekday, c.minute), c.open) << c.weekday << " " << c.minute;
  for (const char* broken : {"geschlossen", "09:00-17:00", "09:00 - 17:00 - 18:00", "9 - 17", "09:xx - 17:00"})
    EXPECT_FALSE(isCurrentlyOpen({{"Montag - Mittwoch", broken}, {"Freitag", broken}}, 1, 10 * 60)) << broken;
  EXPECT_FALSE(isCurrentlyOpen({}, 1, 600));  // no table
  EXPECT_EQ(parseTime("08:30"), std::optional<int>(510));
  EXPECT_EQ(parseTime("8:5"), std::optional<int>(485));
  EXPECT_EQ(parseTime("08:30:00"), std::nullopt);
  EXPECT_EQ(parseTime(""), std::nullopt);
}

TEST(DrivingSchoolInfo, schoolModeShowsWhatTheSchoolHolds) {
  const auto own = school(R"({"id": "s1", "name": "Fahrschule Wenlow", "color": "#C62828",
      "white_label": {"name_in_app": "   "}, "contact_whats_app": "+43 660 123-45 67", "social_snapchat": "wenlow",
      "opening_times": "<p> </p>", "street": "Annenstraße", "apartment_number": "24", "city": "Graz",
      "driving_school_group": {"other_driving_schools": [
          {"id": "s1", "name": "Fahrschule Wenlow"},
          {"id": "s2", "name": "Wenlow Lend", "street": "Lendplatz", "apartment_number": "3", "postal_code": "8020",
           "city": "Graz", "contact_phone": "+43 316 2"},
          {"id": "s3", "name": "Wenlow Nord", "lat": 47.1, "lng": 15.42},
          {"id": "s4", "name": "Wenlow Süd", "contact_phone": ""}]}})");
  const auto v = drivingSchoolInfoValues(own.get(), false);
  EXPECT_EQ(v.title, "Fahrschule Wenlow");  // a blank name in the app gives way to the school's
  EXPECT_EQ(v.brandColor, std::optional<toolkit::Color>(toolkit::Color(0xFFC62828)));
  EXPECT_EQ(v.openingTimesHtml, std::nullopt);  // an empty paragraph shows nothing
  EXPECT_EQ(v.coordinates, std::nullopt);       // an address alone makes no map
  ASSERT_EQ(v.social.size(), 1u);
  EXPECT_EQ(v.social[0].title, "Snapchat");
  EXPECT_EQ(v.social[0].link, "https://www.snapchat.com/add/wenlow");
  EXPECT_EQ(whatsAppLink(contactSettings().whatsAppAddress, *v.whatsApp), "https://wa.me/436601234567");
  EXPECT_EQ(
      v.mapLink,
      "https://www.google.com/maps/search/?api=1&query=Fahrschule%20Fahrschule%20Wenlow%2C%20Annenstra%C3%9Fe%2024%2C%20Graz");
  EXPECT_EQ(v.mailSubject, "Kontakt zu Fahrschule Wenlow");

  ASSERT_EQ(v.otherLocations.size(), 3u);  // not the school itself
  EXPECT_EQ(v.otherLocations[0].address, std::optional<std::string>("Lendplatz 3, 8020 Graz"));
  EXPECT_EQ(v.otherLocations[0].phone, std::optional<std::string>("+43 316 2"));
  EXPECT_EQ(
      v.otherLocations[0].mapLink,
      std::optional<std::string>(
          "https://www.google.com/maps/search/?api=1&query=Fahrschule%20Wenlow%20Lend%2C%20Lendplatz%203%2C%208020%20Graz"));
  EXPECT_EQ(v.otherLocations[1].address, std::nullopt);
  EXPECT_EQ(v.otherLocations[1].mapLink,
            std::optional<std::string>("https://www.google.com/maps/search/?api=1&query=47.1,15.42"));
  EXPECT_EQ(v.otherLocations[2].mapLink, std::nullopt);  // neither address nor place: not tappable
  EXPECT_EQ(v.otherLocations[2].phone, std::nullopt);

  const auto spaced = school(R"({"name": "A", "white_label": {"name_in_app": " Wenlow App "}, "lat": 47.0, "lng": 15.4,
      "opening_times": "  <p>Mo–Fr <b>9–17</b></p>  "})");
  const auto w = drivingSchoolInfoValues(spaced.get(), false);
  EXPECT_EQ(w.title, " Wenlow App ");
  EXPECT_EQ(w.openingTimesHtml, std::optional<std::string>("<p>Mo–Fr <b>9–17</b></p>"));
  EXPECT_TRUE(w.coordinates);
  EXPECT_EQ(w.brandColor, std::nullopt);
}

TEST(DrivingSchoolInfo, makerModeAndNoStudentFillFromTheSettings) {
  const auto maker = drivingSchoolInfoValues(nullptr, true);
  EXPECT_EQ(maker.title, contactSettings().makerCompanyName);
  EXPECT_EQ(maker.openingHours.size(), 3u);
  EXPECT_FALSE(maker.whatsApp);
  EXPECT_TRUE(maker.social.empty());
  EXPECT_EQ(maker.mailSubject, "Kontakt zu " + contactSettings().makerCompanyName);
  const auto none = drivingSchoolInfoValues(nullptr, false);
  EXPECT_EQ(none.title, "");
  EXPECT_FALSE(none.coordinates || none.phone || none.mail || none.logo);
  EXPECT_EQ(none.mailSubject, "Kontakt zu Fahrschule");
}

}  // namespace
