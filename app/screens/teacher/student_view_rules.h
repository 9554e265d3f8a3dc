// The texts and choices of the employee's page of one student, apart from its widgets: the
// address line, birthday, exam modules, open invoices, logbook tiles and the steps of an
// education path.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/schemas/commerce.h"
#include "models/schemas/commerce_accounting.h"
#include "models/schemas/learning_logbook.h"
#include "models/schemas/students.h"

namespace teacher {

// Where the employee area's pictures and links lead. The content server's address goes in front
// of a picture path that is not a full address itself; employeeAreaSettings() puts the
// environment file's MAP_SEARCH_ADDRESS in front of the map service's paths.
struct EmployeeAreaSettings {
  std::string contentServerAddress = "https://cdn.wenlow.invalid";
  // Takes `q` = the address.
  std::string mapSearchAddress = "https://www.google.com/maps";
  // Takes `api` = 1 and `query` = "lat,lng".
  std::string coordinatesSearchAddress = "https://www.google.com/maps/search/";
};
const EmployeeAreaSettings& employeeAreaSettings();

// The content server's address, "/" and the path; a path that is already a full http(s)
// address is taken as it stands, since the platform's paths come in either form.
std::string contentServerUrl(const std::string& cdnPath, const EmployeeAreaSettings& settings = employeeAreaSettings());

// Hands a link to the desktop by the tap rule of links from server data (ui::linkTapFor): web,
// phone and plain mail links open, a link that does not open is logged at debug level, and any
// other link goes to `copy` (nothing without one).
void openEmployeeAreaLink(const std::string& link, const std::function<void(const std::string&)>& copy = nullptr);

// The links of a student's phone and mail rows: none for an empty value, and none for an
// address that cannot stand after "mailto:" as it is (ui::isSafeMailAddress), so that no
// record's text adds parameters such as "attach" to the mail.
std::optional<std::string> studentPhoneLink(const std::string& phone);
std::optional<std::string> studentMailLink(const std::string& mail);

// "street apartment, postalCode city", of the parts that are set; none without street, city
// and postal code.
std::optional<std::string> studentAddress(const schemas::Student& student);
// The map search for an address: blanks and letters outside ASCII percent-encoded, reserved
// characters such as commas kept.
std::string addressSearchLink(const std::string& address, const EmployeeAreaSettings& settings = employeeAreaSettings());

// The birthday as "dd.MM.yyyy" in the local zone; "–" when the record has none.
std::string birthdayText(const schemas::Student& student);

// "17 Jahre 6 Monate", "1 Jahr", "?" when neither is above 0.
std::string getAgeString(std::optional<std::int64_t> years, std::optional<std::int64_t> months);

// What a step asks for, by its type: the minimum age, the document type, the course hours
// ("1,5h"); empty for other types.
std::string stepToValidate(const schemas::EducationPathStep& step);
bool checked(const schemas::EducationPathStep& step);
// Whether every step of `steps` whose number is among `step`'s required steps is done.
bool hasAllRequiredSteps(const records::List<schemas::EducationPathStep>& steps, const schemas::EducationPathStep& step);
// The icon of a step type: a check mark for an unknown type, three dots for none.
std::string educationPathStepIcon(const schemas::EducationPathStep& step);

// The purchase's invoices that are not fully paid, in order.
std::vector<std::shared_ptr<schemas::Invoice>> openInvoices(const schemas::Purchase& purchase);
// 1234.5 → "1 234,50".
std::string formatGroupedAmount(double amount);
// "3. November 2026 - € 4,00 / € 124,00"; the date part is empty without a date.
std::string invoiceSubtitle(const schemas::Invoice& invoice);

// The kilometres driven, rounded, and " km".
std::string logbookSubtitle(const schemas::LogbookList& list);
// The date of the finished inspection trip as "(dd.MM.yyyy)", empty without one.
std::string inspectionTripSuffix(const schemas::LogbookList& list);

}  // namespace teacher
