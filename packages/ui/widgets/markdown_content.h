// How the Markdown view prepares and reads its text before rendering: editor's to-do lines,
// value placeholders, the inline "tavik-widget" embeds and the three meanings of an image.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The text without every line that contains "#ToDo" (exact letter case), line end included.
std::string dropToDoLines(std::string_view markdown);

// Every "%name%" (name: ASCII letters, digits, underscores) replaced by `valueOf(name)` when that
// gives a value; unknown names stay as written.
std::string replacePlaceholders(std::string_view text,
                                const std::function<std::optional<std::string>(std::string_view)>& valueOf);

// A "<tavik-widget>…</tavik-widget>" embed: the items of its comma-separated content and the
// first one, trimmed, as its name.
struct MarkdownEmbed {
  std::string name;
  std::vector<std::string> items;
};
MarkdownEmbed parseEmbed(std::string_view content);

// Pieces of one line of text: plain text and embeds (shortest content; never across lines).
struct MarkdownPiece {
  std::string text;  // plain text when `embed` is empty
  std::optional<MarkdownEmbed> embed;
};
std::vector<MarkdownPiece> splitEmbeds(std::string_view text);

enum class MarkdownImageKind { picture, video, articleLink };

// "help:" addresses link an article; addresses whose path ends in ".mp4" (any case) are videos;
// everything else is a picture.
MarkdownImageKind imageKindOf(std::string_view address);

enum class ImageAlign { left, center, right };

// Where and how a picture is loaded and shown.
struct MarkdownPicture {
  std::string address;  // without its query; an asset path for "assets:" addresses
  bool fromAssets = false;
  ImageAlign align = ImageAlign::center;
  std::optional<double> width;
  std::optional<double> height;
  bool clickable = true;
  std::string heroTag;  // decimal 30-bit hash of `address`
};

// Nothing for an "assets:" address that would leave the asset bundle ("..", absolute, or a
// backslash): content comes from the server and must not name other files.
std::optional<MarkdownPicture> pictureOf(std::string_view address);

// The address a video tile plays: the address as written, query included, but only when it is
// http or https; nothing otherwise (local files and other protocols never reach the player).
std::optional<std::string> playableVideoAddress(std::string_view address);

// The help article a "help:" address names: host and path with every ".md" removed.
std::string articleIdOf(std::string_view address);

}  // namespace ui
