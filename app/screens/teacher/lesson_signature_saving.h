// Saving a signature drawn on a lesson page: crop the drawing, upload it, then tell the lesson
// which picture is the signature. The signature counts as saved only once the lesson took it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "models/schemas/communication.h"
#include "platform/async/task.h"
#include "utils/network/dialogs.h"

namespace teacher {

struct SignatureSaving {
  // The PNG bytes to the stored file (whose edge `image` is the new picture).
  std::function<async::Task<std::shared_ptr<schemas::File>>(std::string)> upload;
  // Tells the server the lesson's signature is the picture of this id.
  std::function<async::Task<void>(std::string)> patch;
  network::FailureReporter report = network::DialogExtension::reporter();
};

// The new signature, or null: when nothing was drawn, or a step failed (then reported; an upload
// answered without its picture is such a failure). Only a non-null result may be shown and
// written into the lesson.
async::Task<std::shared_ptr<schemas::Image>> saveLessonSignature(SignatureSaving saving, std::string png);

}  // namespace teacher
