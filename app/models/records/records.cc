/*
 * Converts records to and from JSON by table: a TypeInfo gives each field's key, slot and offset,
 * and readField, writeField and writeFieldText switch on the slot to reach the member in the raw
 * record. A text is parsed by simdjson, with the JSON library's values as fallback, or taken piece
 * by piece from a TextSource; nested records are built by readRecordFrom on each path. Reads on
 * one thread share a record count, opened by ReadBudget. Writers keep a stack of the records being
 * written, so that a cycle ends in null. A new slot needs a case in all three switches.
 */
#include "models/records/records.h"

#include <boost/json.hpp>
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <cmath>
#include <new>
#include <simdjson.h>
#include <type_traits>

#include "models/records/json.h"
#include "models/records/records_impl.h"
#include "platform/json/limits.h"

namespace bj = boost::json;

namespace records {
namespace {

// The member is found by its byte offset alone, so V must be exactly the type that the field's
// slot stands for. Nothing checks this at run time; the switches on the slot are what keeps the
// two in step.
template <class V>
V& at(void* record, const FieldInfo& f) {
  return *reinterpret_cast<V*>(static_cast<char*>(record) + f.offset);
}

template <class V>
const V& at(const void* record, const FieldInfo& f) {
  return *reinterpret_cast<const V*>(static_cast<const char*>(record) + f.offset);
}

// The offsets are measured on a list of this empty type and then used for lists of real record
// types. That holds as long as the layout of OptionalList does not depend on its element type.
struct AnyRecord {};
constexpr std::size_t kPresentOffset = offsetof(OptionalList<AnyRecord>, _present);
constexpr std::size_t kListOffset = offsetof(OptionalList<AnyRecord>, _list);

// Treats a typed record list as the untyped AnyList, so both must have the same layout.
AnyList& listAt(void* record, const FieldInfo& f) {
  return *reinterpret_cast<AnyList*>(static_cast<char*>(record) + f.offset);
}
const AnyList& listAt(const void* record, const FieldInfo& f) {
  return *reinterpret_cast<const AnyList*>(static_cast<const char*>(record) + f.offset);
}
// A present but empty edge list and an absent one differ in this flag alone: the first is written
// as [], the second as null.
bool& presentOf(void* record, const FieldInfo& f) {
  return *reinterpret_cast<bool*>(static_cast<char*>(record) + f.offset + kPresentOffset);
}
bool presentOf(const void* record, const FieldInfo& f) {
  return *reinterpret_cast<const bool*>(static_cast<const char*>(record) + f.offset + kPresentOffset);
}
AnyList& edgeListAt(void* record, const FieldInfo& f) {
  return *reinterpret_cast<AnyList*>(static_cast<char*>(record) + f.offset + kListOffset);
}
const AnyList& edgeListAt(const void* record, const FieldInfo& f) {
  return *reinterpret_cast<const AnyList*>(static_cast<const char*>(record) + f.offset + kListOffset);
}

// The reader works on two views of a parsed text: the JSON library's values (records built from
// values in memory) and simdjson's document (records read straight from the bytes). The
// overloads below are all that differs between them.
using Element = simdjson::dom::element;

// Both parsers' types are brought to one set of kinds, so the templates below can check a value
// before they take it out.
bj::kind kindOf(const bj::value& v) { return v.kind(); }
bj::kind kindOf(const Element& v) {
  switch (v.type()) {
    case simdjson::dom::element_type::ARRAY: return bj::kind::array;
    case simdjson::dom::element_type::OBJECT: return bj::kind::object;
    case simdjson::dom::element_type::INT64: return bj::kind::int64;
    case simdjson::dom::element_type::UINT64: return bj::kind::uint64;
    case simdjson::dom::element_type::DOUBLE: return bj::kind::double_;
    case simdjson::dom::element_type::STRING: return bj::kind::string;
    case simdjson::dom::element_type::BOOL: return bj::kind::bool_;
    case simdjson::dom::element_type::NULL_VALUE: return bj::kind::null;
  }
  return bj::kind::null;
}

// The view points into the parsed value or the parser's string buffer, so it must be copied before
// that goes away or is parsed over.
std::string_view textOf(const bj::value& v) { return {v.get_string().data(), v.get_string().size()}; }
// value_unsafe skips simdjson's error check, here and in the accessors below. Callers must have
// checked kindOf first; on another kind the result means nothing.
std::string_view textOf(const Element& v) { return v.get_string().value_unsafe(); }
bool boolOf(const bj::value& v) { return v.get_bool(); }
bool boolOf(const Element& v) { return v.get_bool().value_unsafe(); }
std::int64_t intOf(const bj::value& v) { return v.get_int64(); }
std::int64_t intOf(const Element& v) { return v.get_int64().value_unsafe(); }
std::uint64_t uintOf(const bj::value& v) { return v.get_uint64(); }
std::uint64_t uintOf(const Element& v) { return v.get_uint64().value_unsafe(); }
double realOf(const bj::value& v) { return v.get_double(); }
double realOf(const Element& v) { return v.get_double().value_unsafe(); }

const bj::array& arrayOf(const bj::value& v) { return v.get_array(); }
// simdjson's array is a small handle returned by value, while the Boost overload gives a
// reference. readArray keeps this difference with decltype(auto).
simdjson::dom::array arrayOf(const Element& v) { return v.get_array().value_unsafe(); }
std::size_t sizeOf(const bj::array& a) { return a.size(); }
std::size_t sizeOf(const simdjson::dom::array& a) { return a.size(); }

// A whole value as the JSON library holds it, for the slots that keep JSON as it came.
const bj::value& toValue(const bj::value& v) { return v; }
// Recurses once per nesting level; the depth is bounded because the parsers here are allocated
// with json::kMaxDepth.
bj::value toValue(const Element& v) {
  switch (v.type()) {
    case simdjson::dom::element_type::ARRAY: {
      bj::array out;
      const auto items = v.get_array().value_unsafe();
      out.reserve(items.size());
      for (Element item : items) out.push_back(toValue(item));
      return out;
    }
    case simdjson::dom::element_type::OBJECT: {
      bj::object out;
      const simdjson::dom::object entries = v.get_object().value_unsafe();
      // Assigning through the key lets the last of repeated keys win.
      for (auto entry : entries) out[bj::string_view(entry.key.data(), entry.key.size())] = toValue(entry.value);
      return out;
    }
    case simdjson::dom::element_type::INT64: return intOf(v);
    case simdjson::dom::element_type::UINT64: return uintOf(v);
    case simdjson::dom::element_type::DOUBLE: return realOf(v);
    case simdjson::dom::element_type::STRING: {
      const std::string_view s = textOf(v);
      return bj::string(bj::string_view(s.data(), s.size()));
    }
    case simdjson::dom::element_type::BOOL: return boolOf(v);
    case simdjson::dom::element_type::NULL_VALUE: break;
  }
  return nullptr;
}
bj::object toObject(const bj::value& v) { return v.get_object(); }
// The converted value is a temporary, so its object is moved out instead of being copied.
bj::object toObject(const Element& v) { return std::move(toValue(v).get_object()); }

// Marked noreturn so that a switch whose default ends here needs no value to return. The key is
// null for a value at the top of a text, and the error then carries an empty key.
template <class V>
[[noreturn]] void fail(const char* expected, const V& found, const char* key) {
  throw CastError(expected, json::kindName(kindOf(found)), key ? key : "");
}

// No list of a record holds more than the JSON reader's limit, whichever parser read the text,
// and one read builds at most kMaxRecordsPerRead records: elements of a few bytes each must not
// grow into gigabytes of records.
constexpr std::size_t kMaxRecordsPerRead = 4'000'000;
// Kept per thread, so reads running side by side do not use up each other's allowance.
thread_local std::size_t recordsRead = 0;
thread_local int readDepth = 0;

// Opened by every entry point: the count starts with the outermost read.
struct ReadBudget {
  // Entry points may nest. When a list is read in parts, each part opens a budget of its own
  // inside the outer one; as the depth is then already 1, the count runs on and all parts together
  // share the 4,000,000 records.
  ReadBudget() {
    if (readDepth++ == 0) recordsRead = 0;
  }
  // Runs on an exception too, so a failed read does not leave the depth above zero, which would
  // keep later reads from starting a fresh count.
  ~ReadBudget() { --readDepth; }
  // A copy would lower the depth a second time without having raised it.
  ReadBudget(const ReadBudget&) = delete;
  ReadBudget& operator=(const ReadBudget&) = delete;
};

// The 4,000,000th record still passes and the next one throws.
void countRecord(const char* key) {
  if (++recordsRead > kMaxRecordsPerRead)
    throw CastError("at most " + std::to_string(kMaxRecordsPerRead) + " records", "more", key ? key : "");
}

// Checks the kind, then the length, before any caller reserves room for the elements. The return
// type is a reference for Boost arrays and a value for simdjson's handle; callers bind both to a
// const reference, which keeps the handle alive.
template <class V>
decltype(auto) readArray(const V& v, const char* key) {
  if (kindOf(v) != bj::kind::array) fail("list", v, key);
  decltype(auto) a = arrayOf(v);
  if (sizeOf(a) > json::kMaxListElements)
    throw CastError("a list of at most " + std::to_string(json::kMaxListElements) + " elements", "a longer list",
                    key ? key : "");
  return a;
}

template <class V>
void requireObject(const V& v, const char* key) {
  if (kindOf(v) != bj::kind::object) fail("object", v, key);
}

// Declared ahead because records and lists of records read each other.
template <class V>
std::shared_ptr<void> readRecordFrom(const TypeInfo& type, const V& value, const char* key);

// V cannot be deduced from the array's type, so callers name it. Earlier elements are dropped and
// the order of the array is kept. A null element is not an object and so ends the read with
// CastError.
template <class V, class A>
void readRecords(const TypeInfo& type, const A& a, AnyList& out, const char* key) {
  auto& items = out.raw();
  items.clear();
  items.reserve(sizeOf(a));
  for (const V& item : a) items.push_back(readRecordFrom(type, item, key));
}

// Returns a view to spare a copy where the caller assigns straight into an existing string;
// readText below makes the owned copy.
template <class V>
std::string_view readTextView(const V& v, const char* key) {
  if (kindOf(v) != bj::kind::string) fail("text", v, key);
  return textOf(v);
}

template <class V>
std::string readText(const V& v, const char* key) {
  return std::string(readTextView(v, key));
}

// 2^63 as a double, which is exact. The largest 64-bit integer, 2^63 - 1, has no exact double, so
// the range check has to compare against this bound with a strict less-than.
constexpr double kTwo63 = 9223372036854775808.0;

// Any JSON number, its whole part cut toward zero; beyond 64 bits fails. A real of exactly -2^63
// fails too: integers just below the range (-9223372036854775809) read as that real.
template <class V>
std::int64_t readWhole(const V& v, const char* key) {
  switch (kindOf(v)) {
    case bj::kind::int64: return intOf(v);
    case bj::kind::uint64: throw CastError("int", "a number beyond 64 bits", key ? key : "");
    case bj::kind::double_: {
      // 3.9 becomes 3 and -3.9 becomes -3.
      const double d = std::trunc(realOf(v));
      // Written as a negated range so that a NaN, for which both comparisons are false, fails as
      // well. The check must come before the cast, which is undefined for a double out of range.
      if (!(d > -kTwo63 && d < kTwo63)) throw CastError("int", "a number beyond 64 bits", key ? key : "");
      return static_cast<std::int64_t>(d);
    }
    default: fail("int", v, key);
  }
}

// An id: a JSON integer only; a fraction or exponent (a real) fails.
template <class V>
std::int64_t readId(const V& v, const char* key) {
  switch (kindOf(v)) {
    case bj::kind::int64: return intOf(v);
    case bj::kind::uint64: throw CastError("int", "a number beyond 64 bits", key ? key : "");
    default: fail("int", v, key);
  }
}

// Integers are accepted as reals. Beyond 2^53 the conversion may round to the nearest double.
template <class V>
double readReal(const V& v, const char* key) {
  switch (kindOf(v)) {
    case bj::kind::int64: return static_cast<double>(intOf(v));
    case bj::kind::uint64: return static_cast<double>(uintOf(v));
    case bj::kind::double_: return realOf(v);
    default: fail("real", v, key);
  }
}

template <class V>
bool readBool(const V& v, const char* key) {
  if (kindOf(v) != bj::kind::bool_) fail("bool", v, key);
  return boolOf(v);
}

// A value that is not text fails with CastError, a text that is no date with the parser's
// FormatError.
template <class V>
Instant readTime(const V& v, const char* key) {
  return parseIso8601(readTextView(v, key));
}

// The position of the key in the table is the enum's stored number, and the writers go back
// through the same table. The order of the keys must therefore match the numbering. A text that is
// not in the table is read as 0, the first entry, without an error.
template <class V>
std::int32_t readEnum(const EnumInfo& e, const V& v, const char* key) {
  const std::string_view s = readTextView(v, key);
  for (std::uint32_t i = 0; i < e.count; ++i)
    if (s == e.keys[i]) return static_cast<std::int32_t>(i);
  return 0;
}

// A map key in decimal with an optional sign, blanks around it ignored.
std::optional<std::int64_t> parseIntKey(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // One sign at most is taken off. What follows must be digits, so "+ 5" and "--5" give none, as
  // does a sign alone.
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Keeps the next step from overflowing: v is at most 922337203685477580 here, so v * 10 + 9 is
    // at most 9223372036854775809, which fits in 64 unsigned bits.
    if (v > (std::uint64_t(1) << 63) / 10) return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  // The negative side reaches one further: "-9223372036854775808" is taken, "9223372036854775808"
  // is not.
  if (v > (std::uint64_t(1) << 63) - (negative ? 0 : 1)) return std::nullopt;
  // Negated while still unsigned, because the smallest value has no positive counterpart in the
  // signed type.
  return negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

// Used for text maps that are not strict: null becomes an empty text, true becomes "true", 5
// becomes "5", and reals, lists and objects become their JSON text.
template <class V>
std::string textOfValue(const V& v) {
  switch (kindOf(v)) {
    case bj::kind::null: return {};
    case bj::kind::string: return std::string(textOf(v));
    case bj::kind::bool_: return boolOf(v) ? "true" : "false";
    case bj::kind::int64: return std::to_string(intOf(v));
    case bj::kind::uint64: return std::to_string(uintOf(v));
    default: return writeJson(toValue(v));
  }
}

// The entries of an object in their order, as (key, value).
template <class F>
void forEachEntry(const bj::value& v, F&& f) {
  for (const auto& entry : v.get_object()) f(std::string_view(entry.key().data(), entry.key().size()), entry.value());
}
template <class F>
void forEachEntry(const Element& v, F&& f) {
  // The document keeps repeated keys, so f may be called more than once for the same key; a Boost
  // object holds each key once.
  const simdjson::dom::object entries = v.get_object().value_unsafe();
  for (auto entry : entries) f(entry.key, entry.value);
}

// Called for values that are not null, since the callers send null to readAbsent. The kind is
// checked by the read helpers, and the field's key goes along for the error. Scalars are assigned
// after the helper returns, so a value that fails leaves the member as it was.
template <class V>
void readField(const TypeInfo& type, const FieldInfo& f, const V& v, void* r) {
  const char* k = f.key;
  switch (f.slot) {
    // Texts straight from the parser's view into the field, without a temporary string.
    case Slot::Text: at<std::string>(r, f).assign(readTextView(v, k)); break;
    case Slot::OptText: at<std::optional<std::string>>(r, f).emplace(readTextView(v, k)); break;
    case Slot::Int: at<std::int64_t>(r, f) = readWhole(v, k); break;
    case Slot::OptInt: at<std::optional<std::int64_t>>(r, f) = readWhole(v, k); break;
    case Slot::Id: at<std::int64_t>(r, f) = readId(v, k); break;
    case Slot::Real: at<double>(r, f) = readReal(v, k); break;
    case Slot::OptReal: at<std::optional<double>>(r, f) = readReal(v, k); break;
    case Slot::Bool: at<bool>(r, f) = readBool(v, k); break;
    case Slot::OptBool: at<std::optional<bool>>(r, f) = readBool(v, k); break;
    case Slot::Time: at<Instant>(r, f) = readTime(v, k); break;
    case Slot::OptTime: at<std::optional<Instant>>(r, f) = readTime(v, k); break;
    case Slot::Json: at<bj::value>(r, f) = toValue(v); break;
    case Slot::TextList: {
      auto& out = at<std::vector<std::string>>(r, f);
      // The kind and length are checked before the old content is cleared, so a value that is no
      // list leaves the field unchanged.
      const auto& a = readArray(v, k);
      out.clear();
      out.reserve(sizeOf(a));
      for (const V& item : a) out.push_back(readText(item, k));
      break;
    }
    case Slot::IntList: {
      auto& out = at<std::vector<std::int64_t>>(r, f);
      const auto& a = readArray(v, k);
      out.clear();
      out.reserve(sizeOf(a));
      for (const V& item : a) out.push_back(readWhole(item, k));
      break;
    }
    case Slot::RealList: {
      auto& out = at<std::vector<double>>(r, f);
      const auto& a = readArray(v, k);
      out.clear();
      out.reserve(sizeOf(a));
      for (const V& item : a) out.push_back(readReal(item, k));
      break;
    }
    case Slot::BoolList: {
      auto& out = at<std::vector<bool>>(r, f);
      const auto& a = readArray(v, k);
      out.clear();
      for (const V& item : a) out.push_back(readBool(item, k));
      break;
    }
    case Slot::TimeList: {
      auto& out = at<std::vector<Instant>>(r, f);
      const auto& a = readArray(v, k);
      out.clear();
      out.reserve(sizeOf(a));
      for (const V& item : a) out.push_back(readTime(item, k));
      break;
    }
    case Slot::RecordList: readRecords<V>(*f.type, readArray(v, k), listAt(r, f), k); break;
    case Slot::EnumList: {
      // The list's element type is known to the enum's table alone, so elements are added through
      // its push function.
      void* out = static_cast<char*>(r) + f.offset;
      for (const V& item : readArray(v, k)) f.enumType->push(out, readEnum(*f.enumType, item, k));
      break;
    }
    case Slot::TextMap: {
      auto& out = at<OrderedMap<std::string, std::string>>(r, f);
      out.clear();
      requireObject(v, k);
      forEachEntry(v, [&](std::string_view key, const V& item) {
        // The strict flag belongs to the record type, not to the field. A strict type refuses a
        // number as a map value, while others keep it as text.
        out.set(std::string(key), type.textMapsStrict ? readText(item, k) : textOfValue(item));
      });
      break;
    }
    case Slot::IntMap: {
      auto& out = at<OrderedMap<std::int64_t, std::int64_t>>(r, f);
      out.clear();
      requireObject(v, k);
      forEachEntry(v, [&](std::string_view key, const V& item) {
        // The value is read before the key is looked at, so a bad value fails even under a key
        // that is then dropped. A null value counts as 0.
        const std::int64_t value = kindOf(item) == bj::kind::null ? 0 : readWhole(item, k);
        // An entry whose key is no whole number is left out without an error.
        if (auto parsed = parseIntKey(key)) out.set(*parsed, value);
      });
      break;
    }
    case Slot::JsonMap:
      requireObject(v, k);
      at<bj::object>(r, f) = toObject(v);
      break;
    case Slot::Record:
    // The member is a typed pointer that this code cannot name, so the type's own operations store
    // the new record in it.
    case Slot::EdgeOne: f.type->ops->setOne(static_cast<char*>(r) + f.offset, readRecordFrom(*f.type, v, k)); break;
    case Slot::EdgeWeak: at<AnyBackLink>(r, f).setOwned(readRecordFrom(*f.type, v, k)); break;
    // Several fields may share one container at the same offset; the index says which edge is
    // meant.
    case Slot::EdgeSparse: at<SparseEdges>(r, f).set(f.sparseIndex, readRecordFrom(*f.type, v, k)); break;
    case Slot::Enum: {
      const std::int32_t value = readEnum(*f.enumType, v, k);
      // Copies the number's bytes into the enum member, which must therefore be exactly 32 bits
      // wide. The copy avoids writing through a pointer of another type.
      std::memcpy(static_cast<char*>(r) + f.offset, &value, sizeof value);
      break;
    }
    case Slot::EdgeMany:
      readRecords<V>(*f.type, readArray(v, k), edgeListAt(r, f), k);
      // Set after the list has been read, so that a failed read does not mark the edge as present.
      presentOf(r, f) = true;
      break;
  }
}

// An absent key (missing or null). A freshly made record already holds the defaults, except for
// the instant of reading, list edges inside a present edges object, and required records.
const char* requiredKindOf(Slot slot) {
  switch (slot) {
    case Slot::Text: return "text";
    case Slot::Int: return "int";
    case Slot::Bool: return "bool";
    // A time is read from a JSON text, and the error names the kind that was expected in the JSON.
    case Slot::Time: return "text";
    default: return "object";
  }
}

// The required check comes first, so a required field fails even if it also has a default.
void readAbsent(const FieldInfo& f, void* r) {
  if (f.flags & kRequired) throw CastError(requiredKindOf(f.slot), "null", f.key);
  if (f.flags & kNow) {
    // The flag may stand on plain Instant members alone, as the write goes through that type. Each
    // such field asks the clock on its own, so two of them in one record can differ slightly.
    at<Instant>(r, f) = now();
    return;
  }
  if (f.slot == Slot::EdgeMany) {
    presentOf(r, f) = false;
    edgeListAt(r, f).clear();
  }
}

// Walks the table and looks each key up, so keys of the object that the table does not know are
// ignored.
void readIntoFrom(const TypeInfo& type, const bj::object& object, void* record) {
  for (std::uint32_t i = 0; i < type.fieldCount; ++i) {
    const FieldInfo& f = type.fields[i];
    const bj::value* v = object.if_contains(f.key);
    if (!v || v->is_null()) {
      readAbsent(f, record);
    } else {
      readField(type, f, *v, record);
    }
  }
  // The edges are a struct inside the record, not a record of their own, so nothing is created or
  // counted for them. If the "edges" key is missing or null, this part is left untouched and the
  // required fields of its table are not checked.
  if (type.edges) {
    const bj::value* v = object.if_contains("edges");
    if (v && !v->is_null()) {
      requireObject(*v, "edges");
      readIntoFrom(*type.edges, v->get_object(), static_cast<char*>(record) + type.edgesOffset);
    }
  }
}

// Compares the lengths first, then the first character, then all bytes, so most mismatches end
// early. The test for an empty key keeps key[0] from being read out of an empty view.
bool keyIs(const FieldInfo& f, std::string_view key) {
  return f.keySize == key.size() && (key.empty() || (f.key[0] == key[0] && std::memcmp(f.key, key.data(), key.size()) == 0));
}

// Fields are matched to the object's keys in one pass (the last of repeated keys wins, as in the
// JSON library's objects), then read in the table's order, so errors come in the same order as
// from a value.
void readIntoFrom(const TypeInfo& type, simdjson::dom::object object, void* record) {
  // Only the slots of seen keys are ever read, so none is initialised: filling them all cost
  // more than the matching itself.
  constexpr std::uint32_t kInline = 64;
  // The slots are raw bytes filled by placement new and never destroyed, which is correct just for
  // types with trivial copies and destructors.
  static_assert(std::is_trivially_copyable_v<Element> && std::is_trivially_destructible_v<Element>);
  alignas(Element) unsigned char inlineSlots[kInline * sizeof(Element)];
  std::unique_ptr<unsigned char[]> heapSlots;
  Element* slots = reinterpret_cast<Element*>(inlineSlots);
  // Tables of more than 64 fields move to the heap; smaller ones need no allocation for their
  // slots.
  if (type.fieldCount > kInline) {
    heapSlots.reset(new unsigned char[type.fieldCount * sizeof(Element)]);
    slots = reinterpret_cast<Element*>(heapSlots.get());
  }
  // One bit per field, enough for tables of up to 64. Larger ones use the vector, which stays
  // empty otherwise. The limit must not exceed 64, as a shift by 64 or more is undefined.
  std::uint64_t seenInline = 0;
  std::vector<bool> seenHeap(type.fieldCount > 64 ? type.fieldCount : 0);
  const auto markSeen = [&](std::uint32_t i) {
    if (type.fieldCount > 64) seenHeap[i] = true;
    else seenInline |= std::uint64_t(1) << i;
  };
  const auto seen = [&](std::uint32_t i) { return type.fieldCount > 64 ? bool(seenHeap[i]) : ((seenInline >> i) & 1) != 0; };
  Element edges;
  bool hasEdges = false;
  std::uint32_t next = 0;  // keys mostly come in the table's order
  for (auto entry : object) {
    bool matched = false;
    for (std::uint32_t n = 0; n < type.fieldCount; ++n) {
      // The search starts after the last match and wraps round: with 5 fields and next at 3 it
      // tries 3, 4, 0, 1, 2. Keys in the table's order match at the first try, while an unknown
      // key costs a full round. Both numbers are below the field count, so one subtraction is
      // enough to wrap.
      std::uint32_t i = next + n;
      if (i >= type.fieldCount) i -= type.fieldCount;
      if (!keyIs(type.fields[i], entry.key)) continue;
      // A repeated key lands in the same slot and replaces the earlier value.
      new (&slots[i]) Element(entry.value);
      markSeen(i);
      next = i + 1 == type.fieldCount ? 0 : i + 1;
      matched = true;
      break;
    }
    if (!matched && type.edges && entry.key == "edges") {
      edges = entry.value;
      hasEdges = true;
    }
  }
  for (std::uint32_t i = 0; i < type.fieldCount; ++i) {
    const FieldInfo& f = type.fields[i];
    // The seen test must come first, because the slot of an unseen key holds uninitialised bytes.
    if (!seen(i) || slots[i].is_null()) {
      readAbsent(f, record);
    } else {
      readField(type, f, slots[i], record);
    }
  }
  if (hasEdges && !edges.is_null()) {
    requireObject(edges, "edges");
    // The edges are read after the record's own fields, as in the overload for Boost values, so
    // errors keep the same order.
    readIntoFrom(*type.edges, edges.get_object().value_unsafe(), static_cast<char*>(record) + type.edgesOffset);
  }
}

const bj::object& objectOf(const bj::value& v) { return v.get_object(); }
simdjson::dom::object objectOf(const Element& v) { return v.get_object().value_unsafe(); }

// The object check and the count come before the record is created, so a refused value allocates
// nothing. If a field fails, the shared pointer frees the half-filled record.
template <class V>
std::shared_ptr<void> readRecordFrom(const TypeInfo& type, const V& value, const char* key) {
  requireObject(value, key);
  countRecord(key);
  std::shared_ptr<void> record = type.ops->create();
  readIntoFrom(type, objectOf(value), record.get());
  return record;
}

// One parser per thread, kept: its buffers grow to the largest text read and are reused.
simdjson::dom::parser& threadParser(std::size_t size) {
  // The elements of a document live in this parser and are overwritten by the next parse on the
  // thread. A read that still uses its root must not start another one through this parser.
  thread_local simdjson::dom::parser parser;
  // Allocated by hand so that the nesting limit is json::kMaxDepth and not the library's default.
  // The larger of the two sizes is taken, so the buffers do not shrink.
  if (parser.capacity() < size || parser.max_depth() != json::kMaxDepth) {
    if (parser.allocate(std::max(size, parser.capacity()), json::kMaxDepth) != simdjson::SUCCESS) throw std::bad_alloc();
  }
  return parser;
}

// The open records form the path from the outermost record down to the current one. A record met
// twice side by side is written in full both times; just a repeat of one of its own ancestors
// becomes null.
struct WriteContext {
  bool redact = false;
  std::vector<const void*> open;  // records being written, to stop at a repeat
};

bj::value writeValue(const TypeInfo& type, const void* record, WriteContext& ctx);

// The slot comes in as a fresh null value, so an empty optional or an absent edge list is written
// as null by leaving it alone.
void writeField(const FieldInfo& f, const void* r, WriteContext& ctx, bj::value& slot) {
  switch (f.slot) {
    case Slot::Text: slot = at<std::string>(r, f); break;
    case Slot::OptText:
      if (const auto& v = at<std::optional<std::string>>(r, f)) slot = *v;
      break;
    case Slot::Int:
    case Slot::Id: slot = at<std::int64_t>(r, f); break;
    case Slot::OptInt:
      if (const auto& v = at<std::optional<std::int64_t>>(r, f)) slot = *v;
      break;
    case Slot::Real: slot = at<double>(r, f); break;
    case Slot::OptReal:
      if (const auto& v = at<std::optional<double>>(r, f)) slot = *v;
      break;
    case Slot::Bool: slot = at<bool>(r, f); break;
    case Slot::OptBool:
      if (const auto& v = at<std::optional<bool>>(r, f)) slot = *v;
      break;
    case Slot::Time: slot = CustomDateTimeConverter::toJson(at<Instant>(r, f)); break;
    case Slot::OptTime:
      if (const auto& v = at<std::optional<Instant>>(r, f)) slot = CustomDateTimeConverter::toJson(*v);
      break;
    case Slot::Json: slot = at<bj::value>(r, f); break;
    case Slot::TextList: {
      auto& a = slot.emplace_array();
      for (const auto& item : at<std::vector<std::string>>(r, f)) a.emplace_back(item);
      break;
    }
    case Slot::IntList: {
      auto& a = slot.emplace_array();
      for (auto item : at<std::vector<std::int64_t>>(r, f)) a.emplace_back(item);
      break;
    }
    case Slot::RealList: {
      auto& a = slot.emplace_array();
      for (auto item : at<std::vector<double>>(r, f)) a.emplace_back(item);
      break;
    }
    case Slot::BoolList: {
      auto& a = slot.emplace_array();
      for (bool item : at<std::vector<bool>>(r, f)) a.emplace_back(item);
      break;
    }
    case Slot::TimeList: {
      auto& a = slot.emplace_array();
      for (const auto& item : at<std::vector<Instant>>(r, f)) a.emplace_back(CustomDateTimeConverter::toJson(item));
      break;
    }
    case Slot::EnumList: {
      auto& a = slot.emplace_array();
      const void* list = static_cast<const char*>(r) + f.offset;
      // Size and elements come through the enum's table, since the element type is unknown here;
      // each number is then used as an index into the keys.
      for (std::size_t j = 0, n = f.enumType->size(list); j < n; ++j)
        a.emplace_back(f.enumType->keys[f.enumType->at(list, j)]);
      break;
    }
    case Slot::RecordList: {
      auto& a = slot.emplace_array();
      for (const auto& item : listAt(r, f).raw()) a.push_back(writeValue(*f.type, item.get(), ctx));
      break;
    }
    case Slot::EdgeMany: {
      // Leaves null for an edge that was not loaded, which a reader can tell from an empty list.
      if (!presentOf(r, f)) break;
      auto& a = slot.emplace_array();
      for (const auto& item : edgeListAt(r, f).raw()) a.push_back(writeValue(*f.type, item.get(), ctx));
      break;
    }
    case Slot::TextMap: {
      auto& o = slot.emplace_object();
      for (const auto& [key, value] : at<OrderedMap<std::string, std::string>>(r, f)) o[key] = value;
      break;
    }
    case Slot::IntMap: {
      auto& o = slot.emplace_object();
      // JSON keys are texts, so the number is written in decimal, the form parseIntKey reads back.
      for (const auto& [key, value] : at<OrderedMap<std::int64_t, std::int64_t>>(r, f)) o[std::to_string(key)] = value;
      break;
    }
    case Slot::JsonMap: slot = at<bj::object>(r, f); break;
    case Slot::Record:
    case Slot::EdgeOne:
      // Passing null for the second argument asks for the bare pointer without a share in it; the
      // record being written holds the target for the time of the call.
      slot = writeValue(*f.type, f.type->ops->getOne(static_cast<const char*>(r) + f.offset, nullptr), ctx);
      break;
    case Slot::EdgeWeak: {
      // Holds a share of the target until it is written, as the link alone may not keep it alive.
      // An empty result is written as null.
      std::shared_ptr<void> keep = at<AnyBackLink>(r, f).getUntyped();
      slot = writeValue(*f.type, keep.get(), ctx);
      break;
    }
    case Slot::EdgeSparse: slot = writeValue(*f.type, at<SparseEdges>(r, f).peek(f.sparseIndex), ctx); break;
    case Slot::Enum: {
      std::int32_t value;
      std::memcpy(&value, static_cast<const char*>(r) + f.offset, sizeof value);
      // The stored number must be a valid index into the keys; there is no check here.
      slot = f.enumType->keys[value];
      break;
    }
  }
}

bj::object writeFields(const TypeInfo& type, const void* r, WriteContext& ctx) {
  bj::object out;
  out.reserve(type.fieldCount + (type.edges ? 1 : 0));
  for (std::uint32_t i = 0; i < type.fieldCount; ++i) {
    const FieldInfo& f = type.fields[i];
    // A secret field is left out with its key, not written as null.
    if (ctx.redact && (f.flags & kSecret)) continue;
    writeField(f, r, ctx, out[f.key]);
  }
  // The edges object is written for each type that has one, even if all its edges are absent. It
  // goes last and is not put on the open stack, being a part of the record itself.
  if (type.edges) out["edges"] = writeFields(*type.edges, static_cast<const char*>(r) + type.edgesOffset, ctx);
  return out;
}

// A null record and a record already open further up both give null. Without the second test, a
// child that links back to its parent would recurse without end.
bj::value writeValue(const TypeInfo& type, const void* record, WriteContext& ctx) {
  if (!record) return nullptr;
  for (const void* open : ctx.open)
    if (open == record) return nullptr;
  ctx.open.push_back(record);
  bj::value out = writeFields(type, record, ctx);
  ctx.open.pop_back();
  return out;
}

// The same text as writing writeValue's value, without building it: every slot writes what its
// JSON value would have been written as.
struct TextContext {
  // Holds a reference to the caller's string, which must outlive the context; text is appended
  // after whatever the string already contains.
  TextContext(std::string& text, bool redactSecrets) : out(text), redact(redactSecrets) {}
  std::string& out;
  bool redact;
  std::vector<const void*> open;
};

void writeRecordText(const TypeInfo& type, const void* record, TextContext& ctx);

void writeQuoted(std::string& out, std::string_view text) { json::appendString(out, text); }

void writeTime(std::string& out, const Instant& instant) {
  out.push_back('"');
  CustomDateTimeConverter::append(out, instant);  // digits and separators only: nothing to escape
  out.push_back('"');
}

// Writes a comma before each item but the first, so two items give [1,2] and none give [].
template <class Items, class Write>
void writeListText(std::string& out, const Items& items, Write write) {
  out.push_back('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) out.push_back(',');
    first = false;
    write(item);
  }
  out.push_back(']');
}

// Must stay in step with writeField slot by slot, or the two forms of a record would differ.
// Unlike there, an absent value has to write "null" itself, because the key and colon are already
// in the output.
void writeFieldText(const FieldInfo& f, const void* r, TextContext& ctx) {
  std::string& out = ctx.out;
  switch (f.slot) {
    case Slot::Text: writeQuoted(out, at<std::string>(r, f)); break;
    case Slot::OptText:
      if (const auto& v = at<std::optional<std::string>>(r, f)) writeQuoted(out, *v);
      else out += "null";
      break;
    case Slot::Int:
    case Slot::Id: json::appendInt(out, at<std::int64_t>(r, f)); break;
    case Slot::OptInt:
      if (const auto& v = at<std::optional<std::int64_t>>(r, f)) json::appendInt(out, *v);
      else out += "null";
      break;
    case Slot::Real: json::appendReal(out, at<double>(r, f)); break;
    case Slot::OptReal:
      if (const auto& v = at<std::optional<double>>(r, f)) json::appendReal(out, *v);
      else out += "null";
      break;
    case Slot::Bool: out += at<bool>(r, f) ? "true" : "false"; break;
    case Slot::OptBool:
      if (const auto& v = at<std::optional<bool>>(r, f)) out += *v ? "true" : "false";
      else out += "null";
      break;
    case Slot::Time: writeTime(out, at<Instant>(r, f)); break;
    case Slot::OptTime:
      if (const auto& v = at<std::optional<Instant>>(r, f)) writeTime(out, *v);
      else out += "null";
      break;
    case Slot::Json: json::append(out, at<bj::value>(r, f)); break;
    case Slot::TextList:
      writeListText(out, at<std::vector<std::string>>(r, f), [&](const std::string& item) { writeQuoted(out, item); });
      break;
    case Slot::IntList:
      writeListText(out, at<std::vector<std::int64_t>>(r, f), [&](std::int64_t item) { json::appendInt(out, item); });
      break;
    case Slot::RealList:
      writeListText(out, at<std::vector<double>>(r, f), [&](double item) { json::appendReal(out, item); });
      break;
    case Slot::BoolList:
      writeListText(out, at<std::vector<bool>>(r, f), [&](bool item) { out += item ? "true" : "false"; });
      break;
    case Slot::TimeList:
      writeListText(out, at<std::vector<Instant>>(r, f), [&](const Instant& item) { writeTime(out, item); });
      break;
    case Slot::EnumList: {
      const void* list = static_cast<const char*>(r) + f.offset;
      out.push_back('[');
      for (std::size_t j = 0, n = f.enumType->size(list); j < n; ++j) {
        if (j) out.push_back(',');
        writeQuoted(out, f.enumType->keys[f.enumType->at(list, j)]);
      }
      out.push_back(']');
      break;
    }
    case Slot::RecordList:
      writeListText(out, listAt(r, f).raw(),
                    [&](const std::shared_ptr<void>& item) { writeRecordText(*f.type, item.get(), ctx); });
      break;
    case Slot::EdgeMany:
      if (!presentOf(r, f)) {
        out += "null";
        break;
      }
      writeListText(out, edgeListAt(r, f).raw(),
                    [&](const std::shared_ptr<void>& item) { writeRecordText(*f.type, item.get(), ctx); });
      break;
    case Slot::TextMap: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, value] : at<OrderedMap<std::string, std::string>>(r, f)) {
        if (!first) out.push_back(',');
        first = false;
        writeQuoted(out, key);
        out.push_back(':');
        writeQuoted(out, value);
      }
      out.push_back('}');
      break;
    }
    case Slot::IntMap: {
      out.push_back('{');
      bool first = true;
      // An entry of 5 with value 7 comes out as "5":7, the key quoted as JSON demands and the
      // value as a bare number.
      for (const auto& [key, value] : at<OrderedMap<std::int64_t, std::int64_t>>(r, f)) {
        if (!first) out.push_back(',');
        first = false;
        out.push_back('"');
        json::appendInt(out, key);  // digits and a sign: nothing to escape
        out += "\":";
        json::appendInt(out, value);
      }
      out.push_back('}');
      break;
    }
    case Slot::JsonMap: json::append(out, at<bj::object>(r, f)); break;
    case Slot::Record:
    case Slot::EdgeOne:
      writeRecordText(*f.type, f.type->ops->getOne(static_cast<const char*>(r) + f.offset, nullptr), ctx);
      break;
    case Slot::EdgeWeak: {
      std::shared_ptr<void> keep = at<AnyBackLink>(r, f).getUntyped();
      writeRecordText(*f.type, keep.get(), ctx);
      break;
    }
    case Slot::EdgeSparse: writeRecordText(*f.type, at<SparseEdges>(r, f).peek(f.sparseIndex), ctx); break;
    case Slot::Enum: {
      std::int32_t value;
      std::memcpy(&value, static_cast<const char*>(r) + f.offset, sizeof value);
      writeQuoted(out, f.enumType->keys[value]);
      break;
    }
  }
}

