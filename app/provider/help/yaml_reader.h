// A small YAML reader for the property headers of help articles: one document into a tree of
// nulls, booleans, numbers, texts, lists and mappings. Plain scalars are typed by the YAML core
// schema, so `title: 123` is a number and `title: "123"` a text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace provider {

class YamlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct YamlNode {
  enum class Kind { null, boolean, integer, real, text, list, mapping };
  Kind kind = Kind::null;
  // The scalar as written (for every kind but lists and mappings).
  std::string text;
  std::vector<YamlNode> items;
  std::vector<std::pair<YamlNode, YamlNode>> entries;

  // The value of the first entry whose key is the text `key`, or null when there is none.
  const YamlNode* find(std::string_view key) const;
};

// What a plain (unquoted, untagged) scalar is under the core schema.
YamlNode::Kind plainScalarKind(std::string_view text);

// The one document of `text` (null for an empty text). Throws YamlError with the reader's
// message for text that is not YAML, for more than one document and for nesting deeper than 64.
YamlNode readYaml(std::string_view text);

}  // namespace provider
