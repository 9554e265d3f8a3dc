#pragma once

// Runtime of the generated records: descriptor tables, the one generic reader and writer, the
// type-erased record handle and the two registries. The generated headers include this file.

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "models/records/errors.h"
#include "models/records/instant.h"

namespace records {

// A map that keeps the order in which its keys were first stored; lookups are linear, which is
// what the small maps of the records (designations per language, counts per grade) want.
template <class K, class V>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;

  auto begin() { return _items.begin(); }
  auto end() { return _items.end(); }
  auto begin() const { return _items.begin(); }
  auto end() const { return _items.end(); }
  std::size_t size() const { return _items.size(); }
  bool empty() const { return _items.empty(); }
  void clear() { _items.clear(); }

  const V* find(const K& key) const {
    for (const auto& item : _items)
      if (item.first == key) return &item.second;
    return nullptr;
  }
  V* find(const K& key) { return const_cast<V*>(std::as_const(*this).find(key)); }
  bool contains(const K& key) const { return find(key) != nullptr; }
  // Stores under the key; an existing key keeps its place and takes the new value.
  void set(K key, V value) {
    if (V* existing = find(key)) {
      *existing = std::move(value);
      return;
    }
    _items.emplace_back(std::move(key), std::move(value));
  }
  V& operator[](const K& key) {
    if (V* existing = find(key)) return *existing;
    _items.emplace_back(key, V{});
    return _items.back().second;
  }

 private:
  std::vector<value_type> _items;
};

// A single edge that may point back up the tree. A record read from JSON is owned like any other
// edge; one that the data layer links in place with link() is held weakly, so no ownership cycle
// forms.
class AnyBackLink {
 public:
  std::shared_ptr<void> getUntyped() const { return _owned ? _owned : _linked.lock(); }
  void setOwned(std::shared_ptr<void> owned) {
    _owned = std::move(owned);
    _linked.reset();
  }

 protected:
  std::shared_ptr<void> _owned;
  std::weak_ptr<void> _linked;
};

template <class T>
class BackLink : public AnyBackLink {
 public:
  BackLink() = default;
  BackLink(std::shared_ptr<T> owned) { _owned = std::move(owned); }  // NOLINT: assignable from a record
  BackLink& operator=(std::shared_ptr<T> owned) {
    setOwned(std::move(owned));
    return *this;
  }
  void link(const std::shared_ptr<T>& target) {
    _owned.reset();
    _linked = target;
  }
  std::shared_ptr<T> get() const { return std::static_pointer_cast<T>(getUntyped()); }
  explicit operator bool() const { return getUntyped() != nullptr; }
  std::shared_ptr<T> operator->() const { return get(); }
};

// The single edges that a record seldom carries, kept together and costing no memory until one
// is set: a localised text may point back to any of seventy lookups and never does in an answer.
// The generated edges record reaches each by its number through an accessor.
class SparseEdges {
 public:
  std::shared_ptr<void> get(std::uint32_t index) const {
    for (const auto& [at, record] : _items)
      if (at == index) return record;
    return nullptr;
  }
  const void* peek(std::uint32_t index) const {
    for (const auto& [at, record] : _items)
      if (at == index) return record.get();
    return nullptr;
  }
  // Setting an empty pointer removes the edge.
  void set(std::uint32_t index, std::shared_ptr<void> record) {
    for (auto it = _items.begin(); it != _items.end(); ++it) {
      if (it->first != index) continue;
      if (record) it->second = std::move(record);
      else _items.erase(it);
      return;
    }
    if (record) _items.emplace_back(index, std::move(record));
  }
  template <class T>
  std::shared_ptr<T> get(std::uint32_t index) const {
    return std::static_pointer_cast<T>(get(index));
  }

 private:
  std::vector<std::pair<std::uint32_t, std::shared_ptr<void>>> _items;
};

// The storage of every list of records. Typed access goes through List<T>; the runtime works on
// this untyped base, so that the many list types cost no code of their own.
class AnyList {
 public:
  std::size_t size() const { return _items.size(); }
  bool empty() const { return _items.empty(); }
  void clear() { _items.clear(); }
  void reserve(std::size_t n) { _items.reserve(n); }
  void erase(std::size_t index) { _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(index)); }
  std::vector<std::shared_ptr<void>>& raw() { return _items; }
  const std::vector<std::shared_ptr<void>>& raw() const { return _items; }

 protected:
  std::vector<std::shared_ptr<void>> _items;
};