void writeFieldsText(const TypeInfo& type, const void* r, TextContext& ctx) {
  std::string& out = ctx.out;
  out.push_back('{');
  bool first = true;
  for (std::uint32_t i = 0; i < type.fieldCount; ++i) {
    const FieldInfo& f = type.fields[i];
    // Skipped before the comma is written, so that a field left out leaves no stray comma behind.
    if (ctx.redact && (f.flags & kSecret)) continue;
    if (!first) out.push_back(',');
    first = false;
    writeQuoted(out, std::string_view(f.key, f.keySize));
    out.push_back(':');
    writeFieldText(f, r, ctx);
  }
  if (type.edges) {
    // If no field was written before, the edges open the object and take no comma.
    out += first ? "\"edges\":" : ",\"edges\":";
    writeFieldsText(*type.edges, static_cast<const char*>(r) + type.edgesOffset, ctx);
  }
  out.push_back('}');
}

// Pushes the record for the time its fields are written, so that links back to it from further
// down find it on the stack.
void writeRecordText(const TypeInfo& type, const void* record, TextContext& ctx) {
  if (!record || std::find(ctx.open.begin(), ctx.open.end(), record) != ctx.open.end()) {
    ctx.out += "null";
    return;
  }
  ctx.open.push_back(record);
  writeFieldsText(type, record, ctx);
  ctx.open.pop_back();
}

