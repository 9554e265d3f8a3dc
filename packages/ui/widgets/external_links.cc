/*
 * Turns link text into an address and decides by its scheme whether a tap opens it, copies it or
 * does nothing. launchExternalUrl runs the whole path: serverLinkTarget settles the address,
 * linkTapFor judges that completed form, and the result goes to the opener or the copy action. The
 * judging must follow the completion, since a bare host has no scheme and would come out as
 * nothing. The shorter overload ends in the shared desktopLinkOpener, which can be replaced.
 */
#include "ui/widgets/external_links.h"

#include <gio/gio.h>
#include <glib.h>

#include "ui/log/logger.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>

namespace ui {
namespace {

// to_chars ignores the locale, so the decimal mark is a point and cannot be mixed up with the
// comma between two coordinates. It writes no terminating zero, hence the string ends at
// result.ptr.
std::string shortestDouble(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // Whole numbers read "16.0"; exponents ("1e+21") are left as the shortest form gives them.
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// The length test comes first because a view need not end in a zero byte, and the comparison could
// otherwise read past it.
bool startsWithCaseless(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::string> schemeOf(std::string_view target) {
  const std::string copy(target);
  g_autofree char* scheme = g_uri_parse_scheme(copy.c_str());
  if (!scheme) return std::nullopt;
  return lowerAscii(scheme);
}

// A mailto link that only addresses a safe address, names a subject or prefills a body:
// parameters such as "attach" would let a message choose files for the mail program to send.
bool isPlainMailLink(std::string_view target) {
  const auto colon = target.find(':');
  const auto query = target.find('?');
  const std::string_view address = target.substr(colon + 1, query == std::string_view::npos ? query : query - colon - 1);
  if (!isSafeMailAddress(address)) return false;
  if (query == std::string_view::npos) return true;
  std::string_view rest = target.substr(query + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const std::string name = lowerAscii(pair.substr(0, pair.find('=')));
    // Names are compared undecoded, so one written with percent escapes matches none of the four
    // and is refused. Empty names, as from "&&", are passed over.
    if (!name.empty() && name != "subject" && name != "body" && name != "cc" && name != "bcc") return false;
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return true;
}

// A scheme the link names itself: "x.at:80" or "localhost:8080" are a host and a port.
bool namesScheme(std::string_view link) {
  const auto scheme = schemeOf(link);
  if (!scheme || scheme->find('.') != std::string::npos) return false;
  // For "localhost:8080" this is 10, where the digit 8 marks a port. "tel:0123" fails the same
  // test, but completedExternalLink keeps its prefix anyway.
  const std::size_t after = scheme->size() + 1;
  return after >= link.size() || !(link[after] >= '0' && link[after] <= '9');
}

}  // namespace

std::optional<std::string> linkScheme(std::string_view target) { return schemeOf(target); }

// One opener serves the whole program: assigning through the returned reference replaces it for
// later links.
DesktopLinkOpener& desktopLinkOpener() {
  static DesktopLinkOpener opener = [](const std::string& link) {
    GError* error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(link.c_str(), nullptr, &error);
    g_clear_error(&error);
    return opened;
  };
  return opener;
}

bool isSafeMailAddress(std::string_view address) {
  static constexpr std::string_view extra = "!$'*+-/=^_`{|}~.@";
  return std::all_of(address.begin(), address.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           extra.find(c) != std::string_view::npos;
  });
}

LinkTap linkTapFor(std::string_view target) {
  const auto scheme = schemeOf(target);
  if (!scheme) return LinkTap::nothing;
  const std::string copy(target);
  // An address that GLib cannot parse is dropped before its scheme counts, so it is not even
  // copied.
  if (!g_uri_is_valid(copy.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr)) return LinkTap::nothing;
  if (*scheme == "http" || *scheme == "https" || *scheme == "tel") return LinkTap::open;
  if (*scheme == "mailto") return isPlainMailLink(target) ? LinkTap::open : LinkTap::copy;
  return LinkTap::copy;
}

std::string serverLinkTarget(std::string_view link) {
  if (namesScheme(link)) return std::string(link);
  return completedExternalLink(link);
}

std::string buildUniversalMapsUrl(std::string_view searchBase, double latitude, double longitude) {
  return std::string(searchBase) + "/maps/search/?api=1&query=" + shortestDouble(latitude) + "," + shortestDouble(longitude);
}

std::string completedExternalLink(std::string_view link) {
  for (std::string_view scheme : {"tel:", "mailto:", "http://", "https://"})
    if (startsWithCaseless(link, scheme)) return std::string(link);
  return "https://" + std::string(link);
}

LinkTap launchExternalUrl(std::string_view link,
                          const std::function<void(const std::string&, std::function<void(bool)>)>& open,
                          std::function<void(const std::string&)> onFailure,
                          const std::function<void(const std::string&)>& copy) {
  if (link.empty()) return LinkTap::nothing;
  std::string completed = serverLinkTarget(link);
  const LinkTap tap = linkTapFor(completed);
  if (tap == LinkTap::nothing) return tap;
  if (tap == LinkTap::copy) {
    Logger().debug("Not opened, copied: a link of scheme " + schemeOf(completed).value_or("?"));
    if (copy) copy(completed);
    return tap;
  }
  // The callback owns its copies of the address and of onFailure, because `open` may report back
  // after this function has returned.
  open(completed, [completed, onFailure = std::move(onFailure)](bool opened) {
    if (opened) return;
    Logger().debug("Could not launch " + completed);
    if (onFailure) onFailure("Konnte " + completed + " nicht öffnen.");
  });
  return tap;
}

LinkTap launchExternalUrl(std::string_view link, std::function<void(const std::string&)> onFailure,
                          const std::function<void(const std::string&)>& copy) {
  auto open = [](const std::string& url, std::function<void(bool)> done) { done(desktopLinkOpener()(url)); };
  return launchExternalUrl(link, open, std::move(onFailure), copy);
}

}  // namespace ui
