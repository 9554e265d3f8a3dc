/*
 * Builds an Image around an uploaded file, taking its id from the image edge of that upload.
 */
#include "models/schemas/extensions/communication_image.h"

namespace schemas {

std::shared_ptr<Image> signatureImageFromUpload(const std::shared_ptr<File>& upload) {
  // The upload is tested first because the second test dereferences it.
  if (!upload || !upload->edges.image) return nullptr;
  auto image = std::make_shared<Image>();
  image->id = upload->edges.image->id;
  image->edges.file = upload;
  return image;
}

}  // namespace schemas
