// The Markdown view in a real window: blocks, embeds, placeholders, the three meanings of an
// image and links through the opener.
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "platform/toolkit/accessibility.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/tavik_markdown_widget.h"
#include "ui_harness.h"

namespace ui {
namespace {

// Each test gets its own window harness and theme, and the theme is applied in SetUp, before the
// test body builds a view.
class MarkdownView : public ::testing::Test {
 protected:
  // gtest runs this once before it constructs the first fixture object, so the display is already
  // open when the harness member is built.
  static void SetUpTestSuite() { ui_test::openDisplay(); }
  ui_test::UiHarness ui{720, 900};
  KitTheme theme;
  void SetUp() override { theme.apply(toolkit::ColorScheme{}); }
};

// get_text gives the characters a label shows, without Pango markup, so a paragraph with links can
// be compared as plain text.
std::vector<std::string> labelTexts(Gtk::Widget& root) {
  std::vector<std::string> texts;
  for (Gtk::Widget* widget : toolkit::descendants(root))
    if (auto* label = dynamic_cast<Gtk::Label*>(widget)) texts.push_back(label->get_text());
  return texts;
}

// Compares whole label texts, not parts: "eins" would not match the label "• eins".
bool contains(const std::vector<std::string>& texts, const std::string& text) {
  for (const auto& t : texts)
    if (t == text) return true;
  return false;
}

TEST_F(MarkdownView, rendersBlocksEmbedsAndImagesByAddress) {
  // The hooks write into these four lists by reference; they are declared before the view and so
  // outlive it.
  std::vector<std::string> opened;
  std::vector<std::pair<std::string, std::string>> played;
  std::vector<std::string> pictures;
  std::vector<std::vector<std::string>> embedItems;
  MarkdownHooks hooks;
  // An empty optional leaves the token as written, which is why %unbekannt% is still there in the
  // expected paragraph.
  hooks.placeholder = [](std::string_view name) -> std::optional<std::string> {
    if (name == "learning_algo_time") return "30";
    return std::nullopt;
  };
  // The embed is found by its name without the surrounding spaces, but its items arrive untrimmed:
  // " learning_algo_time ,x" is split at the comma into " learning_algo_time " and "x".
  hooks.embeds["learning_algo_time"] = [&embedItems](const std::vector<std::string>& items) -> Gtk::Widget* {
    embedItems.push_back(items);
    return Gtk::manage(new Gtk::Label("Kasten"));
  };
  hooks.picture = [&pictures](const MarkdownPicture& picture, const std::string& alt) -> Gtk::Widget* {
    pictures.push_back(picture.address + (picture.fromAssets ? " (asset)" : ""));
    return Gtk::manage(new Gtk::Label("Bild " + alt));
  };
  hooks.playVideo = [&played](const std::string& title, const std::string& address) { played.emplace_back(title, address); };
  hooks.article = [](const std::string& id) -> Gtk::Widget* { return Gtk::manage(new Gtk::Label("Artikel " + id)); };
  hooks.openLink = [&opened](const std::string& url) { opened.push_back(url); };

  const std::string text =
      "# Lernen\n"
      "Fragen fallen nach %learning_algo_time% Tagen, 50% sicher, %unbekannt% bleibt.\n"
      "#ToDo Bild tauschen\n"
      "\n"
      "Mehr auf [unserer Seite](https://example.test/hilfe) oder [lokal](file:///etc/passwd).\n"
      "\n"
      "- eins\n- zwei <tavik-widget> learning_algo_time ,x</tavik-widget> Ende\n"
      "\n"
      "<tavik-widget>grade_card_neu</tavik-widget>\n"
      "\n"
      "![Kreuzung](assets://Images//help/kreuzung.png?align=left&width=200)\n"
      "![Ausweich](assets://images/../../../etc/passwd)\n"
      "![Einparken](https://cdn.test/einparken.MP4?t=5)\n"
      "![Datei](file:///home/x/video.mp4)\n"
      "![](help://getting-started/intro.md)\n";
  TavikMarkdownWidget view(text, true, hooks);
  ui.show(view);
  ui.waitForFrame(2);

  const auto texts = labelTexts(view.document());
  EXPECT_TRUE(contains(texts, "Lernen"));
  EXPECT_TRUE(contains(texts, "Fragen fallen nach 30 Tagen, 50% sicher, %unbekannt% bleibt."));
  // Searches inside every label, because the marker could also have ended up in the middle of a
  // paragraph.
  for (const auto& t : texts) EXPECT_EQ(t.find("ToDo"), std::string::npos) << t;
  EXPECT_TRUE(contains(texts, "• eins"));
  // An embed inside a list item cuts it into three widgets: the text before it, the embed's own
  // label and the text after it.
  EXPECT_TRUE(contains(texts, "• zwei"));
  EXPECT_TRUE(contains(texts, "Kasten"));
  EXPECT_TRUE(contains(texts, "Ende"));
  EXPECT_EQ(embedItems, (std::vector<std::vector<std::string>>{{" learning_algo_time ", "x"}}));
  // No embed is registered under this name, so a label naming the type takes its place.
  EXPECT_TRUE(contains(texts, "Unsupported content type: grade_card_neu"));
  // Just one address reaches the picture hook: its folder is in lower case, the double slash is
  // single and the query is gone. The address with "../" steps is not passed on.
  EXPECT_EQ(pictures, (std::vector<std::string>{"images/help/kreuzung.png (asset)"}));
  EXPECT_TRUE(contains(texts, "Artikel getting-started/intro"));

  ui.click("Einparken");
  // The upper-case .MP4 followed by a query still counts as a video, and the player gets the
  // address with its query intact.
  EXPECT_EQ(played, (std::vector<std::pair<std::string, std::string>>{{"Einparken", "https://cdn.test/einparken.MP4?t=5"}}));
  EXPECT_FALSE(ui.find("Datei").get_sensitive());

  // The web link is a link; the file link is only text.
  for (Gtk::Widget* widget : toolkit::descendants(view.document())) {
    auto* label = dynamic_cast<Gtk::Label*>(widget);
    if (!label || label->get_text().raw().find("Mehr auf") == std::string::npos) continue;
    const std::string markup = label->get_label();
    EXPECT_NE(markup.find("<a href=\"https://example.test/hilfe\">"), std::string::npos);
    EXPECT_EQ(markup.find("file:"), std::string::npos);
    gboolean handled = FALSE;
    // Emits the signal a click on the link would cause. A handled result of TRUE keeps GTK from
    // opening the address itself.
    g_signal_emit_by_name(label->gobj(), "activate-link", "https://example.test/hilfe", &handled);
    EXPECT_TRUE(handled);
  }
  // Also proves that the loop above found the paragraph: had no label matched, its checks would
  // have been skipped and this list would be empty.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.test/hilfe"}));
  ui.screenshot("article");
}

}  // namespace
}  // namespace ui
