// The profile's rules without a display: the confirmation word of the account deletion, the
// names the avatars show, the rows of the ticket card, and the deletion road.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/task.h"

namespace models {
struct V2Student;
struct V2ExamModel;
}  // namespace models

namespace profile {

// "LÖSCHEN" in the current language, upper-cased.
std::string confirmationWord();
// Whether the typed text, upper-cased, is exactly the word (no trimming).
bool confirmationMatches(std::string_view typed, std::string_view word);

// The first name, a blank and the surname as stored.
std::string fullName(const models::V2Student& student);
// Trimmed, every run of non-blanks with its first letter upper case and the rest lower case.
std::string capitalizeWords(std::string_view text);
// The small avatar's name: first name and surname, each capitalised, joined by a blank.
std::string avatarName(const models::V2Student& student);
// The picture's address, or none without a picture.
std::optional<std::string> pictureUrl(const models::V2Student& student);

struct TicketDetail {
  std::string label;
  std::string value;
  bool operator==(const TicketDetail&) const = default;
};

struct TicketInputs {
  // The current language's code for the expiry date ("de" when none is known).
  std::optional<std::string> languageCode;
  // The learning state's exam models, in its order.
  std::vector<std::shared_ptr<models::V2ExamModel>> examModels;
  // An abbreviation map in the current language (the provider's localize).
  std::function<std::optional<std::string>(const models::V2ExamModel&)> abbreviation;
};

// "Gültig bis" (only with a ticket that has an expiry date), "Module" (the current models'
// abbreviations joined by ", ") and "Fahrschule", in this order; labels translated, not yet
// upper-cased.
std::vector<TicketDetail> ticketDetails(const models::V2Student& student, const TicketInputs& inputs);

// The deletion of the signed-in account. The user is signed out only once the server has
// confirmed the deletion; a failed request shows its error and leaves the sign-in as it was.
class AccountDeletion {
 public:
  struct Services {
    // DELETE "user"; throws on any failure.
    std::function<async::Task<void>()> deleteUser;
    // Shows the shared error dialog for a failure; does not wait for it.
    std::function<void(std::exception_ptr)> showFailure;
    // Removes the sign-in and returns to the sign-in road.
    std::function<async::Task<void>()> signOut;
  };
  enum class Outcome { deleted, failed, alreadyRunning };

  explicit AccountDeletion(Services services) : _services(std::move(services)) {}

  // One request at a time: a second press while one runs sends nothing. The road may outlive
  // this object (the sign-out replaces the page that owns it): it touches only its own copies.
  async::Task<Outcome> run();
  bool running() const { return *_running; }

 private:
  Services _services;
  std::shared_ptr<bool> _running = std::make_shared<bool>(false);
};

}  // namespace profile
