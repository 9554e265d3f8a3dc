#include "intl/intl_error.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>

namespace intl {

IntlError::IntlError(const std::string& message) : std::runtime_error(message), _stackTrace(currentStackTrace()) {}

std::string currentStackTrace() {
  void* frames[64];
  const int count = backtrace(frames, 64);
  char** symbols = backtrace_symbols(frames, count);
  std::string trace;
  if (!symbols) return trace;
  // Frame 0 is this function.
  for (int i = 1; i < count; ++i) {
    trace += "#" + std::to_string(i - 1) + "  " + symbols[i] + "\n";
  }
  std::free(symbols);
  return trace;
}

void printToConsole(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stdout);
  // A report that ends with its stack trace already ends its last line.
  if (message.empty() || message.back() != '\n') std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace intl
