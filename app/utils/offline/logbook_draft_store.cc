/*
 * Keeps a single draft as JSON and reads it back. A saved draft waits in _pending until the timer
 * or a direct flush moves it to _write, which encodes it and hands the text to a worker, or keeps
 * it in _memoryText when no file may be touched. Writing and clearing take turns through _queue,
 * so a later clear cannot be undone by an earlier write. Loading accepts only text of the version
 * and shape that encode produces, and errors caught while writing or reading end in the log.
 */
#include "utils/offline/logbook_draft_store.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <boost/json.hpp>

#include <cstring>
#include <stdexcept>

#include "platform/async/gio_async.h"
#include "platform/json/json.h"
#include "ui/log/logger.h"
#include "ui/platform/app_directories.h"

namespace offline {

namespace {

std::string base64(const std::string& bytes) {
  // The size is passed along because image bytes may contain zeros, at which a C string would end.
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string result = text;
  g_free(text);
  return result;
}

std::string fromBase64(const std::string& text) {
  // GLib decodes whatever it is given; a draft with other characters is damaged.
  if (text.size() % 4 != 0) throw std::runtime_error("malformed Base64");
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // An equals sign counts as padding only in the last two places: "QQ==" passes, while "Q=Q="
    // fails at index 1.
    const bool padding = c == '=' && i + 2 >= text.size();
    if (!g_ascii_isalnum(c) && c != '+' && c != '/' && !padding) throw std::runtime_error("malformed Base64");
  }
  gsize size = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &size);
  std::string result(reinterpret_cast<const char*>(bytes), size);
  g_free(bytes);
  return result;
}

// On a worker: the text to "path.tmp", flushed to disk, then renamed over the draft.
void writeAtomically(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  // The temporary file lies beside the draft, so the rename stays within one directory. Truncating
  // removes the rest of an interrupted earlier write, and mode 0600 lets only the owner read the
  // signatures.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error(temporary + ": " + std::strerror(errno));
  std::size_t written = 0;
  // One write may take fewer bytes than asked, so the loop goes on from the count reached. An
  // interrupted call is simply repeated.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before the close, which may overwrite errno.
      const std::string reason = std::strerror(errno);
      ::close(fd);
      throw std::runtime_error(temporary + ": " + reason);
    }
    written += static_cast<std::size_t>(n);
  }
  // Flushing has to come before the rename; otherwise a power cut could leave the new name on a
  // file whose content never reached the disk.
  if (::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error(temporary + ": " + std::strerror(errno));
  if (::rename(temporary.c_str(), path.c_str()) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
}

}  // namespace

LogbookDraftStore& LogbookDraftStore::instance() {
  static LogbookDraftStore* store = new LogbookDraftStore;  // lives as long as the program
  return *store;
}

// The clock is held by reference and must outlive the store.
LogbookDraftStore::LogbookDraftStore(std::string directory, async::Clock& clock)
    : _directory(std::move(directory)), _clock(clock), _debounce(clock) {}

std::string LogbookDraftStore::path() const {
  const std::string dir = _directory.empty() ? ui::applicationSupportDirectory() : _directory;
  return dir + "/" + kFileName;
}

// The version must match the one load checks. A missing entry becomes an empty object, because
// load rejects a draft whose entry is no object. Signatures are written as Base64 since JSON text
// cannot carry raw image bytes.
std::string LogbookDraftStore::encode(const LogbookDraft& draft) {
  boost::json::object object;
  object["version"] = 1;
  object["student_id"] = draft.studentID;
  object["entry_id"] = draft.entryID ? boost::json::value(*draft.entryID) : boost::json::value(nullptr);
  object["entry"] = draft.entry ? draft.entry->toJson() : boost::json::object{};
  object["signature_student"] = draft.signatureStudent ? boost::json::value(base64(*draft.signatureStudent))
                                                       : boost::json::value(nullptr);
  object["signature_companion"] = draft.signatureCompanion ? boost::json::value(base64(*draft.signatureCompanion))
                                                           : boost::json::value(nullptr);
  return json::write(object);
}

// A newer draft replaces the waiting one and starts the delay again: saves at 0, 100 and 300 ms
// lead to one write at about 700 ms, with the last draft. The spawned flush uses this store, which
// must live until it ends.
void LogbookDraftStore::save(LogbookDraft draft) {
  _pending = std::move(draft);
  _debounce.start(kDebounce, [this] { async::spawn(flush()); });
}

