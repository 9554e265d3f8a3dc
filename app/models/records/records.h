#pragma once

// Runtime of the generated records: descriptor tables, the one generic reader and writer, the
// type-erased record handle and the two registries. The generated headers include this file.

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <boost/json/fwd.hpp>
#include <cstdint>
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

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }

  const V* find(const K& key) const {
    for (const auto& item : items_)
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
    items_.emplace_back(std::move(key), std::move(value));
  }
  V& operator[](const K& key) {
    if (V* existing = find(key)) return *existing;
    items_.emplace_back(key, V{});
    return items_.back().second;
  }

 private:
  std::vector<value_type> items_;
};

// A single edge that may point back up the tree. A record read from JSON is owned like any other
// edge; one that the data layer links in place with link() is held weakly, so no ownership cycle
// forms.
class AnyBackLink {
 public:
  std::shared_ptr<void> getUntyped() const { return owned_ ? owned_ : linked_.lock(); }
  void setOwned(std::shared_ptr<void> owned) {
    owned_ = std::move(owned);
    linked_.reset();
  }

 protected:
  std::shared_ptr<void> owned_;
  std::weak_ptr<void> linked_;
};

template <class T>
class BackLink : public AnyBackLink {
 public:
  BackLink() = default;
  BackLink(std::shared_ptr<T> owned) { owned_ = std::move(owned); }  // NOLINT: assignable from a record
  BackLink& operator=(std::shared_ptr<T> owned) {
    setOwned(std::move(owned));
    return *this;
  }
  void link(const std::shared_ptr<T>& target) {
    owned_.reset();
    linked_ = target;
  }
  std::shared_ptr<T> get() const { return std::static_pointer_cast<T>(getUntyped()); }
  explicit operator bool() const { return getUntyped() != nullptr; }
  std::shared_ptr<T> operator->() const { return get(); }
};

// The storage of every list of records. Typed access goes through List<T>; the runtime works on
// this untyped base, so that the many list types cost no code of their own.
class AnyList {
 public:
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }
  void reserve(std::size_t n) { items_.reserve(n); }
  void erase(std::size_t index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index)); }
  std::vector<std::shared_ptr<void>>& raw() { return items_; }
  const std::vector<std::shared_ptr<void>>& raw() const { return items_; }

 protected:
  std::vector<std::shared_ptr<void>> items_;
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
    explicit iterator(std::vector<std::shared_ptr<void>>::const_iterator it) : it_(it) {}
    std::shared_ptr<T> operator*() const { return std::static_pointer_cast<T>(*it_); }
    T* operator->() const { return static_cast<T*>(it_->get()); }
    iterator& operator++() { ++it_; return *this; }
    iterator operator++(int) { auto old = *this; ++it_; return old; }
    iterator& operator--() { --it_; return *this; }
    iterator& operator+=(difference_type n) { it_ += n; return *this; }
    iterator operator+(difference_type n) const { return iterator(it_ + n); }
    difference_type operator-(const iterator& other) const { return it_ - other.it_; }
    bool operator==(const iterator& other) const { return it_ == other.it_; }
    bool operator!=(const iterator& other) const { return it_ != other.it_; }

   private:
    std::vector<std::shared_ptr<void>>::const_iterator it_;
  };

  List() = default;
  List(std::initializer_list<std::shared_ptr<T>> items) {
    for (const auto& item : items) items_.push_back(item);
  }
  explicit List(AnyList&& untyped) : AnyList(std::move(untyped)) {}

  iterator begin() const { return iterator(items_.begin()); }
  iterator end() const { return iterator(items_.end()); }
  std::shared_ptr<T> operator[](std::size_t i) const { return std::static_pointer_cast<T>(items_[i]); }
  std::shared_ptr<T> at(std::size_t i) const { return std::static_pointer_cast<T>(items_.at(i)); }
  std::shared_ptr<T> front() const { return (*this)[0]; }
  std::shared_ptr<T> back() const { return (*this)[size() - 1]; }
  void push_back(std::shared_ptr<T> item) { items_.push_back(std::move(item)); }
  void insert(std::size_t index, std::shared_ptr<T> item) {
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  }
  // Stable sort by a comparison of two records.
  template <class Less>
  void sort(Less less) {
    std::stable_sort(items_.begin(), items_.end(), [&](const std::shared_ptr<void>& a, const std::shared_ptr<void>& b) {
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
  OptionalList(std::nullopt_t) : present_(false) {}  // NOLINT: absent
  OptionalList(List<T> list) : present_(true), list_(std::move(list)) {}  // NOLINT

  bool has_value() const { return present_; }
  explicit operator bool() const { return present_; }
  List<T>& operator*() { return list_; }
  const List<T>& operator*() const { return list_; }
  List<T>* operator->() { return &list_; }
  const List<T>* operator->() const { return &list_; }
  List<T>& value() { return list_; }
  const List<T>& value() const { return list_; }
  List<T>& emplace() {
    present_ = true;
    list_.clear();
    return list_;
  }
  void reset() {
    present_ = false;
    list_.clear();
  }

  // Public only for the generic reader and writer, which find them at the same offsets for every T.
  bool present_ = true;
  List<T> list_;
};

// How a field is stored and read; the generator picks one per schema row.
enum class Slot : std::uint8_t {
  Text, OptText, Int, OptInt, Id, Real, OptReal, Bool, OptBool, Time, OptTime, Json,
  TextList, IntList, RealList, BoolList, TimeList, RecordList, EnumList,
  TextMap, IntMap, JsonMap, Record, Enum,
  EdgeOne, EdgeWeak, EdgeMany,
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
  std::uint32_t offset;
  const TypeInfo* type;  // record-valued slots
  const EnumInfo* enumType;  // Enum, EnumList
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
  bool stub;  // stands in for a type that no schema file defines yet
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
boost::json::object writeRecord(const TypeInfo& type, const void* record);
// The record as JSON text for logs and diagnostics: secret fields are left out.
std::string logText(const TypeInfo& type, const void* record);

template <class T>
const TypeInfo& typeOf() {
  return recordTypeOf(static_cast<const T*>(nullptr));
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
  Ref(const TypeInfo* type, std::shared_ptr<void> record) : type_(type), record_(std::move(record)) {}
  template <class T>
  Ref(std::shared_ptr<T> record) : type_(&typeOf<T>()), record_(std::move(record)) {}  // NOLINT

  explicit operator bool() const { return record_ != nullptr; }
  const TypeInfo* type() const { return type_; }
  const void* get() const { return record_.get(); }

  boost::json::object toJson() const;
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
    return type_ == &typeOf<T>() ? std::static_pointer_cast<T>(record_) : nullptr;
  }

 private:
  const TypeInfo* type_ = nullptr;
  std::shared_ptr<void> record_;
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
};

class Registry {
 public:
  const Reader* find(std::type_index type) const;
  std::size_t size() const { return readers_.size(); }
  const std::unordered_map<std::type_index, Reader>& entries() const { return readers_; }

  template <class T>
  void add() {
    const TypeInfo* info = &typeOf<T>();
    readers_.emplace(std::type_index(typeid(T)), Reader{Reader::Kind::Object, info});
    readers_.emplace(std::type_index(typeid(List<T>)), Reader{Reader::Kind::List, info});
  }

 private:
  std::unordered_map<std::type_index, Reader> readers_;
};

// Built on first use, never changed afterwards.
const Registry& schemaTypes();
const Registry& modelTypes();

}  // namespace records
