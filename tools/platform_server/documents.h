#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform_server {

// A one-page PDF (A4, Helvetica) with a title and lines of text: the logbook exports and the
// invoices. Texts are UTF-8; characters outside Latin-1 become "?".
std::string makePdf(const std::string& title, const std::vector<std::string>& lines);

// A short silent mono WAV file: the spoken texts of the text-to-speech answer.
std::string makeSilentWav(unsigned milliseconds);

// The width and height of a PNG image from its header; false for anything that is not a PNG.
bool pngSize(std::string_view bytes, int& width, int& height);

}  // namespace platform_server