// Looks fields up by their name in the table, which is kept apart from the JSON key that keyIs
// compares. The result points into the table.
const FieldInfo* edgeField(const TypeInfo& edges, std::string_view name) {
  for (std::uint32_t i = 0; i < edges.fieldCount; ++i)
    if (name == edges.fields[i].name) return &edges.fields[i];
  return nullptr;
}

}  // namespace

// Fills a record the caller already has. Fields are stored one after another, so when one fails,
// those before it in the table have already changed.
void readInto(const TypeInfo& type, const bj::object& object, void* record) {
  ReadBudget budget;
  readIntoFrom(type, object, record);
}

std::shared_ptr<void> readRecord(const TypeInfo& type, const bj::object& object) {
  ReadBudget budget;
  std::shared_ptr<void> record = type.ops->create();
  readIntoFrom(type, object, record.get());
  return record;
}

std::shared_ptr<void> readRecordValue(const TypeInfo& type, const bj::value& value, const char* key) {
  ReadBudget budget;
  return readRecordFrom(type, value, key);
}

// Repeats the length check of readArray, because the caller hands over the array itself and not a
// value to unwrap.
AnyList readList(const TypeInfo& type, const bj::array& array) {
  ReadBudget budget;
  if (array.size() > json::kMaxListElements)
    throw CastError("a list of at most " + std::to_string(json::kMaxListElements) + " elements", "a longer list", "");
  AnyList out;
  readRecords<bj::value>(type, array, out, nullptr);
  return out;
}

