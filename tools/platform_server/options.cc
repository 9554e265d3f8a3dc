/*
 * Turns the command line into an Options value in a single pass. Each argument is split into a
 * name and, for the --name=value form, a value; otherwise the value is taken from the following
 * argument. Numbers pass through one range-checked parser, and what depends on several options is
 * checked after the loop, so their order does not matter. The first problem found ends the parse
 * with an OptionsError.
 */
#include "options.h"

#include <charconv>

namespace platform_server {

const char* const kUsage =
    "usage: tavik_platform_server [--port N] [--seed DIR] [--state FILE]\n"
    "                             [--synthetic-questions N --synthetic-answers M]\n";

namespace {

std::uint64_t number(const std::string& name, const std::string& text, std::uint64_t max) {
  std::uint64_t value = 0;
  // For an unsigned type from_chars takes no sign and no leading space, and it reports overflow.
  // It may stop early, so the end is compared too: "80x" stops at the x and is refused, as is
  // 65536 for a port.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || value > max)
    throw OptionsError(name + " takes a whole number up to " + std::to_string(max) + ", not '" + text + "'");
  return value;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool questionsGiven = false, answersGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> value;
    // Only the first '=' splits, so --seed=a=b gives the value "a=b".
    if (const std::size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    // Moves i past a separate value, so a branch may call it only once per option.
    auto take = [&]() -> std::string {
      if (value) return *value;
      if (i + 1 >= arguments.size()) throw OptionsError(name + " needs a value");
      return arguments[++i];
    };
    if (name == "--port") {
      options.port = static_cast<unsigned>(number(name, take(), 65535));
    } else if (name == "--seed") {
      options.seedDir = take();
      if (options.seedDir.empty()) throw OptionsError("--seed needs a folder");
    } else if (name == "--state") {
      options.stateFile = take();
      if (options.stateFile->empty()) throw OptionsError("--state needs a file");
    } else if (name == "--synthetic-questions") {
      options.syntheticQuestions = static_cast<std::uint32_t>(number(name, take(), 1000000));
      questionsGiven = true;
    } else if (name == "--synthetic-answers") {
      options.syntheticAnswers = static_cast<std::uint32_t>(number(name, take(), 100000000));
      answersGiven = true;
    } else {
      throw OptionsError("unknown argument '" + arguments[i] + "'");
    }
  }
  if (answersGiven && !questionsGiven) throw OptionsError("--synthetic-answers needs --synthetic-questions");
  if (questionsGiven && options.syntheticQuestions == 0) throw OptionsError("--synthetic-questions must be above 0");
  return options;
}

}  // namespace platform_server
