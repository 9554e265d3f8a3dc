#pragma once

// Included only by the generated sources: the per-type operations that the generic reader and
// writer need and cannot do without the type (creating a record, filling a typed list or slot).

#include <boost/json.hpp>
#include <cstddef>

#include "models/records/records.h"

namespace records {

struct RecordOps {
  std::shared_ptr<void> (*create)();
  void (*setOne)(void* slot, std::shared_ptr<void> record);
  const void* (*getOne)(const void* slot, std::shared_ptr<void>* keep);
};

// Only these few operations need the type; lists are handled untyped.
template <class T>
struct OpsOf {
  using Ptr = std::shared_ptr<T>;
  // One allocation for the record and its count: reading is allocation-bound.
  static std::shared_ptr<void> create() { return std::make_shared<T>(); }
  static void setOne(void* slot, std::shared_ptr<void> r) { *static_cast<Ptr*>(slot) = std::static_pointer_cast<T>(r); }
  static const void* getOne(const void* slot, std::shared_ptr<void>* keep) {
    const Ptr& p = *static_cast<const Ptr*>(slot);
    if (keep) *keep = p;
    return p.get();
  }
  static constexpr RecordOps ops{&create, &setOne, &getOne};
};

template <class E>
struct EnumOpsOf {
  static void push(void* v, std::int32_t value) { static_cast<std::vector<E>*>(v)->push_back(static_cast<E>(value)); }
  static std::size_t size(const void* v) { return static_cast<const std::vector<E>*>(v)->size(); }
  static std::int32_t at(const void* v, std::size_t i) {
    return static_cast<std::int32_t>((*static_cast<const std::vector<E>*>(v))[i]);
  }
};

// The typed entry points every generated type forwards to.
template <class T>
std::shared_ptr<T> readTyped(const boost::json::object& object) {
  return std::static_pointer_cast<T>(readRecord(typeOf<T>(), object));
}

template <class T>
List<T> readListTyped(const boost::json::array& array) {
  return List<T>(readList(typeOf<T>(), array));
}

template <class T>
T readEdgesTyped(const boost::json::object& object) {
  T edges;
  readInto(typeOf<T>(), object, &edges);
  return edges;
}

}  // namespace records
