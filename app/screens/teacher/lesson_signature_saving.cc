#include "screens/teacher/lesson_signature_saving.h"

#include "ui/image/image_codec.h"
#include "utils/network/dio_parser.h"

namespace teacher {

namespace {

// Crop, upload, attach: null when the drawing was empty.
async::Task<std::shared_ptr<schemas::Image>> uploadAndAttach(SignatureSaving saving, std::string png) {
  auto cropped = co_await ui::cropTransparentSpace(ui::Bytes(png.begin(), png.end()));
  if (!cropped) co_return nullptr;
  auto file = co_await saving.upload(std::string(cropped->begin(), cropped->end()));
  // An upload answered without the picture it made saved nothing the lesson could take: a
  // failure the person is told about, never a quiet nothing.
  if (!file || !file->edges.image || file->edges.image->id.empty())
    throw network::ParseTypeError("the upload's answer carries no picture");
  co_await saving.patch(file->edges.image->id);
  auto signature = std::make_shared<schemas::Image>(*file->edges.image);
  signature->edges.file = file;
  co_return signature;
}

}  // namespace

async::Task<std::shared_ptr<schemas::Image>> saveLessonSignature(SignatureSaving saving, std::string png) {
  auto [signature, failure] = co_await async::tryAwait(uploadAndAttach(saving, std::move(png)));
  if (failure) {
    saving.report(failure);
    co_return nullptr;
  }
  co_return signature;
}

}  // namespace teacher