// An ordered, modifiable list of shared records of type T.
template <class T>
class List : public AnyList {
 public:
  using value_type = std::shared_ptr<T>;

  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::shared_ptr<T>;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = std::shared_ptr<T>;

    iterator() = default;
    explicit iterator(std::vector<std::shared_ptr<void>>::const_iterator it) : _it(it) {}
    std::shared_ptr<T> operator*() const { return std::static_pointer_cast<T>(*_it); }
    T* operator->() const { return static_cast<T*>(_it->get()); }
    iterator& operator++() {
      ++_it;
      return *this;
    }
    iterator operator++(int) {
      auto old = *this;
      ++_it;
      return old;
    }
    iterator& operator--() {
      --_it;
      return *this;
    }
    iterator& operator+=(difference_type n) {
      _it += n;
      return *this;
    }
    iterator operator+(difference_type n) const { return iterator(_it + n); }
    difference_type operator-(const iterator& other) const { return _it - other._it; }
    bool operator==(const iterator& other) const { return _it == other._it; }
    bool operator!=(const iterator& other) const { return _it != other._it; }

   private:
    std::vector<std::shared_ptr<void>>::const_iterator _it;
  };

  List() = default;
  List(std::initializer_list<std::shared_ptr<T>> items) {
    for (const auto& item : items) _items.push_back(item);
  }
  explicit List(AnyList&& untyped) : AnyList(std::move(untyped)) {}

  iterator begin() const { return iterator(_items.begin()); }
  iterator end() const { return iterator(_items.end()); }
  std::shared_ptr<T> operator[](std::size_t i) const { return std::static_pointer_cast<T>(_items[i]); }
  // The record itself, without taking a share: for loops over long lists.
  T* ptr(std::size_t i) const { return static_cast<T*>(_items[i].get()); }
  std::shared_ptr<T> at(std::size_t i) const { return std::static_pointer_cast<T>(_items.at(i)); }
  std::shared_ptr<T> front() const { return (*this)[0]; }
  std::shared_ptr<T> back() const { return (*this)[size() - 1]; }
  void push_back(std::shared_ptr<T> item) { _items.push_back(std::move(item)); }
  void insert(std::size_t index, std::shared_ptr<T> item) {
    _items.insert(_items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  }
  // Stable sort by a comparison of two records.
  template <class Less>
  void sort(Less less) {
    std::stable_sort(_items.begin(), _items.end(), [&](const std::shared_ptr<void>& a, const std::shared_ptr<void>& b) {
      return less(*static_cast<const T*>(a.get()), *static_cast<const T*>(b.get()));
    });
  }
  std::vector<std::shared_ptr<T>> toVector() const { return {begin(), end()}; }
};

// A list edge: absent (the server did not send it) or a list, possibly empty. Starts as an empty
// list, as an edge of a record read without `edges`.
template <class T>
class OptionalList {
 public:
  OptionalList() = default;
  OptionalList(std::nullopt_t) : _present(false) {}                       // NOLINT: absent
  OptionalList(List<T> list) : _present(true), _list(std::move(list)) {}  // NOLINT

  bool has_value() const { return _present; }
  explicit operator bool() const { return _present; }
  List<T>& operator*() { return _list; }
  const List<T>& operator*() const { return _list; }
  List<T>* operator->() { return &_list; }
  const List<T>* operator->() const { return &_list; }
  List<T>& value() { return _list; }
  const List<T>& value() const { return _list; }
  List<T>& emplace() {
    _present = true;
    _list.clear();
    return _list;
  }
  void reset() {
    _present = false;
    _list.clear();
  }

  // Public only for the generic reader and writer, which find them at the same offsets for every T.
  bool _present = true;
  List<T> _list;
};

