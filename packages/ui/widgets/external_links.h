// Links that leave the program: the web map search of a place, the rule that completes a link,
// and the one tap rule for every link that comes from server data (chat messages, a school's
// opening times, website, social and map links, a student's mail and phone).
#pragma once

#include <functional>
#include <optional>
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

// How the desktop opens a link; true when a program took it. The program's default asks GIO;
// tests put a recording one in. Every road that opens a link goes through it.
using DesktopLinkOpener = std::function<bool(const std::string& link)>;
DesktopLinkOpener& desktopLinkOpener();

// An address that can stand after "mailto:" as it is: letters, digits and the atom characters
// of RFC 5322, dots and "@", none of which a mail link reads as the start of a parameter.
bool isSafeMailAddress(std::string_view address);

// The scheme a link names, in lower case; none when it names none.
std::optional<std::string> linkScheme(std::string_view target);

enum class LinkTap { nothing, open, copy };
// What a tap on a link from server data does: nothing without a scheme (or for an address that
// does not read); opened for http, https, tel and for mailto to a safe address without parameters
// beyond subject, body, cc and bcc; copied for every other address, so that outside text never
// chooses the program that runs or the files a mail carries.
LinkTap linkTapFor(std::string_view target);

// The link as it is handed on: a link that names a scheme of its own keeps it ("file:",
// "smb:", "javascript:"), anything else is completed by completedExternalLink.
std::string serverLinkTarget(std::string_view link);

// Opens a link from server data by the tap rule. Its target (serverLinkTarget) is handed to
// `open` when linkTapFor says so, and when that reports failure `onFailure` gets
// "Konnte " + link + " nicht öffnen." and "Could not launch " + link is logged at debug level;
// a link the rule copies goes to `copy` (nothing without one). An empty link does nothing.
// Returns what the rule decided.
LinkTap launchExternalUrl(std::string_view link,
                          const std::function<void(const std::string&, std::function<void(bool)>)>& open,
                          std::function<void(const std::string&)> onFailure,
                          const std::function<void(const std::string&)>& copy = nullptr);
// The same through desktopLinkOpener.
LinkTap launchExternalUrl(std::string_view link, std::function<void(const std::string&)> onFailure,
                          const std::function<void(const std::string&)>& copy);

}  // namespace ui