namespace {

// simdjson keeps no integers beyond 64 bits and words its errors its own way; a text it refuses
// (rarely) is read through the JSON values instead, so results and errors stay the same.
template <class Read>
auto readFromText(std::string_view text, Read read) {
  ReadBudget budget;
  simdjson::dom::parser& parser = threadParser(text.size());
  Element root;
  // Just a failed parse leads to the fallback; a CastError thrown by read goes straight to the
  // caller. read is called with either an Element or a Boost value, so it has to be generic.
  if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return read(parseJson(text));
  return read(root);
}

// Texts above this size get a parser of their own, freed with the read: a kept one would hold
// a large answer's worth of memory on its thread for good.
constexpr std::size_t kKeptParserBytes = std::size_t(8) << 20;

// The same, owning the text: it goes as soon as the document stands, before any record is made.
// A text with room after its end for the parser's padding is read in place.
template <class Read>
auto readFromTakenText(std::string&& taken, Read read) {
  // Moved into a local, so the text is owned here and freed on each way out.
  std::string text = std::move(taken);
  if (text.size() <= kKeptParserBytes) return readFromText(text, read);
  ReadBudget budget;
  simdjson::dom::parser parser;
  if (parser.allocate(text.size(), json::kMaxDepth) != simdjson::SUCCESS) throw std::bad_alloc();
  Element root;
  if (parser.parse(text).get(root) != simdjson::SUCCESS) return read(parseJson(text));
  // Swapping with an empty string gives the memory back, where clear would keep it. The document
  // holds its own copies of strings and numbers, so it does not need the text any more. This has
  // to wait until the parse has succeeded, as the fallback above reads the text again.
  std::string().swap(text);
  return read(root);
}

// Gives the root a null key, so errors about the list itself carry no field name.
AnyList readListFrom(const TypeInfo& type, const auto& root) {
  AnyList out;
  using V = std::decay_t<decltype(root)>;
  readRecords<V>(type, readArray(root, nullptr), out, nullptr);
  return out;
}

}  // namespace

