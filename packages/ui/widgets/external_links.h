// Links that leave the program: the web map search of a place, and the rule that completes a
// link before the desktop opens it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ui {

// The map service's search of a position: `searchBase` (scheme and host, a setting) +
// "/maps/search/?api=1&query=" + latitude + "," + longitude, each number in the shortest form
// that reads back as the same double, whole numbers with ".0".
std::string buildUniversalMapsUrl(std::string_view searchBase, double latitude, double longitude);

// A link as it is handed to the desktop: "https://" in front unless it already starts with
// "tel:", "mailto:", "http://" or "https://" (in any letter case).
std::string completedExternalLink(std::string_view link);

// Hands a completed link to `open` (the URL opener, which refuses schemes other than web, mail
// and phone); when it reports failure, calls `onFailure` with "Konnte " + link + " nicht öffnen."
// and logs "Could not launch " + link at debug level. An empty link does nothing.
void launchExternalUrl(std::string_view link, const std::function<void(const std::string&, std::function<void(bool)>)>& open,
                       std::function<void(const std::string&)> onFailure);

}  // namespace ui
