/*
 * Works out what the booking page shows as plain values, without touching a widget. deriveBooking
 * reads the cached answers and the screen's choices in steps that build on each other: the offered
 * services, then the current one, then its instructors and filter, and last the title and body. It
 * leaves its inputs unchanged; chooseService and interceptBack edit the view state, so a caller
 * must derive again after either one.
 */
#include "screens/homepage/drivingschool_tab/booking_rules.h"

#include <algorithm>

#include "screens/homepage/drivingschool_tab/education_calendar_rules.h"
#include "widgets/tavik/text_params.h"

namespace homepage::drivingschool_tab {

namespace {

std::string trimmedName(const models::V2BookingEmployee& employee) {
  std::string name = employee.firstname + " " + employee.surname;
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  name.erase(name.begin(), std::find_if_not(name.begin(), name.end(), blank));
  // base() of the reverse search points just past the last non-blank character. An empty firstname
  // with surname "X" gives " X", then "X"; two empty names leave nothing.
  name.erase(std::find_if_not(name.rbegin(), name.rend(), blank).base(), name.end());
  return name;
}

}  // namespace

std::shared_ptr<models::V2BookingSlots> unfilteredEntry(const SlotCache& slots, std::int64_t serviceId) {
  const auto it = slots.find({serviceId, std::nullopt});
  return it == slots.end() ? nullptr : it->second;
}

BookingDerivation deriveBooking(const BookingSource& source, const BookingViewState& state, intl::TextLookup lookup) {
  static const SlotCache kNoSlots;
  const SlotCache& cache = source.slots ? *source.slots : kNoSlots;
  BookingDerivation d;
  const bool present = source.services && source.services->has_value();
  std::vector<ServicePtr> services;
  if (present)
    for (const auto& service : **source.services)
      if (service) services.push_back(service);

  // One missing answer is enough to wait, but only until the preload has completed.
  const bool waiting = present && !source.preloadCompleted &&
                       std::any_of(services.begin(), services.end(),
                                   [&](const ServicePtr& s) { return !unfilteredEntry(cache, s->id); });
  std::vector<ServicePtr> bookable;
  for (const auto& service : services) {
    const auto entry = unfilteredEntry(cache, service->id);
    // A service without an answer still counts as bookable; only an answer that refuses or has no
    // slots drops it.
    if (!entry || (entry->available && !entry->slots.empty())) bookable.push_back(service);
  }
  // With nothing bookable the full list stays, so a current service can still be found.
  d.list = !bookable.empty() ? bookable : services;
  const bool noneBookable = !services.empty() && !waiting && bookable.empty();
  if (noneBookable) {
    for (const auto& service : services) {
      const auto entry = unfilteredEntry(cache, service->id);
      if (entry && !entry->available) {
        d.refusedEntry = entry;
        break;
      }
    }
  }
  ServicePtr preselected;
  if (source.preselection)
    for (const auto& service : d.list)
      if (bookingServiceMatches(*service, *source.preselection)) {
        preselected = service;
        break;
      }
  // The search covers only the offered list: a chosen service that has dropped out of it gives way
  // to the preselected one, then to the first.
  if (state.selectedServiceId)
    for (const auto& service : d.list)
      if (service->id == *state.selectedServiceId) d.current = service;
  if (!d.current) d.current = preselected;
  if (!d.current && !d.list.empty()) d.current = d.list.front();
  // Two offered services without a preselected match make a choice; one service, or a match, skips
  // the step.
  d.hasChoice = d.list.size() >= 2 && !preselected;
  d.serviceStepShown = d.hasChoice && !state.serviceChosen;

  if (d.current) {
    if (const auto entry = unfilteredEntry(cache, d.current->id)) {
      d.instructorChoice = entry->instructorChoiceEnabled;
      d.noteEnabled = entry->noteEnabled;
      for (const auto& employee : entry->employees) {
        if (!employee) continue;
        d.employees.push_back(employee);
        d.instructorNames[employee->id] = trimmedName(*employee);
      }
    }
  }
  d.instructorChipShown = d.instructorChoice && d.employees.size() >= 2;
  // While the chip is hidden the stored filter has no effect, so nobody is left with a filter they
  // can't clear.
  if (d.instructorChipShown) d.effectiveFilter = state.instructorFilter;

  if (d.serviceStepShown || !d.current || noneBookable) {
    d.title = lookup("Fahrlektion buchen");
  } else {
    d.title = tavik::lookUpWithParams(lookup, "{service} buchen", {{"service", d.current->designation}});
  }

  // The first match wins, so the order matters: a failed request counts only without a cached
  // list, and a refusal goes before nothingFree.
  if (!present) d.body = source.servicesFailed ? BookingBody::servicesError : BookingBody::loading;
  else if (waiting) d.body = BookingBody::loading;
  else if (!d.current) d.body = BookingBody::noService;
  else if (d.refusedEntry) d.body = BookingBody::refused;
  else if (noneBookable) d.body = BookingBody::nothingFree;
  else if (d.serviceStepShown) d.body = BookingBody::serviceStep;
  else d.body = BookingBody::slotList;
  return d;
}

bool interceptBack(const BookingDerivation& derived, BookingViewState& state) {
  if (!derived.hasChoice || derived.serviceStepShown) return false;
  // Only while the slot list (or a state reached from it) shows over a real choice.
  state.serviceChosen = false;
  return true;
}

void chooseService(BookingViewState& state, std::int64_t serviceId) {
  state.selectedServiceId = serviceId;
  // The filter was picked among the previous service's instructors, so it must not carry over.
  state.instructorFilter.reset();
  state.serviceChosen = true;
}

std::string instructorChipLabel(const BookingDerivation& derived, intl::TextLookup lookup) {
  if (!derived.effectiveFilter) return lookup("Alle Fahrlehrer");
  const auto it = derived.instructorNames.find(*derived.effectiveFilter);
  return it == derived.instructorNames.end() ? lookup("Fahrlehrer") : it->second;
}

}  // namespace homepage::drivingschool_tab
