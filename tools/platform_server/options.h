#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform_server {

class OptionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  unsigned port = 0;    // 0: a free port
  std::string seedDir;  // empty: the seed folder beside the program
  std::optional<std::string> stateFile;
  std::uint32_t syntheticQuestions = 0;
  std::uint32_t syntheticAnswers = 0;
};

// Reads --port N, --seed DIR, --state FILE, --synthetic-questions N, --synthetic-answers M
// (each also as --name=value). Throws OptionsError with a message for the user.
Options parseOptions(const std::vector<std::string>& arguments);

extern const char* const kUsage;

}  // namespace platform_server
