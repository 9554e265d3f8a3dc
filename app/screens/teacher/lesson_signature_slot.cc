/*
 * Shows one signer's signature card and rebuilds it once a new drawing has been saved. makeSigner
 * turns an entry of the lesson record into a Signer whose callbacks know the lesson, the person
 * and the place to write the picture back. The card's save callback starts _save, which uploads
 * the drawing, patches the lesson, stores the picture in the record and then redraws, in that
 * order. The slot can be destroyed while the save is awaited, so the last step depends on the
 * liveness guard.
 */
#include "screens/teacher/lesson_signature_slot.h"

#include "models/models/communication.h"
#include "provider/api/api_provider.h"
#include "screens/teacher/lesson_signature_saving.h"
#include "utils/network/websockets/signopad.h"
#include "widgets/mydrivingschool/L17/signature_card.h"

namespace teacher {

SignatureSlot::Signer makeSigner(SignerKind kind, const std::string& lessonID, SignerPerson person,
                                 provider::ApiProvider& provider) {
  SignatureSlot::Signer signer;
  // Read before person.signature is moved into the stored callback below. The outer pointer must
  // not be null; the picture it holds may be.
  signer.current = *person.signature;
  signer.firstname = std::move(person.firstname);
  signer.surname = std::move(person.surname);
  signer.signerID = person.id;
  // The lambda keeps copies of both ids but only a reference to the provider, which must therefore
  // outlive each copy of the signer.
  signer.patch = [kind, &provider, lessonID, signerID = person.id](std::string imageID) {
    auto body = std::make_shared<models::SignaturePatch>();
    body->signatureImageID = imageID;
    switch (kind) {
      case SignerKind::courseLessonStudent:
        return provider.patchEmployeeCourseLessonStudentSignature(lessonID, signerID, body);
      case SignerKind::drivingLessonEmployee:
        return provider.patchEmployeeDrivingLessonEmployeeSignature(lessonID, signerID, body);
      case SignerKind::drivingLessonStudent: break;
    }
    // The driving lesson's student leaves the switch by its break and is patched here, so the
    // lambda returns a task on each path.
    return provider.patchEmployeeDrivingLessonStudentSignature(lessonID, signerID, body);
  };
  signer.stored = [signature = std::move(person.signature)](std::shared_ptr<schemas::Image> image) {
    *signature = std::move(image);
  };
  return signer;
}

std::string cdnPathOf(const std::shared_ptr<schemas::Image>& image) {
  return image && image->edges.file ? image->edges.file->cdnPath : std::string();
}

SignatureSlot::SignatureSlot(provider::ApiProvider& provider, Signer signer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _signer(std::move(signer)) {
  _build();
}

void SignatureSlot::_build() {
  // get_children returns its own list, so taking children out of the box does not disturb the
  // loop.
  for (auto* child : get_children()) remove(*child), delete child;
  mydrivingschool::SignatureCardOptions options;
  if (_signer.current) {
    options.signature = std::make_shared<models::V2Image>();
    options.signature->id = _signer.current->id;
    options.signature->url = cdnPathOf(_signer.current);
  }
  options.firstname = _signer.firstname;
  options.surname = _signer.surname;
  options.signerID = _signer.signerID;
  options.active = _signer.active;
  options.select = _signer.select;
  options.padAnswers = [] { return websockets::Signopad::serviceAnswers(); };
  options.save = [this, alive = _liveness.guard()](std::any, std::string png) {
    if (alive) async::spawn(_save(std::move(png)));
  };
  pack_start(*Gtk::manage(new mydrivingschool::SignatureCardWrapperLegacy(options)), false, false);
  show_all();
}

async::Task<void> SignatureSlot::_save(std::string png) {
  // Only what is copied here is touched once the slot may have gone.
  auto alive = _liveness.guard();
  auto stored = _signer.stored;
  SignatureSaving saving;
  // Captures the provider rather than the slot, so an upload under way does not depend on the
  // slot.
  saving.upload = [&provider = _provider](std::string bytes) { return provider.uploadImageFromRam(std::move(bytes)); };
  saving.patch = _signer.patch;
  auto signature = co_await saveLessonSignature(std::move(saving), std::move(png));
  if (!signature) co_return;
  // The record takes the signature even when the slot has gone, for the lesson has already
  // accepted it.
  if (stored) stored(signature);
  if (!alive) co_return;
  _signer.current = signature;
  _build();
}

}  // namespace teacher
