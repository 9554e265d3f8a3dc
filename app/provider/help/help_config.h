// The help centre's content: categories of articles that ship as assets, a configuration file
// ("assets/help/de/config.json") and one Markdown file per article with a YAML property header.
#pragma once

#include <boost/json/object.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace provider {

// The help content is not what its format promises (a missing or mistyped key).
class HelpFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Who may see an article.
enum class HelpArticleViewType { signedIn, signedOut };

// "signed_in" and "signed_out"; nothing for any other text.
std::optional<HelpArticleViewType> helpArticleViewTypeFromString(std::string_view text);
// "HelpArticleViewType.signedIn", "HelpArticleViewType.signedOut".
std::string toString(HelpArticleViewType type);

struct HelpArticle {
  std::string id;  // the file name without ".md"
  std::string title;
  std::optional<std::string> description;
  std::string content;  // the Markdown body; empty when the file has no header
  std::vector<HelpArticleViewType> viewTypes;

  bool visibleTo(HelpArticleViewType type) const;

  // Reads an article file. A header that is no YAML mapping leaves the article without
  // properties (titled "Unbekannter Titel", seen by nobody). Throws HelpFormatError when
  // `title` or `description` is given but no text, or `view` is given but no list of texts.
  static HelpArticle parse(const std::string& id, std::string_view text);
};

enum class HelpCategoryIcon { questionMark, description, settings, help };

// "question_mark", "description", "settings"; anything else is the help icon.
HelpCategoryIcon helpCategoryIconOf(std::string_view text);
// The design icon's name ("question_mark", "description", "settings", "help_outline").
std::string iconName(HelpCategoryIcon icon);

struct HelpCategoryConfig {
  std::string title;
  HelpCategoryIcon icon = HelpCategoryIcon::help;
  // Never empty. An article listed in several categories is the same object in each.
  std::vector<std::shared_ptr<const HelpArticle>> articles;
};

struct HelpConfig {
  std::vector<HelpCategoryConfig> categories;

  // The first article with this id, categories and articles in order; null when there is none.
  std::shared_ptr<const HelpArticle> findArticle(std::string_view id) const;
};

// The configuration file as read, before the articles are attached.
struct HelpCategoryConfigJson {
  std::string title;
  std::string icon;
  std::vector<std::string> items;  // article ids, in display order

  // Throws HelpFormatError for a missing or mistyped key.
  static HelpCategoryConfigJson fromJson(const boost::json::object& object);
};

struct HelpConfigJson {
  std::vector<HelpCategoryConfigJson> categories;

  static HelpConfigJson fromJson(const boost::json::object& object);
};

}  // namespace provider