// How a field is stored and read; the generator picks one per schema row.
enum class Slot : std::uint8_t {
  Text,
  OptText,
  Int,
  OptInt,
  Id,
  Real,
  OptReal,
  Bool,
  OptBool,
  Time,
  OptTime,
  Json,
  TextList,
  IntList,
  RealList,
  BoolList,
  TimeList,
  RecordList,
  EnumList,
  TextMap,
  IntMap,
  JsonMap,
  Record,
  Enum,
  EdgeOne,
  EdgeWeak,
  EdgeMany,
  EdgeSparse,
};

enum FieldFlag : std::uint8_t {
  kSecret = 1,    // never in a log text
  kNow = 2,       // absent reads as the instant of reading
  kRequired = 4,  // absent fails the read
};

struct TypeInfo;
struct EnumInfo;
struct RecordOps;

struct FieldInfo {
  const char* key;
  const char* name;
  Slot slot;
  std::uint8_t flags;
  std::uint16_t keySize;          // strlen(key): keys are matched by size first
  std::uint32_t offset;           // EdgeSparse: of the SparseEdges store
  const TypeInfo* type;           // record-valued slots
  const EnumInfo* enumType;       // Enum, EnumList
  std::uint32_t sparseIndex = 0;  // EdgeSparse: the edge's number in the store
};

enum class Family : std::uint8_t { Entity, Edges, Model };

struct TypeInfo {
  const char* name;
  Family family;
  const FieldInfo* fields;
  std::uint32_t fieldCount;
  const TypeInfo* edges;  // entities with edges: the edges type, stored by value at edgesOffset
  std::uint32_t edgesOffset;
  const RecordOps* ops;
  bool stub;            // stands in for a type that no schema file defines yet
  bool textMapsStrict;  // entities: map values must be texts; models convert them
};

struct EnumInfo {
  const char* name;
  const char* const* names;
  const char* const* keys;
  std::uint32_t count;
  void (*push)(void* vector, std::int32_t value);
  std::size_t (*size)(const void* vector);
  std::int32_t (*at)(const void* vector, std::size_t index);
};

// The generic reader and writer over a type's descriptor table.
std::shared_ptr<void> readRecord(const TypeInfo& type, const boost::json::object& object);
void readInto(const TypeInfo& type, const boost::json::object& object, void* record);
std::shared_ptr<void> readRecordValue(const TypeInfo& type, const boost::json::value& value, const char* key);
AnyList readList(const TypeInfo& type, const boost::json::array& array);
// Straight from a JSON text (an object, or a list of objects), without building JSON values in
// between: the fast way for answers. Results and errors are those of parseJson and the above.
std::shared_ptr<void> readRecordText(const TypeInfo& type, std::string_view text);
AnyList readListText(const TypeInfo& type, std::string_view text);
// The same, taking the text and freeing it once parsed, before the records are made: for large
// answers, whose text and records should not live side by side.
std::shared_ptr<void> readRecordTaking(const TypeInfo& type, std::string&& text);
AnyList readListTaking(const TypeInfo& type, std::string&& text);
// A text handed over in parts: `read` fills up to `capacity` bytes and says how many (0 at the
// end); `whole` gives the entire text again from its start.
struct TextSource {
  std::function<std::size_t(char* buffer, std::size_t capacity)> read;
  std::function<std::string()> whole;
};
// The same from a source, read part by part: a list of objects (alone, or as a field of the
// object) is read a few hundred kilobytes at a time, so neither the text nor a parsed document
// of it is ever whole in memory. A text the parts do not take (malformed, nested beyond the
// limit, a repeated list key) is read whole as above, with its results and errors.
std::shared_ptr<void> readRecordPieces(const TypeInfo& type, const TextSource& source);
AnyList readListPieces(const TypeInfo& type, const TextSource& source);
boost::json::object writeRecord(const TypeInfo& type, const void* record);
// The record as JSON text, byte for byte what writing writeRecord's value gives, without building
// that value: the fast way to a request body or a stored row.
std::string writeRecordText(const TypeInfo& type, const void* record);
void appendRecordText(std::string& out, const TypeInfo& type, const void* record);
// The record as JSON text for logs and diagnostics: secret fields are left out.
std::string logText(const TypeInfo& type, const void* record);

template <class T>
const TypeInfo& typeOf() {
  return recordTypeOf(static_cast<const T*>(nullptr));
}

