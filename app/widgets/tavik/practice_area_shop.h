// What the practice areas use of the shop: an area's offers, how long the student's access
// lasts, and the purchase of an offer with its celebration.
#pragma once

#include <gtkmm/widget.h>

#include <memory>
#include <optional>
#include <vector>

#include "models/models/booking.h"
#include "models/records/instant.h"
#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}

namespace tavik {

// The cached shop's offers for the area, in the shop's order; none without a shop.
std::vector<std::shared_ptr<models::V2PracticeAreaOffer>> practiceAreaOffers(const provider::ApiProvider& provider,
                                                                             std::int64_t practiceAreaId);

// The latest day among the offers' `validUntil` (its UTC date, as a local day) that is not
// before today; none when every access ran out or none was bought.
std::optional<records::CivilDate> practiceAreaAccessValidUntil(
    const std::vector<std::shared_ptr<models::V2PracticeAreaOffer>>& offers, records::Instant now = records::now());

// "dd.MM.yyyy".
std::string formatAccessDate(const records::CivilDate& date);

// Opens the purchase page for the offer over the navigator of `context` and waits for it. Once
// paid: confetti, the banner "Zugang gebucht" (not waited for), true. Closed without a payment,
// or `context` gone meanwhile: false.
async::Task<bool> buyPracticeAreaAccess(Gtk::Widget& context, provider::ApiProvider& provider,
                                        std::shared_ptr<models::V2PracticeArea> area,
                                        std::shared_ptr<models::V2PracticeAreaOffer> offer);

}  // namespace tavik
