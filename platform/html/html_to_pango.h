// Server HTML (chat messages, notices) as GtkLabel markup, through an allow-list: inline
// formatting, line breaks, paragraphs, lists and links survive; every other element gives only
// its text, and scripts, styles, frames and pictures give nothing. Nothing is fetched.
#pragma once

#include <string>
#include <string_view>

namespace html {

// Which anchors stay links.
enum class LinkAddresses {
  webAndContact,  // http, https, mailto and tel addresses
  anyWithScheme,  // every address with a scheme; the label's owner decides what a tap does
};

// Whether links carry titles (GTK shows a link's title as its tooltip).
enum class LinkTitles {
  none,
  // Each link's target as its title; a link whose text is a web address of another host than its
  // target's gets " (" + the target's host + ")" after it, so a shown address cannot pass for
  // the one that opens.
  targetAndForeignHost,
};

// Markup for gtk_label_set_markup: text escaped, whitespace collapsed as a browser would, blocks
// separated by blank lines, list items on lines of their own ("• " or "n. "). Links keep their
// href as `links` says (the label's "activate-link" hands them on); other anchors show their
// text alone. Never fails: broken HTML is read the way browsers read it.
std::string htmlToPango(std::string_view html, LinkAddresses links = LinkAddresses::webAndContact,
                        LinkTitles titles = LinkTitles::none);

// The same, also saying whether any text shows (other than blanks and no-break spaces).
struct PangoText {
  std::string markup;
  bool showsText = false;
};
PangoText htmlToPangoText(std::string_view html, LinkAddresses links, LinkTitles titles);

}  // namespace html
