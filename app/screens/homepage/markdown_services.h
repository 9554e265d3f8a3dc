// What the Markdown view of help articles and learning resources shows and opens in the
// program: the grade cards and the forgetting-days box as embeds, the learning algorithm's
// forgetting days as placeholder, pictures, video tiles that open the player, cards of linked
// help articles, and web links handed to the desktop.
#pragma once

#include "ui/widgets/tavik_markdown_widget.h"

namespace provider {
class ApiProvider;
class HelpNotifier;
}  // namespace provider

namespace homepage {

// Both must outlive every view built with the hooks.
ui::MarkdownHooks markdownHooks(provider::ApiProvider& provider, provider::HelpNotifier& help);

}  // namespace homepage