std::shared_ptr<void> readRecordText(const TypeInfo& type, std::string_view text) {
  return readFromText(text, [&](const auto& root) { return readRecordFrom(type, root, nullptr); });
}

AnyList readListText(const TypeInfo& type, std::string_view text) {
  return readFromText(text, [&](const auto& root) { return readListFrom(type, root); });
}

// Uses up the caller's string. For large texts this keeps the text and the finished records from
// being in memory at the same time.
std::shared_ptr<void> readRecordTaking(const TypeInfo& type, std::string&& text) {
  return readFromTakenText(std::move(text), [&](const auto& root) { return readRecordFrom(type, root, nullptr); });
}

AnyList readListTaking(const TypeInfo& type, std::string&& text) {
  return readFromTakenText(std::move(text), [&](const auto& root) { return readListFrom(type, root); });
}

namespace {

// Thrown by the part-by-part reader at whatever it does not take: the text is then read whole.
struct NotInParts {};

constexpr std::size_t kSourceReadBytes = std::size_t(1) << 20;
// A list is parsed this much text at a time: small enough for the thread's kept parser.
constexpr std::size_t kPartBytes = std::size_t(1) << 20;

// The four blanks JSON allows. The -1 that marks the end of the text is none of them, so skipSpace
// stops there.
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Finds where the values of a text begin and end, keeping only the unread rest of it. What lies
// between values (spaces, commas, colons, brackets) is checked here; the values themselves are
// checked by the parser they are handed to.
class PartScanner {
 public:
  // Keeps a reference to the source, which must outlive the scanner.
  explicit PartScanner(const TextSource& source) : _source(source) {}

