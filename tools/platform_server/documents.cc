/*
 * Builds small files in memory, a one-page PDF of text lines and a silent WAV, and reads the
 * dimensions from a PNG header. Both builders return the complete file as a byte string, and the
 * lengths and offsets in it are computed from the bytes actually written.
 */
#include "documents.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>

namespace platform_server {

namespace {

// One byte per character, as the PDF font's encoding expects. A character outside Latin-1, such as
// "€", becomes "?", and text that is not valid UTF-8 becomes a single "?".
std::string latin1(const std::string& text) {
  gsize written = 0;
  gchar* converted = g_convert_with_fallback(text.c_str(), static_cast<gssize>(text.size()), "ISO-8859-1", "UTF-8", "?",
                                             nullptr, &written, nullptr);
  if (!converted) return "?";
  std::string out(converted, written);
  g_free(converted);
  return out;
}

// Brackets and backslashes are escaped, since a bare ")" could end the string early: a(b) becomes
// (a\(b\)).
std::string pdfString(const std::string& text) {
  std::string out = "(";
  for (char c : latin1(text)) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// Lowest byte first: 8000 is 0x1F40, so four bytes give 40 1F 00 00.
void appendLittle(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

std::string makePdf(const std::string& title, const std::vector<std::string>& lines) {
  // Td moves relative to the line before: the title sits at 780, the first line at 752, the next
  // at 736.
  std::string content = "BT\n/F1 16 Tf\n56 780 Td\n" + pdfString(title) + " Tj\n/F1 11 Tf\n0 -28 Td\n";
  int shown = 0;
  for (const auto& line : lines) {
    if (++shown > 60) break;  // one page
    content += pdfString(line) + " Tj\n0 -16 Td\n";
  }
  content += "ET\n";

  // The order matters: entry i becomes object i + 1, and references such as "5 0 R" rely on it.
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < std::size(objects); ++i) {
    // Taken before the object is appended, so it points at the object's number.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[24];
    // Each entry must be exactly 20 bytes, including the space before the line break, because
    // readers find entries by multiplication.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return pdf;
}

std::string makeSilentWav(unsigned milliseconds) {
  const std::uint32_t rate = 8000;
  const std::uint32_t samples = rate * milliseconds / 1000;
  std::string wav = "RIFF";
  // 36 is what follows this field besides the samples: 4 for "WAVE", 24 for the format chunk, 8
  // for the data header.
  appendLittle(wav, 36 + samples, 4);
  wav += "WAVEfmt ";
  appendLittle(wav, 16, 4);
  appendLittle(wav, 1, 2);  // PCM
  appendLittle(wav, 1, 2);  // mono
  appendLittle(wav, rate, 4);
  appendLittle(wav, rate, 4);  // bytes per second, 8-bit samples
  appendLittle(wav, 1, 2);
  appendLittle(wav, 8, 2);
  wav += "data";
  appendLittle(wav, samples, 4);
  wav.append(samples, static_cast<char>(0x80));  // silence of unsigned 8-bit PCM
  return wav;
}

bool pngSize(std::string_view bytes, int& width, int& height) {
  static constexpr std::string_view signature = "\x89PNG\r\n\x1a\n";
  // 24 bytes reach to the end of the height, and checking the size first keeps substr from
  // throwing. On false, width and height stay untouched.
  if (bytes.size() < 24 || bytes.substr(0, 8) != signature || bytes.substr(12, 4) != "IHDR") return false;
  // Highest byte first: 00 00 02 D0 gives 720. The cast to uint8_t keeps bytes from 0x80 up from
  // turning negative.
  auto big = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
  };
  width = static_cast<int>(big(16));
  height = static_cast<int>(big(20));
  return true;
}

}  // namespace platform_server