async::Task<void> LogbookDraftStore::flush() {
  _debounce.cancel();
  if (!_pending) co_return;
  LogbookDraft draft = std::move(*_pending);
  // Emptied before the wait, so a draft saved during the write becomes a new pending one and is
  // not lost.
  _pending.reset();
  co_await _write(std::move(draft));
}

async::Task<void> LogbookDraftStore::_write(LogbookDraft draft) {
  // Held until the coroutine ends, so the next operation starts only after the worker has
  // finished. The memory switch is read after the wait and so also applies to writes that were
  // queued before it was set.
  auto turn = co_await _queue.lock();
  try {
    const std::string text = encode(draft);
    if (_memoryOnly) {
      _memoryText = text;
      co_return;
    }
    const std::string target = path();
    // The job owns copies of the path and the text, so the worker touches no member of the store.
    auto job = [target, text] { writeAtomically(target, text); };
    co_await async::runOnWorker(std::move(job));
  } catch (const std::exception& error) {
    ui::Logger().debug(std::string("logbook draft write failed: ") + error.what());
  }
}

// Sees only what was already written; a draft still waiting in _pending is not returned.
async::Task<std::optional<LogbookDraft>> LogbookDraftStore::load() {
  const std::string target = _memoryOnly ? std::string() : path();
  if (_memoryOnly ? !_memoryText : !g_file_test(target.c_str(), G_FILE_TEST_EXISTS)) co_return std::nullopt;
  try {
    // In memory mode the job just returns its copy of the text, so both modes pass through the
    // same checks below.
    auto job = [target, memory = _memoryOnly ? _memoryText : std::nullopt] {
      if (memory) return *memory;
      gchar* contents = nullptr;
      gsize length = 0;
      GError* error = nullptr;
      if (!g_file_get_contents(target.c_str(), &contents, &length, &error)) {
        std::string reason = error->message;
        g_error_free(error);
        throw std::runtime_error(reason);
      }
      std::string text(contents, length);
      g_free(contents);
      return text;
    };
    const std::string text = co_await async::runOnWorker(std::move(job));
    const boost::json::value value = json::parse(text);
    const auto* object = value.if_object();
    if (!object) co_return std::nullopt;
    const auto* version = object->if_contains("version");
    // Compared as a double, so 1 and 1.0 both pass, and a text "1" does not.
    if (!version || !version->is_number() || version->to_number<double>() != 1) co_return std::nullopt;
    const auto* student = object->if_contains("student_id");
    const auto* entry = object->if_contains("entry");
    if (!student || !student->is_string() || !entry || !entry->is_object()) co_return std::nullopt;
    LogbookDraft draft;
    draft.studentID = std::string(student->get_string());
    // A missing or null id means the draft has none. Another type is treated as damage, since
    // ignoring it would make the draft look like one without an id.
    if (const auto* id = object->if_contains("entry_id"); id && !id->is_null()) {
      if (!id->is_string()) throw std::runtime_error("entry_id is neither a text nor null");
      draft.entryID = std::string(id->get_string());
    }
    draft.entry = models::V2LogbookEntryPut::fromJson(entry->get_object());
    // An absent, null or empty field means no signature, but malformed Base64 throws and so
    // rejects the whole draft.
    const auto signature = [&](const char* key) -> std::optional<std::string> {
      const auto* field = object->if_contains(key);
      if (!field || !field->is_string() || field->get_string().empty()) return std::nullopt;
      return fromBase64(std::string(field->get_string()));
    };
    draft.signatureStudent = signature("signature_student");
    draft.signatureCompanion = signature("signature_companion");
    co_return draft;
  } catch (const std::exception& error) {
    ui::Logger().debug(std::string("logbook draft read failed: ") + error.what());
  }
  co_return std::nullopt;
}

async::Task<void> LogbookDraftStore::clear() {
  // The pending draft is dropped before waiting for the turn, so one saved during the wait
  // survives. The deletion itself comes after writes already queued, which could otherwise bring
  // the file back.
  _debounce.cancel();
  _pending.reset();
  auto turn = co_await _queue.lock();
  _memoryText.reset();
  if (_memoryOnly) co_return;
  const std::string target = path();
  // A file that does not exist is already the wanted result and is not logged as a failure.
  if (g_file_test(target.c_str(), G_FILE_TEST_EXISTS) && g_remove(target.c_str()) != 0) {
    ui::Logger().debug(std::string("logbook draft delete failed: ") + target + ": " + std::strerror(errno));
  }
}

}  // namespace offline
