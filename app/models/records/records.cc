#include "models/records/records.h"

#include <boost/json.hpp>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <cmath>

#include "models/records/json.h"
#include "models/records/records_impl.h"

namespace json = boost::json;

namespace records {
namespace {

template <class V>
V& at(void* record, const FieldInfo& f) {
  return *reinterpret_cast<V*>(static_cast<char*>(record) + f.offset);
}

template <class V>
const V& at(const void* record, const FieldInfo& f) {
  return *reinterpret_cast<const V*>(static_cast<const char*>(record) + f.offset);
}

struct AnyRecord {};
constexpr std::size_t kPresentOffset = offsetof(OptionalList<AnyRecord>, _present);
constexpr std::size_t kListOffset = offsetof(OptionalList<AnyRecord>, _list);

AnyList& listAt(void* record, const FieldInfo& f) { return *reinterpret_cast<AnyList*>(static_cast<char*>(record) + f.offset); }
const AnyList& listAt(const void* record, const FieldInfo& f) {
  return *reinterpret_cast<const AnyList*>(static_cast<const char*>(record) + f.offset);
}
bool& presentOf(void* record, const FieldInfo& f) { return *reinterpret_cast<bool*>(static_cast<char*>(record) + f.offset + kPresentOffset); }
bool presentOf(const void* record, const FieldInfo& f) {
  return *reinterpret_cast<const bool*>(static_cast<const char*>(record) + f.offset + kPresentOffset);
}
AnyList& edgeListAt(void* record, const FieldInfo& f) {
  return *reinterpret_cast<AnyList*>(static_cast<char*>(record) + f.offset + kListOffset);
}
const AnyList& edgeListAt(const void* record, const FieldInfo& f) {
  return *reinterpret_cast<const AnyList*>(static_cast<const char*>(record) + f.offset + kListOffset);
}

void readRecords(const TypeInfo& type, const json::array& a, AnyList& out, const char* key) {
  auto& items = out.raw();
  items.clear();
  items.reserve(a.size());
  for (const auto& item : a) items.push_back(readRecordValue(type, item, key));
}

[[noreturn]] void fail(const char* expected, const json::value& found, const char* key) {
  throw CastError(expected, jsonKindName(found), key ? key : "");
}

std::string readText(const json::value& v, const char* key) {
  if (!v.is_string()) fail("text", v, key);
  return std::string(v.get_string());
}

constexpr double kTwo63 = 9223372036854775808.0;

// Any JSON number, its whole part cut toward zero; beyond 64 bits fails.
std::int64_t readWhole(const json::value& v, const char* key) {
  switch (v.kind()) {
    case json::kind::int64: return v.get_int64();
    case json::kind::uint64: throw CastError("int", "a number beyond 64 bits", key ? key : "");
    case json::kind::double_: {
      const double d = std::trunc(v.get_double());
      if (!(d >= -kTwo63 && d < kTwo63)) throw CastError("int", "a number beyond 64 bits", key ? key : "");
      return static_cast<std::int64_t>(d);
    }
    default: fail("int", v, key);
  }
}

// An id: a JSON integer only; a fraction or exponent (a real) fails.
std::int64_t readId(const json::value& v, const char* key) {
  if (v.is_int64()) return v.get_int64();
  if (v.is_uint64()) throw CastError("int", "a number beyond 64 bits", key);
  fail("int", v, key);
}

double readReal(const json::value& v, const char* key) {
  switch (v.kind()) {
    case json::kind::int64: return static_cast<double>(v.get_int64());
    case json::kind::uint64: return static_cast<double>(v.get_uint64());
    case json::kind::double_: return v.get_double();
    default: fail("real", v, key);
  }
}

bool readBool(const json::value& v, const char* key) {
  if (!v.is_bool()) fail("bool", v, key);
  return v.get_bool();
}

Instant readTime(const json::value& v, const char* key) {
  if (!v.is_string()) fail("text", v, key);
  const auto& s = v.get_string();
  return parseIso8601(std::string_view(s.data(), s.size()));
}

const json::array& readArray(const json::value& v, const char* key) {
  if (!v.is_array()) fail("list", v, key);
  return v.get_array();
}

const json::object& readObject(const json::value& v, const char* key) {
  if (!v.is_object()) fail("object", v, key);
  return v.get_object();
}

std::int32_t readEnum(const EnumInfo& e, const json::value& v, const char* key) {
  if (!v.is_string()) fail("text", v, key);
  const auto& s = v.get_string();
  for (std::uint32_t i = 0; i < e.count; ++i)
    if (s == e.keys[i]) return static_cast<std::int32_t>(i);
  return 0;
}

// A map key in decimal with an optional sign, blanks around it ignored.
std::optional<std::int64_t> parseIntKey(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (v > (std::uint64_t(1) << 63) / 10) return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > (std::uint64_t(1) << 63) - (negative ? 0 : 1)) return std::nullopt;
  return negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

std::string textOfValue(const json::value& v) {
  switch (v.kind()) {
    case json::kind::null: return {};
    case json::kind::string: return std::string(v.get_string());
    case json::kind::bool_: return v.get_bool() ? "true" : "false";
    case json::kind::int64: return std::to_string(v.get_int64());
    case json::kind::uint64: return std::to_string(v.get_uint64());
    default: return writeJson(v);
  }
}

void readField(const TypeInfo& type, const FieldInfo& f, const json::value& v, void* r) {
  const char* k = f.key;
  switch (f.slot) {
    case Slot::Text: at<std::string>(r, f) = readText(v, k); break;
    case Slot::OptText: at<std::optional<std::string>>(r, f) = readText(v, k); break;
    case Slot::Int: at<std::int64_t>(r, f) = readWhole(v, k); break;
    case Slot::OptInt: at<std::optional<std::int64_t>>(r, f) = readWhole(v, k); break;
    case Slot::Id: at<std::int64_t>(r, f) = readId(v, k); break;
    case Slot::Real: at<double>(r, f) = readReal(v, k); break;
    case Slot::OptReal: at<std::optional<double>>(r, f) = readReal(v, k); break;
    case Slot::Bool: at<bool>(r, f) = readBool(v, k); break;
    case Slot::OptBool: at<std::optional<bool>>(r, f) = readBool(v, k); break;
    case Slot::Time: at<Instant>(r, f) = readTime(v, k); break;
    case Slot::OptTime: at<std::optional<Instant>>(r, f) = readTime(v, k); break;
    case Slot::Json: at<json::value>(r, f) = v; break;
    case Slot::TextList: {
      auto& out = at<std::vector<std::string>>(r, f);
      const auto& a = readArray(v, k);
      out.clear();
      out.reserve(a.size());
      for (const auto& item : a) out.push_back(readText(item, k));
      break;
    }
    case Slot::IntList: {
      auto& out = at<std::vector<std::int64_t>>(r, f);
      const auto& a = readArray(v, k);
      out.clear();
      out.reserve(a.size());
      for (const auto& item : a) out.push_back(readWhole(item, k));
      break;
    }
    case Slot::RealList: {
      auto& out = at<std::vector<double>>(r, f);
      const auto& a = readArray(v, k);
      out.clear();
      out.reserve(a.size());
      for (const auto& item : a) out.push_back(readReal(item, k));
      break;
    }
    case Slot::BoolList: {
      auto& out = at<std::vector<bool>>(r, f);
      const auto& a = readArray(v, k);
      out.clear();
      for (const auto& item : a) out.push_back(readBool(item, k));
      break;
    }
    case Slot::TimeList: {
      auto& out = at<std::vector<Instant>>(r, f);
      const auto& a = readArray(v, k);
      out.clear();
      out.reserve(a.size());
      for (const auto& item : a) out.push_back(readTime(item, k));
      break;
    }
    case Slot::RecordList: readRecords(*f.type, readArray(v, k), listAt(r, f), k); break;
    case Slot::EnumList: {
      void* out = static_cast<char*>(r) + f.offset;
      for (const auto& item : readArray(v, k)) f.enumType->push(out, readEnum(*f.enumType, item, k));
      break;
    }
    case Slot::TextMap: {
      auto& out = at<OrderedMap<std::string, std::string>>(r, f);
      out.clear();
      for (const auto& entry : readObject(v, k)) {
        const json::value& item = entry.value();
        if (type.textMapsStrict) {
          out.set(std::string(entry.key()), readText(item, k));
        } else {
          out.set(std::string(entry.key()), textOfValue(item));
        }
      }
      break;
    }
    case Slot::IntMap: {
      auto& out = at<OrderedMap<std::int64_t, std::int64_t>>(r, f);
      out.clear();
      for (const auto& entry : readObject(v, k)) {
        const json::value& item = entry.value();
        const std::int64_t value = item.is_null() ? 0 : readWhole(item, k);
        if (auto parsed = parseIntKey(std::string_view(entry.key().data(), entry.key().size()))) out.set(*parsed, value);
      }
      break;
    }
    case Slot::JsonMap: at<json::object>(r, f) = readObject(v, k); break;
    case Slot::Record:
    case Slot::EdgeOne: f.type->ops->setOne(static_cast<char*>(r) + f.offset, readRecordValue(*f.type, v, k)); break;
    case Slot::EdgeWeak: at<AnyBackLink>(r, f).setOwned(readRecordValue(*f.type, v, k)); break;
    case Slot::Enum: {
      const std::int32_t value = readEnum(*f.enumType, v, k);
      std::memcpy(static_cast<char*>(r) + f.offset, &value, sizeof value);
      break;
    }
    case Slot::EdgeMany:
      readRecords(*f.type, readArray(v, k), edgeListAt(r, f), k);
      presentOf(r, f) = true;
      break;
  }
}

// An absent key (missing or null). A freshly made record already holds the defaults, except for
// the instant of reading, list edges inside a present edges object, and required records.
void readAbsent(const FieldInfo& f, void* r) {
  if (f.flags & kRequired) throw CastError("object", "null", f.key);
  if (f.flags & kNow) {
    at<Instant>(r, f) = now();
    return;
  }
  if (f.slot == Slot::EdgeMany) {
    presentOf(r, f) = false;
    edgeListAt(r, f).clear();
  }
}

struct WriteContext {
  bool redact = false;
  std::vector<const void*> open;  // records being written, to stop at a repeat
};

json::value writeValue(const TypeInfo& type, const void* record, WriteContext& ctx);

void writeField(const FieldInfo& f, const void* r, WriteContext& ctx, json::value& slot) {
  switch (f.slot) {
    case Slot::Text: slot = at<std::string>(r, f); break;
    case Slot::OptText: if (const auto& v = at<std::optional<std::string>>(r, f)) slot = *v; break;
    case Slot::Int:
    case Slot::Id: slot = at<std::int64_t>(r, f); break;
    case Slot::OptInt: if (const auto& v = at<std::optional<std::int64_t>>(r, f)) slot = *v; break;
    case Slot::Real: slot = at<double>(r, f); break;
    case Slot::OptReal: if (const auto& v = at<std::optional<double>>(r, f)) slot = *v; break;
    case Slot::Bool: slot = at<bool>(r, f); break;
    case Slot::OptBool: if (const auto& v = at<std::optional<bool>>(r, f)) slot = *v; break;
    case Slot::Time: slot = CustomDateTimeConverter::toJson(at<Instant>(r, f)); break;
    case Slot::OptTime:
      if (const auto& v = at<std::optional<Instant>>(r, f)) slot = CustomDateTimeConverter::toJson(*v);
      break;
    case Slot::Json: slot = at<json::value>(r, f); break;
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
      for (std::size_t j = 0, n = f.enumType->size(list); j < n; ++j) a.emplace_back(f.enumType->keys[f.enumType->at(list, j)]);
      break;
    }
    case Slot::RecordList: {
      auto& a = slot.emplace_array();
      for (const auto& item : listAt(r, f).raw()) a.push_back(writeValue(*f.type, item.get(), ctx));
      break;
    }
    case Slot::EdgeMany: {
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
      for (const auto& [key, value] : at<OrderedMap<std::int64_t, std::int64_t>>(r, f)) o[std::to_string(key)] = value;
      break;
    }
    case Slot::JsonMap: slot = at<json::object>(r, f); break;
    case Slot::Record:
    case Slot::EdgeOne: slot = writeValue(*f.type, f.type->ops->getOne(static_cast<const char*>(r) + f.offset, nullptr), ctx); break;
    case Slot::EdgeWeak: {
      std::shared_ptr<void> keep = at<AnyBackLink>(r, f).getUntyped();
      slot = writeValue(*f.type, keep.get(), ctx);
      break;
    }
    case Slot::Enum: {
      std::int32_t value;
      std::memcpy(&value, static_cast<const char*>(r) + f.offset, sizeof value);
      slot = f.enumType->keys[value];
      break;
    }
  }
}

json::object writeFields(const TypeInfo& type, const void* r, WriteContext& ctx) {
  json::object out;
  out.reserve(type.fieldCount + (type.edges ? 1 : 0));
  for (std::uint32_t i = 0; i < type.fieldCount; ++i) {
    const FieldInfo& f = type.fields[i];
    if (ctx.redact && (f.flags & kSecret)) continue;
    writeField(f, r, ctx, out[f.key]);
  }
  if (type.edges) out["edges"] = writeFields(*type.edges, static_cast<const char*>(r) + type.edgesOffset, ctx);
  return out;
}

json::value writeValue(const TypeInfo& type, const void* record, WriteContext& ctx) {
  if (!record) return nullptr;
  for (const void* open : ctx.open)
    if (open == record) return nullptr;
  ctx.open.push_back(record);
  json::value out = writeFields(type, record, ctx);
  ctx.open.pop_back();
  return out;
}

const FieldInfo* edgeField(const TypeInfo& edges, std::string_view name) {
  for (std::uint32_t i = 0; i < edges.fieldCount; ++i)
    if (name == edges.fields[i].name) return &edges.fields[i];
  return nullptr;
}

}  // namespace

