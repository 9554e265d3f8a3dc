// Errors of the localisation runtime and its console output.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace intl {

// A failed lookup entry or table load. It records the stack where it was thrown, because the
// lookups report that stack beside the message.
class IntlError : public std::runtime_error {
 public:
  explicit IntlError(const std::string& message);
  const std::string& stackTrace() const { return _stackTrace; }

 private:
  std::string _stackTrace;
};

// The runtime was used before IntlLocalizations::init.
class IntlNotInitialized : public std::logic_error {
 public:
  IntlNotInitialized() : std::logic_error("IntlLocalizations is not initialised: no IntlConfig was set") {}
};

// The current stack, one frame per line.
std::string currentStackTrace();

// Writes one message and a line feed to standard output. The localisation reports there
// directly, not through the application's logger.
void printToConsole(std::string_view message);

}  // namespace intl
