#pragma once

// The signature image that the lesson screens put into a participant's edges after an upload.

#include <memory>

#include "models/schemas/communication.h"

namespace schemas {

// An Image with the id of the image that the server made for the upload and the uploaded file in
// its `file` edge; every other field at its default (both dates now, empty lists, no question
// catalogue). Null when the answer carries no image, so callers keep the signature they have.
std::shared_ptr<Image> signatureImageFromUpload(const std::shared_ptr<File>& upload);

}  // namespace schemas
