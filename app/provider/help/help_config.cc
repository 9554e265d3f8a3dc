/*
 * Turns help article files and the help configuration into typed records. HelpArticle::parse
 * splits a file into header and body, reads the header as YAML and picks out the known properties;
 * the fromJson functions check the configuration key by key. Broken YAML is logged and tolerated,
 * while a value of the wrong kind throws HelpFormatError.
 */
#include "provider/help/help_config.h"

#include <glib.h>

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "intl/intl_localizations.h"
#include "platform/json/json.h"
#include "provider/help/yaml_reader.h"
#include "ui/log/logger.h"

namespace provider {

namespace {

std::string trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

struct Header {
  std::string properties;  // the text between the marks
  std::string body;        // everything after the closing mark and the blanks after it
};

// The first "---" … "---" stretch anywhere in the file, the shortest one. Byte-wise, so a
// file that is not UTF-8 cannot make the match fail.
std::optional<Header> findHeader(std::string_view text) {
  // The first group is lazy and stops at the next "---", even one inside a property value; the
  // second takes the rest. "---\ntitle: A\n---\nText" gives "title: A" and "Text". The class
  // [\s\S] is used because a plain dot would not match line breaks. The pattern is compiled on the
  // first call and kept.
  static GRegex* pattern = g_regex_new("---\\s*([\\s\\S]*?)\\s*---\\s*([\\s\\S]*)",
                                       GRegexCompileFlags(G_REGEX_RAW | G_REGEX_OPTIMIZE), GRegexMatchFlags(0), nullptr);
  GMatchInfo* match = nullptr;
  std::optional<Header> header;
  // The length is passed explicitly because a string_view need not end in a null byte.
  if (g_regex_match_full(pattern, text.data(), static_cast<gssize>(text.size()), 0, GRegexMatchFlags(0), &match, nullptr)) {
    auto group = [&](int n) {
      // The positions are byte offsets into text, and each group is copied out, so the header
      // outlives both the match and the file text.
      gint start = -1, end = -1;
      g_match_info_fetch_pos(match, n, &start, &end);
      return start < 0 ? std::string()
                       : std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    };
    header = Header{group(1), group(2)};
  }
  // The match info is allocated even when nothing matched, so it is freed on both paths.
  g_match_info_free(match);
  return header;
}

const char* kindName(YamlNode::Kind kind) {
  switch (kind) {
    case YamlNode::Kind::null: return "null";
    case YamlNode::Kind::boolean: return "bool";
    case YamlNode::Kind::integer: return "int";
    case YamlNode::Kind::real: return "real";
    case YamlNode::Kind::text: return "text";
    case YamlNode::Kind::list: return "list";
    case YamlNode::Kind::mapping: return "mapping";
  }
  return "?";
}

// A text property: none when absent or null; fails for any other kind.
std::optional<std::string> textProperty(const YamlNode* properties, std::string_view key) {
  // A null properties pointer, meaning no usable header, reads the same as an absent key.
  const YamlNode* value = properties ? properties->find(key) : nullptr;
  if (!value || value->kind == YamlNode::Kind::null) return std::nullopt;
  // Nothing is converted: a title that the reader classes as an integer fails with "title" is int,
  // not text.
  if (value->kind != YamlNode::Kind::text)
    throw HelpFormatError("\"" + std::string(key) + "\" is " + kindName(value->kind) + ", not text");
  return value->text;
}

// The reference points into the object, so it must not outlive it. A JSON null counts as present
// here and fails in the kind checks of the callers.
const boost::json::value& required(const boost::json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  if (!value) throw HelpFormatError("\"" + std::string(key) + "\" is missing");
  return *value;
}

std::string requiredText(const boost::json::object& object, std::string_view key) {
  const auto& value = required(object, key);
  if (!value.is_string()) throw HelpFormatError("\"" + std::string(key) + "\" is " + json::kindName(value) + ", not text");
  return std::string(value.get_string());
}

const boost::json::array& requiredList(const boost::json::object& object, std::string_view key) {
  const auto& value = required(object, key);
  if (!value.is_array()) throw HelpFormatError("\"" + std::string(key) + "\" is " + json::kindName(value) + ", not a list");
  return value.get_array();
}

}  // namespace

std::optional<HelpArticleViewType> helpArticleViewTypeFromString(std::string_view text) {
  if (text == "signed_in") return HelpArticleViewType::signedIn;
  if (text == "signed_out") return HelpArticleViewType::signedOut;
  return std::nullopt;
}

std::string toString(HelpArticleViewType type) {
  return type == HelpArticleViewType::signedIn ? "HelpArticleViewType.signedIn" : "HelpArticleViewType.signedOut";
}

bool HelpArticle::visibleTo(HelpArticleViewType type) const {
  for (auto each : viewTypes)
    if (each == type) return true;
  return false;
}

HelpArticle HelpArticle::parse(const std::string& id, std::string_view text) {
  HelpArticle article;
  article.id = id;
  // Declared outside the blocks below because props points into it until the end of the function.
  std::optional<YamlNode> properties;
  if (auto header = findHeader(text)) {
    try {
      // Text that is valid YAML but no mapping, such as a bare word, is passed over without a log
      // line.
      YamlNode document = readYaml(trimmed(header->properties));
      if (document.kind == YamlNode::Kind::mapping) properties = std::move(document);
    } catch (const YamlError& error) {
      ui::Logger().debug("Error parsing YAML for " + id + ": " + error.what());
    }
    // Placed after the catch so that an article with a broken header still keeps its body.
    article.content = trimmed(header->body);
  }
  const YamlNode* props = properties ? &*properties : nullptr;
  const auto title = textProperty(props, "title");
  // Covers an absent and a null title; a title given as empty text stays empty.
  article.title = title ? *title : intl::intl("Unbekannter Titel");
  article.description = textProperty(props, "description");
  if (const YamlNode* view = props ? props->find("view") : nullptr; view && view->kind != YamlNode::Kind::null) {
    if (view->kind != YamlNode::Kind::list)
      throw HelpFormatError(std::string("\"view\" is ") + kindName(view->kind) + ", not a list");
    for (const auto& item : view->items) {
      if (item.kind != YamlNode::Kind::text)
        throw HelpFormatError(std::string("an element of \"view\" is ") + kindName(item.kind) + ", not text");
      // Unknown names are skipped, not refused: "signed_in" with "admin" yields signedIn alone,
      // and a list of only unknown names leaves the article visible to nobody.
      if (auto type = helpArticleViewTypeFromString(item.text)) article.viewTypes.push_back(*type);
    }
  }
  return article;
}

HelpCategoryIcon helpCategoryIconOf(std::string_view text) {
  if (text == "question_mark") return HelpCategoryIcon::questionMark;
  if (text == "description") return HelpCategoryIcon::description;
  if (text == "settings") return HelpCategoryIcon::settings;
  return HelpCategoryIcon::help;
}

std::string iconName(HelpCategoryIcon icon) {
  switch (icon) {
    case HelpCategoryIcon::questionMark: return "question_mark";
    case HelpCategoryIcon::description: return "description";
    case HelpCategoryIcon::settings: return "settings";
    // Leaves the switch for the shared return, which also serves a value outside the enumeration.
    case HelpCategoryIcon::help: break;
  }
  return "help_outline";
}

// Returns shared ownership, so the article stays valid after the configuration is gone.
std::shared_ptr<const HelpArticle> HelpConfig::findArticle(std::string_view id) const {
  for (const auto& category : categories)
    for (const auto& article : category.articles)
      if (article->id == id) return article;
  return nullptr;
}

HelpCategoryConfigJson HelpCategoryConfigJson::fromJson(const boost::json::object& object) {
  HelpCategoryConfigJson category;
  category.title = requiredText(object, "title");
  category.icon = requiredText(object, "icon");
  // Only the kind of each item is checked. An empty list passes, and so does an id that no article
  // has, so whoever attaches the articles has to deal with both.
  for (const auto& item : requiredList(object, "items")) {
    if (!item.is_string()) throw HelpFormatError(std::string("an item is ") + json::kindName(item) + ", not text");
    category.items.emplace_back(item.get_string());
  }
  return category;
}

HelpConfigJson HelpConfigJson::fromJson(const boost::json::object& object) {
  HelpConfigJson config;
  for (const auto& category : requiredList(object, "categories")) {
    if (!category.is_object())
      throw HelpFormatError(std::string("a category is ") + json::kindName(category) + ", not an object");
    // An error in one category leaves through here, so the caller gets a whole configuration or
    // none.
    config.categories.push_back(HelpCategoryConfigJson::fromJson(category.get_object()));
  }
  return config;
}

}  // namespace provider
