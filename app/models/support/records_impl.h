/*
 * Bridges untyped record handling and typed objects with one table of function pointers per record
 * type, where each function casts a void pointer back to a static type. None of these casts is
 * checked, so a slot, vector or optional must have exactly the type that the table's T implies.
 * The typed templates at the end go the other way: they call the untyped reader with typeOf<T>()
 * and cast its result back.
 */
#pragma once

// Included only by the generated sources: the per-type operations that the generic reader and
// writer need and cannot do without the type (creating a record, filling a typed list or slot).

#include <boost/json.hpp>
#include <cstddef>

#include "models/support/records.h"

namespace records {

// Setters and push take ownership as shared_ptr<void>, which keeps the original deleter. Getters
// return a raw pointer and, when keep is not null, also store an owning pointer there.
struct RecordOps {
  std::shared_ptr<void> (*create)();
  void (*setOne)(void* slot, std::shared_ptr<void> record);
  const void* (*getOne)(const void* slot, std::shared_ptr<void>* keep);
  void (*setWeak)(void* slot, std::shared_ptr<void> record);
  const void* (*getWeak)(const void* slot, std::shared_ptr<void>* keep);
  void (*push)(void* vector, std::shared_ptr<void> record);
  void (*reserve)(void* vector, std::size_t n);
  std::size_t (*size)(const void* vector);
  const void* (*at)(const void* vector, std::size_t index, std::shared_ptr<void>* keep);
  void* (*emplaceList)(void* optionalVector);
  const void* (*listValue)(const void* optionalVector);
  void (*resetList)(void* optionalVector);
  std::any (*wrapOne)(std::shared_ptr<void> record);
  std::any (*readList)(const boost::json::array& array);
};

namespace detail {
std::shared_ptr<void> readListItem(const TypeInfo& type, const boost::json::value& value);
}

template <class T>
struct OpsOf {
  using Ptr = std::shared_ptr<T>;
  using List = std::vector<Ptr>;
  static std::shared_ptr<void> create() { return std::make_shared<T>(); }
  static void setOne(void* slot, std::shared_ptr<void> r) { *static_cast<Ptr*>(slot) = std::static_pointer_cast<T>(r); }
  static const void* getOne(const void* slot, std::shared_ptr<void>* keep) {
    const Ptr& p = *static_cast<const Ptr*>(slot);
    if (keep) *keep = p;
    return p.get();
  }
  // Assigns through BackLink<T> instead of a plain pointer, so a slot filled here must be read
  // with getWeak, not getOne.
  static void setWeak(void* slot, std::shared_ptr<void> r) {
    *static_cast<BackLink<T>*>(slot) = std::static_pointer_cast<T>(r);
  }
  static const void* getWeak(const void* slot, std::shared_ptr<void>* keep) {
    Ptr p = static_cast<const BackLink<T>*>(slot)->get();
    // The raw address is taken before the move below, which leaves p empty. With a null keep, this
    // call leaves the caller no ownership.
    const void* raw = p.get();
    if (keep) *keep = std::move(p);
    return raw;
  }
  static void push(void* v, std::shared_ptr<void> r) { static_cast<List*>(v)->push_back(std::static_pointer_cast<T>(r)); }
  static void reserve(void* v, std::size_t n) { static_cast<List*>(v)->reserve(n); }
  static std::size_t size(const void* v) { return static_cast<const List*>(v)->size(); }
  // The index is not checked and must be below size().
  static const void* at(const void* v, std::size_t i, std::shared_ptr<void>* keep) {
    const Ptr& p = (*static_cast<const List*>(v))[i];
    if (keep) *keep = p;
    return p.get();
  }
  // Replaces any list already in the slot with an empty, present one. The returned pointer is
  // valid until the next emplaceList or resetList on that slot.
  static void* emplaceList(void* o) { return &static_cast<std::optional<List>*>(o)->emplace(); }
  // Null means the list is absent; a present list of no items gives a non-null pointer.
  static const void* listValue(const void* o) {
    const auto& opt = *static_cast<const std::optional<List>*>(o);
    return opt ? &*opt : nullptr;
  }
  static void resetList(void* o) { static_cast<std::optional<List>*>(o)->reset(); }
  // The any holds a shared_ptr<T>, so it must be taken out as that type and not as
  // shared_ptr<void>.
  static std::any wrapOne(std::shared_ptr<void> r) { return std::any(std::static_pointer_cast<T>(r)); }
  static std::any readListAny(const boost::json::array& array) {
    List list;
    list.reserve(array.size());
    // One entry per array item in the same order, so a null result stays in the list as a null
    // pointer.
    for (const auto& item : array) list.push_back(std::static_pointer_cast<T>(detail::readListItem(typeOf<T>(), item)));
    return std::any(std::move(list));
  }
  // The order must follow the fields of RecordOps. Several entries share a signature, such as
  // setOne, setWeak and push, so swapping them would still compile.
  static constexpr RecordOps ops{&create, &setOne, &getOne, &setWeak, &getWeak, &push, &reserve, &size, &at,
                                 &emplaceList, &listValue, &resetList, &wrapOne, &readListAny};
};

template <class E>
struct EnumOpsOf {
  static void push(void* v, std::int32_t value) { static_cast<std::vector<E>*>(v)->push_back(static_cast<E>(value)); }
  static std::size_t size(const void* v) { return static_cast<const std::vector<E>*>(v)->size(); }
  static std::int32_t at(const void* v, std::size_t i) { return static_cast<std::int32_t>((*static_cast<const std::vector<E>*>(v))[i]); }
};

// The typed entry points every generated type forwards to.
template <class T>
std::shared_ptr<T> readTyped(const boost::json::object& object) {
  // The cast is unchecked and relies on readRecord returning the kind of object that typeOf<T>()
  // describes.
  return std::static_pointer_cast<T>(readRecord(typeOf<T>(), object));
}

template <class T>
std::vector<std::shared_ptr<T>> readListTyped(const boost::json::array& array) {
  // The cast names the exact vector type that readListAny wraps, and the list is moved out of the
  // temporary any.
  return std::any_cast<std::vector<std::shared_ptr<T>>>(OpsOf<T>::readListAny(array));
}

template <class T>
T readEdgesTyped(const boost::json::object& object) {
  // Filled in place, so members that readInto does not write keep what T's default construction
  // gave them.
  T edges;
  readInto(typeOf<T>(), object, &edges);
  return edges;
}

}  // namespace records