  // An index into the buffer, not into the whole text: drop moves it back to 0. Indices taken
  // before a drop no longer fit after it.
  std::size_t pos = 0;

  // The byte at i, read from the source as needed; -1 past the end of the text.
  int at(std::size_t i) {
    while (i >= _buffer.size())
      if (!fill()) return -1;
    return static_cast<unsigned char>(_buffer[i]);
  }
  // Steps forward even at the end of the text, so callers check the result before they go on.
  int next() { return at(pos++); }
  void skipSpace() {
    while (isSpace(at(pos))) ++pos;
  }
  // Forgets what lies before pos.
  void drop() {
    // Waits until a mebibyte has been used up, since erasing moves the rest of the buffer; doing
    // it for each small element would copy the same bytes over and over.
    if (pos < kSourceReadBytes) return;
    _buffer.erase(0, pos);
    pos = 0;
  }
  // The view lasts until more text is read or dropped, as both change the buffer. Callers copy it
  // at once.
  std::string_view text(std::size_t from, std::size_t to) const { return std::string_view(_buffer).substr(from, to - from); }

  // The end of the value at pos; containers nested deeper than `depth` are not taken.
  std::size_t valueEnd(int depth) {
    std::size_t i = pos;
    int c = at(i);
    if (c == '"') return stringEnd(i);
    if (c == '{' || c == '[') {
      // Counts opening against closing brackets without comparing their kinds. From pos 0 in
      // {"a":[1,2]},3 the count goes 1, 2, 1, 0 and the result is 11, the index just after the
      // outer brace.
      int open = 0;
      for (;;) {
        while (i >= _buffer.size())
          if (!fill()) throw NotInParts{};
        // Walked in place up to the end of what was read; a string across that end is finished by
        // stringEnd, which reads on.
        const char* data = _buffer.data();
        const std::size_t size = _buffer.size();
        bool across = false;
        while (i < size) {
          switch (data[i]) {
            case '"': {
              // A backslash skips the character after it as well, so an escaped quote does not end
              // the string. Brackets inside strings are passed over and not counted.
              std::size_t j = i + 1;
              while (j < size && data[j] != '"') j += data[j] == '\\' ? 2 : 1;
              if (j >= size) {
                i = stringEnd(i);
                across = true;
              } else {
                i = j + 1;
              }
              break;
            }
            case '{':
            case '[':
              if (++open > depth) throw NotInParts{};
              ++i;
              break;
            case '}':
            case ']':
              if (--open == 0) return i + 1;
              ++i;
              break;
            default: ++i;
          }
          // stringEnd may have read more text and so moved the buffer; data and size are stale and
          // must be fetched again.
          if (across) break;
        }
      }
    }
    // No value can start with these, so a missing element, as in [1,] or [,1], is turned away
    // here. What remains is a number or a word, which runs up to the next separator, blank or end
    // of text.
    if (c < 0 || c == ',' || c == ']' || c == '}' || c == ':') throw NotInParts{};
    while ((c = at(i)) >= 0 && c != ',' && c != ']' && c != '}' && !isSpace(c)) ++i;
    return i;
  }

