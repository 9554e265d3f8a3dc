// The booking screen's state machine without a display: from the cached services and slot
// answers, the preload's progress and the screen's own choices, which body shows (loading,
// nothing to book, refused, nothing free, the service step, the slot list), for which service,
// with which chips, under which title, and what the back action does.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "intl/text_lookup.h"
#include "models/models/booking.h"

namespace homepage::drivingschool_tab {

using ServicePtr = std::shared_ptr<models::V2BookingService>;
using SlotCache = std::map<std::pair<std::int64_t, std::optional<std::int64_t>>, std::shared_ptr<models::V2BookingSlots>>;

// What the screen chose; it starts fresh each time the screen opens.
struct BookingViewState {
  std::optional<std::int64_t> selectedServiceId;
  bool serviceChosen = false;
  std::optional<std::int64_t> instructorFilter;
  bool calendarMode = false;
  int reloadCounter = 0;
};

// What the data provider holds, and what the screen's own requests did.
struct BookingSource {
  const std::optional<records::List<models::V2BookingService>>* services = nullptr;
  const SlotCache* slots = nullptr;
  bool preloadCompleted = false;
  bool servicesFailed = false;
  std::optional<std::string> servicesError;
  std::optional<std::string> preselection;
};

enum class BookingBody { servicesError, loading, noService, refused, nothingFree, serviceStep, slotList };

struct BookingDerivation {
  BookingBody body = BookingBody::loading;
  std::vector<ServicePtr> list;  // the services offered
  ServicePtr current;
  bool hasChoice = false;
  bool serviceStepShown = false;
  std::shared_ptr<models::V2BookingSlots> refusedEntry;
  bool instructorChoice = true;
  bool noteEnabled = true;
  std::vector<std::shared_ptr<models::V2BookingEmployee>> employees;
  bool instructorChipShown = false;
  std::optional<std::int64_t> effectiveFilter;
  std::map<std::int64_t, std::string> instructorNames;
  std::string title;
};

// The unfiltered answer of a service, or null.
std::shared_ptr<models::V2BookingSlots> unfilteredEntry(const SlotCache& slots, std::int64_t serviceId);

BookingDerivation deriveBooking(const BookingSource& source, const BookingViewState& state,
                                intl::TextLookup lookup = intl::kProgramTexts);

// The back action while the slot list of a chosen service shows: back to the service step
// (true) when there was a choice; otherwise false, and back leaves the screen.
bool interceptBack(const BookingDerivation& derived, BookingViewState& state);

// Choosing a service in the service step.
void chooseService(BookingViewState& state, std::int64_t serviceId);

// The instructor chip's label: the filtered instructor's name, "Alle Fahrlehrer" without a
// filter, "Fahrlehrer" for an id without a name.
std::string instructorChipLabel(const BookingDerivation& derived, intl::TextLookup lookup = intl::kProgramTexts);

}  // namespace homepage::drivingschool_tab
