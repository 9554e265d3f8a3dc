// The program's logger: named loggers feeding one root configuration (level and printer).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// Priorities as the program relies on them.
enum class LogLevel : int { all = 0, debug = 2, info = 4, warning = 8, error = 16, off = 100 };

struct LogRecord {
  LogLevel level = LogLevel::info;
  std::string message;
  std::string loggerName;
  std::int64_t timeMicros = 0;  // wall clock, microseconds since the epoch
  std::optional<std::string> error;
  std::optional<std::string> stackTrace;
};

class LogPrinter {
 public:
  virtual ~LogPrinter() = default;
  // Called on the main thread for every record at or above the root level. Never throws.
  virtual void onLog(const LogRecord& record) = 0;
};

// The console printer: "<symbol> HH:mm:ss <message>", then the stack trace as a further output.
// The record's error is left out unless `ErrorText::secondLine` asks for it, which puts the
// error's text on the line after the message (before any stack trace).
class CustomPrettyPrinter : public LogPrinter {
 public:
  using Output = std::function<void(std::string_view)>;
  enum class ErrorText { omitted, secondLine };
  // `output` receives each output without a trailing newline; the default writes to stdout.
  explicit CustomPrettyPrinter(Output output = {}, ErrorText errorText = ErrorText::omitted);
  void onLog(const LogRecord& record) override;

  static std::string_view prefixOf(LogLevel level);
  static std::string formatLine(const LogRecord& record);

 private:
  Output _output;
  ErrorText _errorText;
};

class Logger {
 public:
  explicit Logger(std::string name = "") : _name(std::move(name)) {}

  void log(LogLevel level, std::string message, std::optional<std::string> error = std::nullopt,
           std::optional<std::string> stackTrace = std::nullopt) const;
  void debug(std::string message) const { log(LogLevel::debug, std::move(message)); }
  void info(std::string message) const { log(LogLevel::info, std::move(message)); }
  void warning(std::string message) const { log(LogLevel::warning, std::move(message)); }
  void error(std::string message, std::optional<std::string> error = std::nullopt,
             std::optional<std::string> stackTrace = std::nullopt) const {
    log(LogLevel::error, std::move(message), std::move(error), std::move(stackTrace));
  }

  // The root configuration, shared by every logger. Until the entry routine sets it up, the
  // level is Info and records go to a CustomPrettyPrinter on stdout.
  static void setRootLevel(LogLevel level);
  static LogLevel rootLevel();
  static void setRootPrinter(std::shared_ptr<LogPrinter> printer);
  // Sends GLib's own messages (g_warning, g_critical, ...) of the program through the root logger.
  static void routeGlibMessages();

 private:
  std::string _name;
};

}  // namespace ui