 private:
  // The end of the string whose quote is at i.
  std::size_t stringEnd(std::size_t i) {
    std::size_t j = i + 1;
    for (;;) {
      // After an escape at the very end of the buffer, j lies one past its size, so this may take
      // more than one fill.
      while (j >= _buffer.size())
        if (!fill()) throw NotInParts{};
      const char* data = _buffer.data();
      const std::size_t size = _buffer.size();
      while (j < size) {
        const char c = data[j];
        if (c == '"') return j + 1;
        j += c == '\\' ? 2 : 1;
      }
    }
  }
  bool fill() {
    if (_ended) return false;
    if (!_read) _read = std::make_unique<char[]>(kSourceReadBytes);
    // The source may return fewer bytes than asked for; a count of 0 is taken as the end, and the
    // source is not asked again.
    const std::size_t got = _source.read(_read.get(), kSourceReadBytes);
    _buffer.append(_read.get(), got);
    _ended = got == 0;
    return got > 0;
  }

  const TextSource& _source;
  std::string _buffer;
  std::unique_ptr<char[]> _read;
  bool _ended = false;
};

// The list at pos, its elements parsed a part at a time into `out`; `depth` is what nesting the
// elements may have.
void readListInParts(PartScanner& scanner, const TypeInfo& type, AnyList& out, int depth) {
  if (scanner.next() != '[') throw NotInParts{};
  // The part is a small JSON list of its own. While it is just the opening bracket it holds no
  // element, which is what the size tests below rely on.
  std::string part = "[";
  std::size_t count = 0;
  const auto parse = [&] {
    if (part.size() == 1) return;
    part += ']';
    AnyList read = readListTaking(type, std::move(part));
    auto& items = out.raw();
    // The first part's storage is taken over whole; later parts move their pointers to the end,
    // which keeps the order of the text.
    if (items.empty()) items = std::move(read.raw());
    else items.insert(items.end(), std::make_move_iterator(read.raw().begin()), std::make_move_iterator(read.raw().end()));
    // The string was moved from, so it is set to a known content before it is used again.
    part.assign(1, '[');
  };
  scanner.skipSpace();
  if (scanner.at(scanner.pos) == ']') {
    ++scanner.pos;
    return;
  }
  for (;;) {
    scanner.skipSpace();
    // Must come before start is taken, because it can shift the buffer.
    scanner.drop();
    const std::size_t start = scanner.pos;
    const std::size_t end = scanner.valueEnd(depth);
    // Counts over all parts, as each part alone would stay below the limit. The whole read then
    // reports the list that is too long.
    if (++count > json::kMaxListElements) throw NotInParts{};
    if (part.size() > 1) part += ',';
    part.append(scanner.text(start, end));
    scanner.pos = end;
    // Checked after the element is added, so elements are not split: with elements of 600 KiB, the
    // second brings the part to about 1200 KiB and sends it off.
    if (part.size() >= kPartBytes) parse();
    scanner.skipSpace();
    const int c = scanner.next();
    if (c == ']') break;
    if (c != ',') throw NotInParts{};
  }
  // Reads what is left after the closing bracket; it does nothing if the last element had just
  // filled a part.
  parse();
}

// Text after the value makes the whole read decide, which then raises the parser's own error.
void requireEnd(PartScanner& scanner) {
  scanner.skipSpace();
  if (scanner.at(scanner.pos) >= 0) throw NotInParts{};
}

std::shared_ptr<void> readRecordInParts(const TypeInfo& type, const TextSource& source) {
  PartScanner scanner(source);
  scanner.skipSpace();
  if (scanner.next() != '{') throw NotInParts{};
  // The object without its lists of records, each written as an empty list in its place and
  // read into the record afterwards.
  std::string rest = "{";
  // Each list waits here beside its field until the record exists.
  std::vector<std::pair<const FieldInfo*, AnyList>> lists;
  std::vector<const FieldInfo*> seen;
  scanner.skipSpace();
  if (scanner.at(scanner.pos) == '}') {
    ++scanner.pos;
  } else {
    for (;;) {
      scanner.skipSpace();
      scanner.drop();
      if (scanner.at(scanner.pos) != '"') throw NotInParts{};
      const std::size_t keyStart = scanner.pos;
      const std::size_t keyEnd = scanner.valueEnd(0);
      // Copied out, because reading on to the colon may move the buffer.
      const std::string key(scanner.text(keyStart, keyEnd));
      scanner.pos = keyEnd;
      scanner.skipSpace();
      if (scanner.next() != ':') throw NotInParts{};
      scanner.skipSpace();
      const FieldInfo* list = nullptr;
      // Takes off the quotes: "items" with them has 7 characters, and the 5 from index 1 remain.
      const std::string_view name = std::string_view(key).substr(1, key.size() - 2);
      // A key with an escape is not compared, as its raw text differs from its real name; it stays
      // in the rest for the parser.
      for (std::uint32_t i = 0; i < type.fieldCount && name.find('\\') == std::string_view::npos; ++i)
        if (type.fields[i].slot == Slot::RecordList && keyIs(type.fields[i], name)) list = &type.fields[i];
      // A repeated key of a list: which of its values counts is the parser's matter.
      if (list && std::find(seen.begin(), seen.end(), list) != seen.end()) throw NotInParts{};
      // Noted even if the value turns out not to be a list, so that a repeat after a null is
      // caught too.
      if (list) seen.push_back(list);
      if (rest.size() > 1) rest += ',';
      rest += key;
      rest += ':';
      // A null or any other kind of value goes into the rest, where readField and readAbsent treat
      // it as usual.
      if (list && scanner.at(scanner.pos) == '[') {
        lists.emplace_back(list, AnyList());
        // The object and the list take one level each, so with these elements the text is at most
        // kMaxDepth - 1 levels deep. The other values, one level further out, may nest one deeper
        // and reach the same total.
        readListInParts(scanner, *list->type, lists.back().second, json::kMaxDepth - 3);
        // The empty list keeps the key present, so a required field does not fail. For example
        // {"a":1,"items":[{}]} leaves {"a":1,"items":[]} to be parsed.
        rest += "[]";
      } else {
        const std::size_t start = scanner.pos;
        const std::size_t end = scanner.valueEnd(json::kMaxDepth - 2);
        rest.append(scanner.text(start, end));
        scanner.pos = end;
      }
      scanner.skipSpace();
      const int c = scanner.next();
      if (c == '}') break;
      if (c != ',') throw NotInParts{};
    }
  }
  requireEnd(scanner);
  rest += '}';
  std::shared_ptr<void> record = readRecordTaking(type, std::move(rest));
  // Replaces the empty lists with the ones read before; this must follow the reading of the rest,
  // which clears these fields.
  for (auto& [field, items] : lists) listAt(record.get(), *field) = std::move(items);
  return record;
}

}  // namespace

