/*
 * Turns student, education step, invoice and logbook records into texts, links and icon names, and
 * creates no widgets itself. The functions work on the record they are given; the one state
 * changed between calls is the shared settings object, which employeeAreaSettings() refreshes and
 * which the link builders take by default. Links are made in two stages: a builder returns the
 * string, or nothing where the record has no usable value, and openEmployeeAreaLink passes a
 * finished link on to be launched. Optional fields that are not set end as an empty text, a
 * placeholder or a zero, depending on the function.
 */
#include "screens/teacher/student_view_rules.h"

#include <glib.h>
#include <glibmm/datetime.h>

#include <cmath>
#include <map>

#include "intl/intl_localizations.h"
#include "models/schemas/communication_documents.h"
#include "ui/log/logger.h"
#include "ui/widgets/external_links.h"
#include "utils/env/environment.h"

namespace teacher {

namespace {

// The instant counts microseconds while GLib takes whole seconds, so 1'500'000 becomes second 1.
// The day is that of the machine's time zone: the same instant can read as another date elsewhere.
std::string localDay(const records::Instant& at) {
  return Glib::DateTime::create_now_local(at.micros / 1'000'000).format("%d.%m.%Y");
}

// Rounds instead of cutting: 4.999 gives "5.00".
std::string twoDecimals(double amount) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", amount);
  return text;
}

}  // namespace

// The reference leads to one shared object that the next call rewrites in place. Copy the settings
// to keep the addresses of an earlier environment file.
const EmployeeAreaSettings& employeeAreaSettings() {
  // The map service's host is the environment file's setting (read anew, as a test may load
  // another file); the paths after it are the service's own.
  static EmployeeAreaSettings settings;
  settings.mapSearchAddress = env::mapSearchAddress() + "/maps";
  settings.coordinatesSearchAddress = env::mapSearchAddress() + "/maps/search/";
  return settings;
}

std::string contentServerUrl(const std::string& cdnPath, const EmployeeAreaSettings& settings) {
  if (cdnPath.rfind("http://", 0) == 0 || cdnPath.rfind("https://", 0) == 0) return cdnPath;
  return settings.contentServerAddress + "/" + cdnPath;
}

void openEmployeeAreaLink(const std::string& link, const std::function<void(const std::string&)>& copy) {
  // Static, so the callback below can use it without capturing it and it still exists if the
  // callback runs after this function has returned.
  static const ui::Logger log("employee_area");
  ui::launchExternalUrl(
      link, [](const std::string& message) { log.debug(message); }, copy);
}

std::optional<std::string> studentPhoneLink(const std::string& phone) {
  if (phone.empty()) return std::nullopt;
  return "tel:" + phone;
}

std::optional<std::string> studentMailLink(const std::string& mail) {
  if (mail.empty() || !ui::isSafeMailAddress(mail)) return std::nullopt;
  return "mailto:" + mail;
}

// An apartment number counts only together with a street. For example "Hauptstr." with "5",
// "10115" and "Berlin" gives "Hauptstr. 5, 10115 Berlin"; without the street it is "10115 Berlin".
std::optional<std::string> studentAddress(const schemas::Student& student) {
  if (!student.street && !student.city && !student.postalCode) return std::nullopt;
  std::vector<std::string> parts;
  if (student.street) {
    std::string street = *student.street;
    if (student.apartmentNumber) street += " " + *student.apartmentNumber;
    parts.push_back(street);
  }
  if (student.postalCode || student.city) {
    std::string town = student.postalCode.value_or("");
    if (student.city) town += (town.empty() ? "" : " ") + *student.city;
    parts.push_back(town);
  }
  std::string out;
  // The separator depends on the text so far and not on the position, so an empty first part
  // leaves no leading comma.
  for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

std::string addressSearchLink(const std::string& address, const EmployeeAreaSettings& settings) {
  // Commas and the like stay readable, but the characters that would end or split the query
  // value (& = # ? +) are encoded: an address must not add keys to the link.
  gchar* escaped = g_uri_escape_string(address.c_str(), "!$'()*,/:;@", FALSE);
  // "Hauptstr. 5, 10115 Berlin" arrives here as "Hauptstr.%205,%2010115%20Berlin". The "?" starts
  // the query, so the configured address must not carry one already.
  std::string out = settings.mapSearchAddress + "?q=" + escaped;
  // GLib hands over its own allocation, which g_free must release; `out` holds a copy by now.
  g_free(escaped);
  return out;
}

std::string birthdayText(const schemas::Student& student) {
  // An unknown birthday is shown as unknown, never as some other day.
  return student.birthday ? localDay(*student.birthday) : "–";
}

// Values that are missing, zero or negative are left out, so 18 years and 0 months read "18
// Jahre". Months are not carried into years: 14 stay "14 Monate".
std::string getAgeString(std::optional<std::int64_t> years, std::optional<std::int64_t> months) {
  std::string out;
  if (years && *years > 0) out = std::to_string(*years) + " " + (*years == 1 ? intl::intl("Jahr") : intl::intl("Jahre"));
  if (months && *months > 0)
    out += (out.empty() ? "" : " ") + std::to_string(*months) + " " +
           (*months == 1 ? intl::intl("Monat") : intl::intl("Monate"));
  return out.empty() ? "?" : out;
}

std::string stepToValidate(const schemas::EducationPathStep& step) {
  const auto& type = step.edges.educationPathStepType;
  if (!type) return {};
  if (type->type == "minimum_age") return getAgeString(step.minimumAgeYears, step.minimumAgeMonths);
  if (type->type == "document_hand_in") {
    const auto& document = step.edges.documentType;
    return document && document->type ? *document->type : std::string();
  }
  if (type->type == "course") {
    // The amount is in minutes: 90 becomes 1.5 and ends as "1,5h", 120 becomes "2,0" and ends as
    // "2h". A missing amount counts as 0 and gives "0h".
    const double hours = static_cast<double>(step.courseLessonAmount.value_or(0)) / 60.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", hours);
    std::string out = text;
    for (auto& c : out)
      if (c == '.') c = ',';
    // Drops a zero decimal at the very end, so "10,5" is kept. The length test comes first because
    // size() - 2 would wrap around on a shorter text.
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, ",0") == 0) out.resize(out.size() - 2);
    return out + "h";
  }
  return {};
}

