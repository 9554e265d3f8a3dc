#include "ui/widgets/external_links.h"

#include <glib.h>

#include "ui/log/logger.h"

#include <charconv>
#include <cmath>

namespace ui {
namespace {

std::string shortestDouble(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // Whole numbers read "16.0"; exponents ("1e+21") are left as the shortest form gives them.
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

bool startsWithCaseless(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string buildUniversalMapsUrl(std::string_view searchBase, double latitude, double longitude) {
  return std::string(searchBase) + "/maps/search/?api=1&query=" + shortestDouble(latitude) + "," + shortestDouble(longitude);
}

std::string completedExternalLink(std::string_view link) {
  for (std::string_view scheme : {"tel:", "mailto:", "http://", "https://"})
    if (startsWithCaseless(link, scheme)) return std::string(link);
  return "https://" + std::string(link);
}

void launchExternalUrl(std::string_view link, const std::function<void(const std::string&, std::function<void(bool)>)>& open,
                       std::function<void(const std::string&)> onFailure) {
  if (link.empty()) return;
  std::string completed = completedExternalLink(link);
  open(completed, [completed, onFailure = std::move(onFailure)](bool opened) {
    if (opened) return;
    Logger().debug("Could not launch " + completed);
    if (onFailure) onFailure("Konnte " + completed + " nicht öffnen.");
  });
}

}  // namespace ui