void readInto(const TypeInfo& type, const json::object& object, void* record) {
  for (std::uint32_t i = 0; i < type.fieldCount; ++i) {
    const FieldInfo& f = type.fields[i];
    const json::value* v = object.if_contains(f.key);
    if (!v || v->is_null()) {
      readAbsent(f, record);
    } else {
      readField(type, f, *v, record);
    }
  }
  if (type.edges) {
    const json::value* v = object.if_contains("edges");
    if (v && !v->is_null()) readInto(*type.edges, readObject(*v, "edges"), static_cast<char*>(record) + type.edgesOffset);
  }
}

std::shared_ptr<void> readRecord(const TypeInfo& type, const json::object& object) {
  std::shared_ptr<void> record = type.ops->create();
  readInto(type, object, record.get());
  return record;
}

std::shared_ptr<void> readRecordValue(const TypeInfo& type, const json::value& value, const char* key) {
  return readRecord(type, readObject(value, key));
}

AnyList readList(const TypeInfo& type, const json::array& array) {
  AnyList out;
  readRecords(type, array, out, nullptr);
  return out;
}

json::object writeRecord(const TypeInfo& type, const void* record) {
  WriteContext ctx;
  ctx.open.push_back(record);
  return writeFields(type, record, ctx);
}

std::string logText(const TypeInfo& type, const void* record) {
  WriteContext ctx;
  ctx.redact = true;
  ctx.open.push_back(record);
  return writeJson(writeFields(type, record, ctx));
}