bool checked(const schemas::EducationPathStep& step) { return step.manuallyChecked || step.systemChecked; }

// Steps are matched by number, and whether one is done is read from `steps`, not from the records
// on the edge. With 1 and 2 required and only 1 done the result is false. No required steps gives
// true, and a required number that `steps` does not contain does not block.
bool hasAllRequiredSteps(const records::List<schemas::EducationPathStep>& steps, const schemas::EducationPathStep& step) {
  std::vector<std::int64_t> required;
  if (step.edges.requiredSteps)
    for (const auto& r : *step.edges.requiredSteps) required.push_back(r->number);
  for (const auto& s : steps) {
    if (std::find(required.begin(), required.end(), s->number) != required.end() && !checked(*s)) return false;
  }
  return true;
}

std::string educationPathStepIcon(const schemas::EducationPathStep& step) {
  // Built once, on the first call. The keys are compared exactly, capitals included.
  static const std::map<std::string, std::string> icons = {
      // The designs' cake, membership card, class, handyman, money and gift card, as this icon
      // set has them.
      {"minimum_age", "event"},
      {"document_hand_in", "description"},
      {"driving_lesson", "directions_car"},
      {"logbook_Kilometers", "book"},
      {"already_owns_licenses", "shield"},
      {"course", "slideshow"},
      {"pre_exam", "quiz"},
      {"theoretical_exam", "school"},
      {"practical_exam", "precision_manufacturing"},
      {"everything_paid", "account_balance_wallet_outlined"},
      {"partially_paid", "account_balance_wallet_outlined"},
      {"receives_license", "checklist"}};
  const auto& type = step.edges.educationPathStepType;
  if (!type) return "view-more-horizontal-symbolic";
  auto found = icons.find(type->type);
  return found == icons.end() ? "check" : found->second;
}

std::vector<std::shared_ptr<schemas::Invoice>> openInvoices(const schemas::Purchase& purchase) {
  std::vector<std::shared_ptr<schemas::Invoice>> out;
  if (purchase.edges.invoices)
    for (const auto& invoice : *purchase.edges.invoices)
      if (invoice->paidAmount < invoice->totalPriceGross) out.push_back(invoice);
  return out;
}

std::string formatGroupedAmount(double amount) {
  std::string text = twoDecimals(amount);
  const bool negative = !text.empty() && text[0] == '-';
  // The sign is taken off before grouping, as it would count as a digit: "-123" would come out as
  // "- 123".
  if (negative) text.erase(0, 1);
  const auto point = text.find('.');
  std::string whole = text.substr(0, point), grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A blank goes in wherever the digits still to come are a multiple of three. For "1234" that
    // holds at i = 1, with 3 left, giving "1 234"; i > 0 keeps "123" from starting with a blank.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ' ';
    grouped += whole[i];
  }
  return (negative ? "-" : "") + grouped + "," + text.substr(point + 1);
}

std::string invoiceSubtitle(const schemas::Invoice& invoice) {
  std::string date;
  if (invoice.invoiceDate) {
    auto at = Glib::DateTime::create_now_local(invoice.invoiceDate->micros / 1'000'000);
    static const char* months[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                   "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    // Months run from 1 to 12 and the table from 0, so month 11 reads entry 10, "November". The
    // day has no leading zero.
    date = std::to_string(at.get_day_of_month()) + ". " + months[at.get_month() - 1] + " " + std::to_string(at.get_year());
  }
  return date + " - € " + formatGroupedAmount(invoice.paidAmount) + " / € " + formatGroupedAmount(invoice.totalPriceGross);
}

std::string logbookSubtitle(const schemas::LogbookList& list) {
  // Halves round away from zero, so 12.5 becomes "13 km"; a missing distance reads "0 km".
  return std::to_string(static_cast<std::int64_t>(std::llround(list.drivenKilometers.value_or(0)))) + " km";
}

std::string inspectionTripSuffix(const schemas::LogbookList& list) {
  return list.finishedInspectionTrip ? "(" + localDay(*list.finishedInspectionTrip) + ")" : std::string();
}

}  // namespace teacher
