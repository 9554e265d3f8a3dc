// The build's white-label flavour: one per build, fixed once at start-up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace flavors {

// Stored and compared by name; the order is the flavours' index.
enum class Flavor { tavik, halvendrup, quorel, vintal, sulka, jorvi, wenlow, startup, tremsik, nalvoria };

std::string_view nameOf(Flavor flavor);
std::string_view titleOf(Flavor flavor);
// The flavour of that exact name, else tavik (also for an empty name).
Flavor flavorFromName(std::string_view name);

// The flavour holder. appFlavor is set exactly once (by loadWhitelabel); reading it earlier or
// setting it again is a programming error and throws std::logic_error.
class F {
 public:
  static Flavor appFlavor();
  static void setAppFlavor(Flavor flavor);
  static bool isSet();
  static std::string title() { return std::string(titleOf(appFlavor())); }
  static std::string name() { return std::string(nameOf(appFlavor())); }
  // Forgets the flavour (for tests).
  static void resetForTesting();
};

// The flavour name this build was made with (a build setting; "tavik" when empty).
std::string_view buildFlavorName();

}  // namespace flavors
