// The unsaved trip of the entry editor, kept in "logbook_draft.json" in the application-support
// directory so that it survives a crash or a closed window. Writes are debounced and go through
// a temporary file and a rename, so the file is always whole; file operations run one after
// another in the order asked, off the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "models/models/logbook.h"
#include "platform/async/async_lock.h"
#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace offline {

struct LogbookDraft {
  std::shared_ptr<models::V2LogbookEntryPut> entry;
  std::optional<std::string> entryID;
  std::optional<std::string> signatureCompanion;  // PNG bytes
  std::optional<std::string> signatureStudent;    // PNG bytes
  std::string studentID;
};

class LogbookDraftStore {
 public:
  static constexpr async::Duration kDebounce = std::chrono::milliseconds(400);
  static constexpr const char* kFileName = "logbook_draft.json";

  static LogbookDraftStore& instance();
  explicit LogbookDraftStore(std::string directory = {}, async::Clock& clock = async::defaultClock());

  // Keeps the draft and writes it 400 ms after the last call.
  void save(LogbookDraft draft);
  // Writes the pending draft now.
  async::Task<void> flush();
  // None for no file, another version, another shape or a damaged file.
  async::Task<std::optional<LogbookDraft>> load();
  // Drops the pending draft and deletes the file.
  async::Task<void> clear();

  std::string path() const;
  // From now on the draft is kept in memory for the run only and no file is touched (public
  // learning).
  void setMemoryOnly(bool memoryOnly) { _memoryOnly = memoryOnly; }
  // The file's JSON text for a draft.
  static std::string encode(const LogbookDraft& draft);

 private:
  async::Task<void> _write(LogbookDraft draft);

  std::string _directory;
  async::Clock& _clock;
  async::Timer _debounce;
  std::optional<LogbookDraft> _pending;
  bool _memoryOnly = false;
  std::optional<std::string> _memoryText;
  // Serialises the file operations in the order they were asked for.
  async::AsyncLock _queue;
};

}  // namespace offline
