/*
 * Turns a student record into the names and ticket rows the profile shows, checks the typed
 * confirmation word, and runs the account deletion. Case changes go through GLib's UTF-8
 * functions, because names and the word contain umlauts. AccountDeletion::run deletes first and
 * signs out second, with a shared flag that turns away a second call meanwhile.
 */
#include "screens/profile/profile_rules.h"

#include <glib.h>
#include <glibmm/datetime.h>

#include "intl/intl_localizations.h"
#include "models/models/account.h"
#include "models/models/catalog.h"
#include "models/models/communication.h"
#include "ui/format/formats.h"

namespace profile {

namespace {

// The length is passed along because a string_view need not end in a null byte. The result can be
// longer than the input: "ß" becomes "SS".
std::string upper(std::string_view text) {
  gchar* raised = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
  std::string result(raised);
  g_free(raised);
  return result;
}

std::string lower(std::string_view text) {
  gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string result(lowered);
  g_free(lowered);
  return result;
}

// Tests single bytes against ASCII blanks; bytes of multi-byte UTF-8 characters never match, so no
// character is split.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

Glib::DateTime localDate(const records::Instant& instant) {
  const gint64 seconds = instant.micros / 1000000;
  // A local instant carries its wall time already; a UTC one is shown in the local zone.
  return instant.isUtc ? Glib::DateTime::create_now_local(seconds) : Glib::DateTime::create_now_utc(seconds);
}

}  // namespace

std::string confirmationWord() { return upper(intl::intl("LÖSCHEN")); }

// The word must already be upper-cased, as confirmationWord returns it; only the typed side is
// raised here.
bool confirmationMatches(std::string_view typed, std::string_view word) { return upper(typed) == word; }

std::string fullName(const models::V2Student& student) { return student.firstname + " " + student.surname; }

// " anna MARIA " becomes "Anna Maria". Blanks between words are kept as they are, and a hyphen
// starts no new word: "anna-lena" becomes "Anna-lena".
std::string capitalizeWords(std::string_view text) {
  std::size_t start = 0, end = text.size();
  while (start < end && isBlank(text[start])) ++start;
  while (end > start && isBlank(text[end - 1])) --end;
  std::string out;
  std::size_t i = start;
  while (i < end) {
    if (isBlank(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t wordEnd = i;
    while (wordEnd < end && !isBlank(text[wordEnd])) ++wordEnd;
    const std::string_view word = text.substr(i, wordEnd - i);
    // Steps over the whole first character; "ö" takes two bytes, and cutting after one would break
    // it.
    const char* second = g_utf8_next_char(word.data());
    const std::size_t firstLength = static_cast<std::size_t>(second - word.data());
    out += upper(word.substr(0, firstLength));
    out += lower(word.substr(firstLength));
    i = wordEnd;
  }
  return out;
}

std::string avatarName(const models::V2Student& student) {
  return capitalizeWords(student.firstname) + " " + capitalizeWords(student.surname);
}

std::optional<std::string> pictureUrl(const models::V2Student& student) {
  if (!student.profilePicture) return std::nullopt;
  return student.profilePicture->url;
}

std::vector<TicketDetail> ticketDetails(const models::V2Student& student, const TicketInputs& inputs) {
  std::vector<TicketDetail> rows;
  if (student.ticket && student.ticket->expires)
    rows.push_back({intl::intl("Gültig bis"),
                    ui::formatDateToLocalString(localDate(*student.ticket->expires), inputs.languageCode.value_or("de"))});
  std::string modules;
  for (const auto& model : inputs.examModels) {
    // Leaves out empty pointers and models already done or expired.
    if (!model || model->doneSince || model->expiredSince) continue;
    const std::string name = inputs.abbreviation ? inputs.abbreviation(*model).value_or("") : "";
    if (!modules.empty()) modules += ", ";
    modules += name;
  }
  // This row and the next are present even when their value is empty; only the expiry row can be
  // missing.
  rows.push_back({intl::intl("Module"), modules});
  rows.push_back({intl::intl("Fahrschule"), student.drivingSchool ? student.drivingSchool->name : std::string()});
  return rows;
}

async::Task<AccountDeletion::Outcome> AccountDeletion::run() {
  auto running = _running;
  // Nothing suspends between this check and setting the flag, so on one thread no second call
  // slips in between.
  if (*running) co_return Outcome::alreadyRunning;
  auto services = _services;
  *running = true;
  // tryAwait hands the exception back as a value, so the flag is cleared before the failure is
  // shown.
  const auto failure = (co_await async::tryAwait(services.deleteUser())).error;
  if (failure) {
    *running = false;
    if (services.showFailure) services.showFailure(failure);
    co_return Outcome::failed;
  }
  try {
    // The account is already gone here, so a failing sign-out reaches the caller as an exception,
    // not as Outcome::failed. The flag is cleared first, or later calls would all return
    // alreadyRunning.
    co_await services.signOut();
  } catch (...) {
    *running = false;
    throw;
  }
  *running = false;
  co_return Outcome::deleted;
}

}  // namespace profile