json::value Ref::field(std::string_view fieldName) const {
  if (!_record) return nullptr;
  for (std::uint32_t i = 0; i < _type->fieldCount; ++i) {
    const FieldInfo& f = _type->fields[i];
    if (fieldName != f.name) continue;
    WriteContext ctx;
    ctx.open.push_back(_record.get());
    json::value out;
    writeField(f, _record.get(), ctx, out);
    return out;
  }
  return nullptr;
}

json::object Ref::toJson() const { return _record ? writeRecord(*_type, _record.get()) : json::object(); }

json::value Ref::id() const {
  if (!_record || _type->fieldCount == 0 || std::string_view(_type->fields[0].key) != "id") return nullptr;
  const FieldInfo& f = _type->fields[0];
  if (f.slot == Slot::Id || f.slot == Slot::Int) return at<std::int64_t>(_record.get(), f);
  if (f.slot == Slot::Text) return json::value(at<std::string>(_record.get(), f));
  return nullptr;
}

Ref Ref::edges() const {
  if (!_record || !_type->edges) return {};
  void* edges = static_cast<char*>(_record.get()) + _type->edgesOffset;
  return Ref(_type->edges, std::shared_ptr<void>(_record, edges));
}

Ref Ref::edge(std::string_view fieldName) const {
  if (!_record) return {};
  if (_type->family != Family::Edges) return edges().edge(fieldName);
  const FieldInfo* f = edgeField(*_type, fieldName);
  if (!f) return {};
  std::shared_ptr<void> keep;
  const void* slot = static_cast<const char*>(_record.get()) + f->offset;
  if (f->slot == Slot::EdgeOne) f->type->ops->getOne(slot, &keep);
  else if (f->slot == Slot::EdgeWeak) keep = static_cast<const AnyBackLink*>(slot)->getUntyped();
  else return {};
  return keep ? Ref(f->type, std::move(keep)) : Ref();
}

std::optional<std::vector<Ref>> Ref::edgeList(std::string_view fieldName) const {
  if (!_record) return std::nullopt;
  if (_type->family != Family::Edges) return edges().edgeList(fieldName);
  const FieldInfo* f = edgeField(*_type, fieldName);
  if (!f || f->slot != Slot::EdgeMany || !presentOf(_record.get(), *f)) return std::nullopt;
  std::vector<Ref> out;
  for (const auto& item : edgeListAt(_record.get(), *f).raw()) out.emplace_back(f->type, item);
  return out;
}

std::shared_ptr<void> Reader::readObject(const json::value& value) const {
  return readRecord(*type, records::readObject(value, nullptr));
}

AnyList Reader::readList(const json::value& value) const { return records::readList(*type, readArray(value, nullptr)); }

const Reader* Registry::find(std::type_index type) const {
  auto it = _readers.find(type);
  return it == _readers.end() ? nullptr : &it->second;
}

}  // namespace records