std::shared_ptr<void> readRecordPieces(const TypeInfo& type, const TextSource& source) {
  try {
    // Opened inside the try block, so it is closed before the whole read below begins. When this
    // is the outermost read, the second attempt counts its records from zero.
    ReadBudget budget;
    return readRecordInParts(type, source);
  } catch (...) {
  }
  // Any failure above ends here, a CastError from a part included. The result or the error of the
  // whole read is what the caller sees, so errors do not depend on how the text was cut. The
  // source must still give the complete text after parts of it have been read.
  return readRecordTaking(type, source.whole());
}

AnyList readListPieces(const TypeInfo& type, const TextSource& source) {
  try {
    ReadBudget budget;
    PartScanner scanner(source);
    scanner.skipSpace();
    AnyList out;
    // The list itself takes one level, which leaves the elements the same total depth as in
    // readRecordInParts.
    readListInParts(scanner, type, out, json::kMaxDepth - 2);
    requireEnd(scanner);
    return out;
  } catch (...) {
  }
  return readListTaking(type, source.whole());
}

bj::object writeRecord(const TypeInfo& type, const void* record) {
  WriteContext ctx;
  // The outermost record is pushed by hand, as writeFields does not do it; otherwise a link back
  // to it would write it once more. The record must not be null.
  ctx.open.push_back(record);
  return writeFields(type, record, ctx);
}

void appendRecordText(std::string& out, const TypeInfo& type, const void* record) {
  TextContext ctx(out, false);
  ctx.open.push_back(record);
  writeFieldsText(type, record, ctx);
}

std::string writeRecordText(const TypeInfo& type, const void* record) {
  std::string out;
  appendRecordText(out, type, record);
  return out;
}

std::string logText(const TypeInfo& type, const void* record) {
  std::string out;
  // Turns redaction on, so fields marked secret are left out at every level of the output.
  TextContext ctx(out, true);
  ctx.open.push_back(record);
  writeFieldsText(type, record, ctx);
  return out;
}

bj::value Ref::field(std::string_view fieldName) const {
  if (!_record) return nullptr;
  for (std::uint32_t i = 0; i < _type->fieldCount; ++i) {
    const FieldInfo& f = _type->fields[i];
    if (fieldName != f.name) continue;
    WriteContext ctx;
    // Opened as if the record were being written, so a link from the field's value back to it
    // gives null.
    ctx.open.push_back(_record.get());
    bj::value out;
    writeField(f, _record.get(), ctx, out);
    return out;
  }
  // An unknown name and a field without a value both give null; callers cannot tell them apart.
  return nullptr;
}

bj::object Ref::toJson() const { return _record ? writeRecord(*_type, _record.get()) : bj::object(); }

std::string Ref::toJsonText() const { return _record ? writeRecordText(*_type, _record.get()) : std::string("{}"); }

bj::value Ref::id() const {
  // The id is looked for in the first field of the table alone, so a type has to list it there to
  // have one here.
  if (!_record || _type->fieldCount == 0 || std::string_view(_type->fields[0].key) != "id") return nullptr;
  const FieldInfo& f = _type->fields[0];
  if (f.slot == Slot::Id || f.slot == Slot::Int) return at<std::int64_t>(_record.get(), f);
  if (f.slot == Slot::Text) return bj::value(at<std::string>(_record.get(), f));
  return nullptr;
}

Ref Ref::edges() const {
  if (!_record || !_type->edges) return {};
  void* edges = static_cast<char*>(_record.get()) + _type->edgesOffset;
  // The new pointer shares ownership with the record but points at the edges inside it, so the
  // record lives as long as this Ref does.
  return Ref(_type->edges, std::shared_ptr<void>(_record, edges));
}

Ref Ref::edge(std::string_view fieldName) const {
  if (!_record) return {};
  // On a plain record the call goes on to its edges. A type without edges gives an empty Ref
  // there, which ends the recursion at the first line.
  if (_type->family != Family::Edges) return edges().edge(fieldName);
  const FieldInfo* f = edgeField(*_type, fieldName);
  if (!f) return {};
  std::shared_ptr<void> keep;
  const void* slot = static_cast<const char*>(_record.get()) + f->offset;
  // Here a share is asked for, unlike in the writers, because the returned Ref may outlive the
  // record.
  if (f->slot == Slot::EdgeOne) f->type->ops->getOne(slot, &keep);
  else if (f->slot == Slot::EdgeWeak) keep = static_cast<const AnyBackLink*>(slot)->getUntyped();
  else if (f->slot == Slot::EdgeSparse) keep = static_cast<const SparseEdges*>(slot)->get(f->sparseIndex);
  else return {};
  return keep ? Ref(f->type, std::move(keep)) : Ref();
}

std::optional<std::vector<Ref>> Ref::edgeList(std::string_view fieldName) const {
  if (!_record) return std::nullopt;
  if (_type->family != Family::Edges) return edges().edgeList(fieldName);
  const FieldInfo* f = edgeField(*_type, fieldName);
  // None means an unknown name, another kind of edge or a list that was not loaded; a loaded list
  // without entries gives an empty vector.
  if (!f || f->slot != Slot::EdgeMany || !presentOf(_record.get(), *f)) return std::nullopt;
  std::vector<Ref> out;
  for (const auto& item : edgeListAt(_record.get(), *f).raw()) out.emplace_back(f->type, item);
  return out;
}

std::shared_ptr<void> Reader::readObject(const bj::value& value) const { return readRecordFrom(*type, value, nullptr); }

// The namespace is spelled out because the member of the same name hides the free function.
AnyList Reader::readList(const bj::value& value) const { return records::readList(*type, readArray(value, nullptr)); }

std::shared_ptr<void> Reader::readObjectText(std::string_view text) const { return readRecordText(*type, text); }

AnyList Reader::readListText(std::string_view text) const { return records::readListText(*type, text); }

std::shared_ptr<void> Reader::readObjectTaking(std::string&& text) const { return readRecordTaking(*type, std::move(text)); }

AnyList Reader::readListTaking(std::string&& text) const { return records::readListTaking(*type, std::move(text)); }

std::shared_ptr<void> Reader::readObjectPieces(const TextSource& source) const { return readRecordPieces(*type, source); }

AnyList Reader::readListPieces(const TextSource& source) const { return records::readListPieces(*type, source); }

const Reader* Registry::find(std::type_index type) const {
  // Gives null for a type that was not registered. Otherwise the pointer leads into the registry's
  // own map, so it is valid while that entry exists.
  auto it = _readers.find(type);
  return it == _readers.end() ? nullptr : &it->second;
}

}  // namespace records
