/*
 * Maps each flavour to its name and title through one constant table and holds the one flavour the
 * process runs as. nameOf and titleOf go from flavour to text by index, while flavorFromName goes
 * back by searching the names. The F methods share the optional behind current(): setAppFlavor has
 * to run before appFlavor, and an empty optional is what marks the flavour as not yet set.
 */
#include "flavors/flavor.h"

#include <array>
#include <stdexcept>

#ifndef TAVIK_FLAVOR
#define TAVIK_FLAVOR ""
#endif

namespace flavors {

namespace {

struct FlavorRow {
  Flavor flavor;
  std::string_view name;
  std::string_view title;
};

// Row order must follow the enumerators of Flavor, because nameOf and titleOf use the enumerator's
// value as the row index.
constexpr std::array<FlavorRow, 10> kFlavors{{
    {Flavor::tavik, "tavik", "Tavik"},
    {Flavor::halvendrup, "halvendrup", "Halvendrup"},
    {Flavor::quorel, "quorel", "Quorel"},
    {Flavor::vintal, "vintal", "Vintal"},
    {Flavor::sulka, "sulka", "Sulka"},
    {Flavor::jorvi, "jorvi", "Jorvi"},
    {Flavor::wenlow, "wenlow", "Wenlow"},
    {Flavor::startup, "startup", "orvix ooe"},
    {Flavor::tremsik, "tremsik", "Tremsik"},
    {Flavor::nalvoria, "nalvoria", "Nalvoria"},
}};

std::optional<Flavor>& current() {
  static std::optional<Flavor> flavor;
  return flavor;
}

}  // namespace

std::string_view nameOf(Flavor flavor) { return kFlavors[static_cast<std::size_t>(flavor)].name; }
std::string_view titleOf(Flavor flavor) { return kFlavors[static_cast<std::size_t>(flavor)].title; }

Flavor flavorFromName(std::string_view name) {
  for (const auto& row : kFlavors)
    if (row.name == name) return row.flavor;
  return Flavor::tavik;
}

Flavor F::appFlavor() {
  if (!current()) throw std::logic_error("F.appFlavor read before the flavour was set");
  return *current();
}

void F::setAppFlavor(Flavor flavor) {
  if (current()) throw std::logic_error("F.appFlavor set a second time");
  current() = flavor;
}

bool F::isSet() { return current().has_value(); }
void F::resetForTesting() { current().reset(); }

std::string_view buildFlavorName() {
  std::string_view name = TAVIK_FLAVOR;
  return name.empty() ? std::string_view("tavik") : name;
}

}  // namespace flavors
