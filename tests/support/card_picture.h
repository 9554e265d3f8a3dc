// A phone's screen showing a student card, photographed: the QR code of `text` on a grey picture,
// off centre, written as PNG to `path`; fails the test when it cannot be written.
#pragma once

#include <string>

namespace ui_test {

void writeCardPicture(const std::string& text, const std::string& path);

}  // namespace ui_test
