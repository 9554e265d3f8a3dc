/*
 * Turns one YAML document into a tree of YamlNode values by pulling libyaml events one at a time.
 * readYaml makes a Reader, whose document() checks the events framing the document and whose
 * node() recurses over the content. The parser's current event is the shared state: node() expects
 * the first event of its node there and leaves the last one there, so the caller moves on with
 * next(). Scalars keep their written text and get a kind, but are not converted.
 */
#include "provider/help/yaml_reader.h"

#include <yaml.h>

#include <initializer_list>
#include <map>

namespace provider {

namespace {

// Bounds the recursion of node(). The root has depth 0 and the test is "greater than", so a node
// at depth 64 is read and one at 65 throws.
constexpr int kMaxDepth = 64;

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> values) {
  for (auto value : values)
    if (text == value) return true;
  return false;
}

// Empty text fails, so a lone "-" is no integer after its sign has been removed.
bool allOf(std::string_view text, bool (*accept)(char)) {
  if (text.empty()) return false;
  for (char c : text)
    if (!accept(c)) return false;
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctal(char c) { return c >= '0' && c <= '7'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Removes one sign at most: "--1" becomes "-1", which then fails the digit test.
std::string_view withoutSign(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  return text;
}

// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool isCoreFloat(std::string_view text) {
  text = withoutSign(text);
  // For "-1.5e3" the rest is "1.5e3": one digit, one fraction digit, one exponent digit, and i
  // ends at 5, the full length. "1." and ".5" pass, while "." has no digit on either side and
  // fails.
  std::size_t i = 0, digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::size_t fraction = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++fraction;
    if (digits == 0 && fraction == 0) return false;
  } else if (digits == 0) {
    return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t exponent = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  // Leftover characters make it no number: "1.5x" stops at 3 of 4.
  return i == text.size();
}

class Reader {
 public:
  explicit Reader(std::string_view text) {
    yaml_parser_initialize(&_parser);
    // libyaml keeps a pointer to the input instead of copying it, so the text must outlive the
    // Reader.
    yaml_parser_set_input_string(&_parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~Reader() {
    if (_hasEvent) yaml_event_delete(&_event);
    yaml_parser_delete(&_parser);
  }
  // A copy would free the same parser and event buffers a second time.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  YamlNode document() {
    expect(YAML_STREAM_START_EVENT);
    next();
    // Text that is empty or holds only comments goes straight to the end of the stream and gives
    // the default node, of kind null.
    if (_event.type == YAML_STREAM_END_EVENT) return {};
    if (_event.type != YAML_DOCUMENT_START_EVENT) throw YamlError("unexpected event");
    next();
    YamlNode root = node(0);
    next();
    if (_event.type != YAML_DOCUMENT_END_EVENT) throw YamlError("unexpected event");
    next();
    // A second document would show here as another document start.
    if (_event.type != YAML_STREAM_END_EVENT) throw YamlError("expected a single document");
    return root;
  }

 private:
  void next() {
    // The old event is released and the flag cleared before parsing, so after a failed parse the
    // destructor does not delete that event again. Pointers into the old event are invalid from
    // here on.
    if (_hasEvent) yaml_event_delete(&_event);
    _hasEvent = false;
    if (!yaml_parser_parse(&_parser, &_event)) {
      std::string message = _parser.problem ? _parser.problem : "invalid YAML";
      if (_parser.context) message = std::string(_parser.context) + ", " + message;
      // libyaml counts lines and columns from 0, the message from 1.
      message += " at line " + std::to_string(_parser.problem_mark.line + 1) + ", column " +
                 std::to_string(_parser.problem_mark.column + 1);
      throw YamlError(message);
    }
    _hasEvent = true;
  }
  void expect(yaml_event_type_t type) {
    next();
    if (_event.type != type) throw YamlError("unexpected event");
  }

  static std::string anchorOf(const unsigned char* anchor) {
    return anchor ? reinterpret_cast<const char*>(anchor) : std::string();
  }

  // The node whose first event is the current one.
  YamlNode node(int depth) {
    if (depth > kMaxDepth) throw YamlError("nesting too deep");
    switch (_event.type) {
      case YAML_ALIAS_EVENT: {
        auto found = _anchors.find(anchorOf(_event.data.alias.anchor));
        if (found == _anchors.end()) throw YamlError("unknown alias");
        // The alias gets its own copy of the whole subtree, because nodes hold their children by
        // value.
        return found->second;
      }
      case YAML_SCALAR_EVENT: {
        YamlNode scalar = scalarNode();
        remember(anchorOf(_event.data.scalar.anchor), scalar);
        return scalar;
      }
      case YAML_SEQUENCE_START_EVENT: {
        // Copied now, since the next() below frees the event that owns the anchor's characters.
        const std::string anchor = anchorOf(_event.data.sequence_start.anchor);
        YamlNode list;
        list.kind = YamlNode::Kind::list;
        for (next(); _event.type != YAML_SEQUENCE_END_EVENT; next()) list.items.push_back(node(depth + 1));
        // Stored only when complete, so an alias inside its own list finds no such anchor, unless
        // an earlier node had the same name, and the tree cannot contain itself.
        remember(anchor, list);
        return list;
      }
      case YAML_MAPPING_START_EVENT: {
        const std::string anchor = anchorOf(_event.data.mapping_start.anchor);
        YamlNode mapping;
        mapping.kind = YamlNode::Kind::mapping;
        for (next(); _event.type != YAML_MAPPING_END_EVENT; next()) {
          YamlNode key = node(depth + 1);
          next();
          YamlNode value = node(depth + 1);
          // Entries keep the document's order and repeated keys are all kept; find() returns the
          // first.
          mapping.entries.emplace_back(std::move(key), std::move(value));
        }
        remember(anchor, mapping);
        return mapping;
      }
      default: throw YamlError("unexpected event");
    }
  }

  YamlNode scalarNode() {
    const auto& scalar = _event.data.scalar;
    YamlNode out;
    out.text.assign(reinterpret_cast<const char*>(scalar.value), scalar.length);
    const std::string tag = scalar.tag ? reinterpret_cast<const char*>(scalar.tag) : "";
    // Without a tag the quoting decides. With one, the tag's name alone decides and the text is
    // not checked against it: `!!int abc` has kind integer, so code that converts the text must
    // expect it to fail.
    if (tag.empty()) {
      out.kind = scalar.style == YAML_PLAIN_SCALAR_STYLE ? plainScalarKind(out.text) : YamlNode::Kind::text;
    } else if (tag == "tag:yaml.org,2002:null") {
      out.kind = YamlNode::Kind::null;
    } else if (tag == "tag:yaml.org,2002:bool") {
      out.kind = YamlNode::Kind::boolean;
    } else if (tag == "tag:yaml.org,2002:int") {
      out.kind = YamlNode::Kind::integer;
    } else if (tag == "tag:yaml.org,2002:float") {
      out.kind = YamlNode::Kind::real;
    } else {
      out.kind = YamlNode::Kind::text;
    }
    return out;
  }

  void remember(const std::string& anchor, const YamlNode& node) {
    // A reused anchor name replaces the earlier node, so an alias means the latest one before it.
    if (!anchor.empty()) _anchors[anchor] = node;
  }

  yaml_parser_t _parser;
  yaml_event_t _event{};
  bool _hasEvent = false;
  std::map<std::string, YamlNode> _anchors;
};

}  // namespace

const YamlNode* YamlNode::find(std::string_view key) const {
  // Only text keys match: the key in `1: x` is an integer and is not found as "1". The returned
  // pointer leads into `entries` and holds only while they are unchanged.
  for (const auto& [k, v] : entries)
    if (k.kind == Kind::text && k.text == key) return &v;
  return nullptr;
}

YamlNode::Kind plainScalarKind(std::string_view text) {
  using Kind = YamlNode::Kind;
  if (isOneOf(text, {"", "~", "null", "Null", "NULL"})) return Kind::null;
  if (isOneOf(text, {"true", "True", "TRUE", "false", "False", "FALSE"})) return Kind::boolean;
  // Tested before the float rule, which would accept plain digits such as "12" as well.
  if (allOf(withoutSign(text), isDigit)) return Kind::integer;
  // The prefixed forms take no sign: "0x1F" is an integer, "-0x1F" is text.
  if (text.size() > 2 && text.substr(0, 2) == "0o" && allOf(text.substr(2), isOctal)) return Kind::integer;
  if (text.size() > 2 && text.substr(0, 2) == "0x" && allOf(text.substr(2), isHex)) return Kind::integer;
  if (isCoreFloat(text)) return Kind::real;
  // A sign may precede infinity but not the not-a-number forms: "-.inf" is real, "-.nan" is text.
  if (isOneOf(withoutSign(text), {".inf", ".Inf", ".INF"}) || isOneOf(text, {".nan", ".NaN", ".NAN"})) return Kind::real;
  return Kind::text;
}

YamlNode readYaml(std::string_view text) {
  Reader reader(text);
  return reader.document();
}

}  // namespace provider
