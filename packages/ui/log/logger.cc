/*
 * Filters log records by one shared level and hands those that pass to one shared printer.
 * Logger::log builds the record, and CustomPrettyPrinter turns it into one to three outputs, by
 * default on stdout. Once routeGlibMessages has run, GLib's structured log messages take the same
 * path, with their domain as the logger name.
 */
#include "ui/log/logger.h"

#include <glib.h>

#include <cstdio>

namespace ui {

namespace {

struct Root {
  LogLevel level = LogLevel::info;
  std::shared_ptr<LogPrinter> printer = std::make_shared<CustomPrettyPrinter>();
};

// Built on first use, so a logger called during static initialisation already finds a level and a
// printer.
Root& root() {
  static Root instance;
  return instance;
}

// The view need not end in a NUL, so its length is passed on. The flush makes the line appear at
// once even when stdout is a pipe.
void writeToStdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

CustomPrettyPrinter::CustomPrettyPrinter(Output output, ErrorText errorText)
    : _output(output ? std::move(output) : Output(writeToStdout)), _errorText(errorText) {}

std::string_view CustomPrettyPrinter::prefixOf(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return "\U0001F41B ";
    case LogLevel::info: return "\U0001F47B ";
    case LogLevel::warning: return "\u26A0\uFE0F ";
    case LogLevel::error: return "\u203C\uFE0F ";
    default: return "\U0001F914 ";
  }
}

std::string CustomPrettyPrinter::formatLine(const LogRecord& record) {
  // Stays as it is when GLib cannot represent the time and returns null.
  std::string time = "00:00:00";
  if (GDateTime* local = g_date_time_new_from_unix_local(record.timeMicros / 1000000)) {
    gchar* text = g_date_time_format(local, "%H:%M:%S");
    time = text;
    g_free(text);
    g_date_time_unref(local);
  }
  std::string line(prefixOf(record.level));
  line += time;
  line += ' ';
  line += record.message;
  return line;
}

void CustomPrettyPrinter::onLog(const LogRecord& record) {
  _output(formatLine(record));
  if (_errorText == ErrorText::secondLine && record.error) _output(*record.error);
  if (record.stackTrace) _output(*record.stackTrace);
}

void Logger::log(LogLevel level, std::string message, std::optional<std::string> error,
                 std::optional<std::string> stackTrace) const {
  Root& r = root();
  // With the root at warning (8), info (4) is dropped and error (16) passes. The separate test for
  // off also stops a record whose own level is off, since 100 is not below 100. A null printer
  // silences everything.
  if (static_cast<int>(level) < static_cast<int>(r.level) || r.level == LogLevel::off || !r.printer) return;
  LogRecord record{level, std::move(message), _name, g_get_real_time(), std::move(error), std::move(stackTrace)};
  r.printer->onLog(record);
}

void Logger::setRootLevel(LogLevel level) { root().level = level; }
LogLevel Logger::rootLevel() { return root().level; }
void Logger::setRootPrinter(std::shared_ptr<LogPrinter> printer) { root().printer = std::move(printer); }

// GLib accepts a writer function only once per process, so call this a single time.
void Logger::routeGlibMessages() {
  g_log_set_writer_func(
      [](GLogLevelFlags flags, const GLogField* fields, gsize count, gpointer) -> GLogWriterOutput {
        std::string message, domain;
        for (gsize i = 0; i < count; ++i) {
          std::string_view key = fields[i].key;
          if (fields[i].length >= 0) continue;  // binary fields are not text
          if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
          if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
        }
        LogLevel level = LogLevel::debug;
        // The flags can carry further bits besides the level, hence the masks, tested from the
        // most severe down. Messages with none of these bits stay at debug, which the default root
        // level drops.
        if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) level = LogLevel::error;
        else if (flags & G_LOG_LEVEL_WARNING) level = LogLevel::warning;
        else if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) level = LogLevel::info;
        Logger(domain).log(level, message);
        return G_LOG_WRITER_HANDLED;
      },
      nullptr, nullptr);
}

}  // namespace ui
