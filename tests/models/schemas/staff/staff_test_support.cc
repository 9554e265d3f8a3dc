/*
 * Loads fixture files, stops the clock at a given instant and compares JSON values for the staff
 * tests. Both public comparisons run the same recursive walk from the root path "$" and differ in
 * one flag, which decides whether extra keys and key order count. The walk ends at the first
 * difference and leaves its path and cause in why, which stays untouched when the values match.
 */
#include "staff_test_support.h"

#include "fixed_clock.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "models/records/json.h"

namespace staff_test {

std::string readData(const std::string& name) {
  std::ifstream in(std::string(TAVIK_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  // Fails here with the file's name, as an unopened stream would otherwise give empty text and a
  // confusing parse error later.
  if (!in) throw std::runtime_error("missing test data " + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void fixedClockAt(const records::Instant& instant) {
  const std::int64_t micros = instant.micros;
  fixed_clock::standAt(micros);
}

namespace {

bool compare(const boost::json::value& expected, const boost::json::value& actual, const std::string& path, bool whole,
             std::string& why) {
  if (expected.is_object() && actual.is_object()) {
    const auto& want = expected.get_object();
    const auto& have = actual.get_object();
    // With equal sizes and each wanted key found below, there can be no extra key either.
    if (whole && want.size() != have.size()) {
      why = path + ": " + std::to_string(have.size()) + " keys, expected " + std::to_string(want.size());
      return false;
    }
    auto next = have.begin();
    for (const auto& [key, value] : want) {
      auto found = have.find(key);
      if (found == have.end()) {
        why = path + "." + std::string(key) + ": missing";
        return false;
      }
      // next is where this key should stand. For expected {a, b} and actual {b, a}, a is found at
      // position 1 while next is still 0, so the order differs.
      if (whole && found != next) {
        why = path + "." + std::string(key) + ": out of order";
        return false;
      }
      if (!compare(value, found->value(), path + "." + std::string(key), whole, why)) return false;
      next = std::next(found);
    }
    return true;
  }
  if (expected.is_array() && actual.is_array()) {
    const auto& want = expected.get_array();
    const auto& have = actual.get_array();
    if (want.size() != have.size()) {
      why = path + ": " + std::to_string(have.size()) + " items, expected " + std::to_string(want.size());
      return false;
    }
    for (std::size_t i = 0; i < want.size(); ++i)
      if (!compare(want[i], have[i], path + "[" + std::to_string(i) + "]", whole, why)) return false;
    return true;
  }
  // The kind is compared as well because Boost.JSON treats a signed and an unsigned integer of the
  // same value as equal.
  if (expected.kind() != actual.kind() || expected != actual) {
    why = path + ": " + records::writeJson(actual) + ", expected " + records::writeJson(expected);
    return false;
  }
  return true;
}

}  // namespace

bool sameInOrder(const boost::json::value& expected, const boost::json::value& actual, std::string& why) {
  return compare(expected, actual, "$", true, why);
}

bool contains(const boost::json::value& expected, const boost::json::value& actual, std::string& why) {
  return compare(expected, actual, "$", false, why);
}

}  // namespace staff_test
