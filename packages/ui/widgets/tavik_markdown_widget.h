// The Markdown view of help articles and learning resources: GitHub-flavoured Markdown (md4c)
// rendered as labels and boxes, with "tavik-widget" embeds, "%name%" placeholders, pictures,
// video tiles and article links by image address, and the editor's "#ToDo" lines left out.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/widgets/markdown_content.h"

namespace ui {

struct MarkdownHooks {
  // The value of a "%name%" placeholder, or nothing to leave it as written.
  std::function<std::optional<std::string>(std::string_view)> placeholder;
  // Embed builders by name; each gets all items (the name included).
  std::map<std::string, std::function<Gtk::Widget*(const std::vector<std::string>&)>> embeds;
  // The three meanings of an image. `picture` gets the resolved picture (asset paths already kept
  // inside the bundle); `video` gets the tile's title and the playable address; `article` the id.
  std::function<Gtk::Widget*(const MarkdownPicture&, const std::string& alt)> picture;
  std::function<void(const std::string& title, const std::string& address)> playVideo;
  std::function<Gtk::Widget*(const std::string& articleId)> article;
  // Links clicked in the text (only web, mail and phone links are links at all).
  std::function<void(const std::string&)> openLink;
};

// The hooks of views whose owner gives none; the program installs its own at start (the kit
// knows nothing of the screens they open).
void setDefaultMarkdownHooks(MarkdownHooks hooks);
const MarkdownHooks& defaultMarkdownHooks();

class TavikMarkdownWidget : public Gtk::Box {
 public:
  // The text is prepared once, here: to-do lines dropped, placeholders filled.
  TavikMarkdownWidget(const std::string& markdown, bool scrolls, MarkdownHooks hooks);
  // With the installed default hooks.
  TavikMarkdownWidget(const std::string& markdown, bool scrolls);

  // The document's blocks, top to bottom (for tests and accessibility).
  Gtk::Box& document() { return _document; }

 private:
  Gtk::ScrolledWindow _scroller;
  Gtk::Box _document{Gtk::ORIENTATION_VERTICAL, 0};
};

}  // namespace ui
