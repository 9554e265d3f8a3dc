// The student card's texts: the name, and the subtitle of birthday and phone where set.
#include "screens/teacher/user_card.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace teacher {
namespace {

// This initializer runs before main, so the process is already in the Vienna zone when the first
// test starts; tzset makes the C library take up the new TZ. Midnight UTC on 14 May is 02:00 there
// in summer time, so the expected day stays the 14th.
const bool kViennaZone = [] {
  setenv("TZ", "Europe/Vienna", 1);
  tzset();
  return true;
}();

TEST(PersonCards, theStudentsSubtitleJoinsBirthdayAndPhoneWhereSet) {
  struct Case {
    const char* name;
    std::optional<const char*> birthday;
    const char* phone;
    const char* subtitle;
  };
  for (const Case& c : {Case{"both", "2008-05-14T00:00:00.000Z", "+43 660 1", "14.05.2008, +43 660 1"},
                        Case{"birthday only", "2008-05-14T00:00:00.000Z", "", "14.05.2008"},
                        Case{"phone only", std::nullopt, "+43 660 1", "+43 660 1"}, Case{"neither", std::nullopt, "", ""}}) {
    schemas::Student student;
    student.firstname = "Lena";
    student.surname = "Gruber";
    // A case without a birthday leaves the field unset, so the comma may appear only when both
    // parts are there; two missing parts give an empty subtitle.
    if (c.birthday) student.birthday = records::parseIso8601(*c.birthday);
    student.contactPhone = c.phone;
    EXPECT_EQ(studentSubtitle(student), c.subtitle) << c.name;
    EXPECT_EQ(studentName(student), "Lena Gruber");
  }
}

}  // namespace
}  // namespace teacher