// A record's text appended, as its toJsonText() gives it.
template <class T>
void appendText(std::string& out, const T& record) {
  appendRecordText(out, typeOf<T>(), &record);
}

template <class T>
std::shared_ptr<T> fromText(std::string_view text) {
  return std::static_pointer_cast<T>(readRecordText(typeOf<T>(), text));
}

template <class T>
List<T> listFromText(std::string_view text) {
  return List<T>(readListText(typeOf<T>(), text));
}

template <class E>
std::optional<E> fromKey(std::optional<std::string_view> key) {
  if (!key) return std::nullopt;
  const EnumInfo& info = enumInfoOf(E{});
  for (std::uint32_t i = 0; i < info.count; ++i)
    if (*key == info.keys[i]) return static_cast<E>(i);
  return std::nullopt;
}

template <class E>
std::string_view key(E value) {
  return enumInfoOf(E{}).keys[static_cast<std::uint32_t>(value)];
}

template <class E>
std::string_view valueName(E value) {
  return enumInfoOf(E{}).names[static_cast<std::uint32_t>(value)];
}

// A record whose type the holder does not know: answers toJson, id and edges.
class Ref {
 public:
  Ref() = default;
  Ref(const TypeInfo* type, std::shared_ptr<void> record) : _type(type), _record(std::move(record)) {}
  template <class T>
  Ref(std::shared_ptr<T> record) : _type(&typeOf<T>()), _record(std::move(record)) {}  // NOLINT

  explicit operator bool() const { return _record != nullptr; }
  const TypeInfo* type() const { return _type; }
  const void* get() const { return _record.get(); }

  boost::json::object toJson() const;
  std::string toJsonText() const;
  // The id as JSON: a text or an integer; null for a type without an id.
  boost::json::value id() const;
  // A column (or, on an edges record, an edge) by its field name, as its JSON value; null when the
  // type has no such field.
  boost::json::value field(std::string_view fieldName) const;
  // The edges record (empty Ref for a type without edges).
  Ref edges() const;
  // A single edge of an edges record, or of a record's edges, by its field name.
  Ref edge(std::string_view fieldName) const;
  // A list edge by its field name; none when absent.
  std::optional<std::vector<Ref>> edgeList(std::string_view fieldName) const;

  template <class T>
  std::shared_ptr<T> as() const {
    return _type == &typeOf<T>() ? std::static_pointer_cast<T>(_record) : nullptr;
  }

 private:
  const TypeInfo* _type = nullptr;
  std::shared_ptr<void> _record;
};

// Registries: the requested result type (T, or List<T>) to its reader.
struct Reader {
  enum class Kind : std::uint8_t { Object, List };
  Kind kind;
  const TypeInfo* type;
  // Object: reads a JSON object into a record (a std::shared_ptr<T> as void).
  std::shared_ptr<void> readObject(const boost::json::value& value) const;
  // List: reads a JSON list of objects (the untyped base of a List<T>).
  AnyList readList(const boost::json::value& value) const;
  // The same, straight from a JSON text.
  std::shared_ptr<void> readObjectText(std::string_view text) const;
  AnyList readListText(std::string_view text) const;
  // The same, taking the text and freeing it once parsed (records.h: readRecordTaking).
  std::shared_ptr<void> readObjectTaking(std::string&& text) const;
  AnyList readListTaking(std::string&& text) const;
  // The same, part by part from a source (records.h: readRecordPieces).
  std::shared_ptr<void> readObjectPieces(const TextSource& source) const;
  AnyList readListPieces(const TextSource& source) const;
};

class Registry {
 public:
  const Reader* find(std::type_index type) const;
  std::size_t size() const { return _readers.size(); }
  const std::unordered_map<std::type_index, Reader>& entries() const { return _readers; }

  template <class T>
  void add() {
    const TypeInfo* info = &typeOf<T>();
    _readers.emplace(std::type_index(typeid(T)), Reader{Reader::Kind::Object, info});
    _readers.emplace(std::type_index(typeid(List<T>)), Reader{Reader::Kind::List, info});
  }

 private:
  std::unordered_map<std::type_index, Reader> _readers;
};

// Built on first use, never changed afterwards.
const Registry& schemaTypes();
const Registry& modelTypes();

}  // namespace records
