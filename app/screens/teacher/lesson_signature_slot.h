// One signer's signature card on a lesson page: the card shows a new signature only once the
// lesson took it (the drawing is cropped, uploaded, then the lesson is told its picture).
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

#include "models/schemas/communication.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}

namespace teacher {

class SignatureSlot : public Gtk::Box {
 public:
  struct Signer {
    std::shared_ptr<schemas::Image> current;
    std::string firstname, surname, signerID;
    bool active = false;
    std::function<void(std::string)> select;
    // Tells the lesson the picture of this id is the signature.
    std::function<async::Task<void>(std::string)> patch;
    // Writes the saved signature into the signer's record of the lesson.
    std::function<void(std::shared_ptr<schemas::Image>)> stored;
  };

  // `provider` must outlive the slot.
  SignatureSlot(provider::ApiProvider& provider, Signer signer);

 private:
  void _build();
  async::Task<void> _save(std::string png);

  provider::ApiProvider& _provider;
  Signer _signer;
  async::Liveness _liveness;
};

// Whose signature a card takes, which also says how the lesson is told of it.
enum class SignerKind { courseLessonStudent, drivingLessonEmployee, drivingLessonStudent };

// The signer as the lesson's record holds them.
struct SignerPerson {
  std::string id;  // the student's or the employee's
  std::string firstname, surname;
  // The signature field of the signer's entry in the lesson record, holding the entry: the card
  // shows it, and a saved signature is written into it.
  std::shared_ptr<std::shared_ptr<schemas::Image>> signature;
};

// The card's signer, not active and selecting nothing: the caller sets both.
SignatureSlot::Signer makeSigner(SignerKind kind, const std::string& lessonID, SignerPerson person,
                                 provider::ApiProvider& provider);

// The address of a picture's file, empty without one.
std::string cdnPathOf(const std::shared_ptr<schemas::Image>& image);

}  // namespace teacher
