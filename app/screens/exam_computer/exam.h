// The exam computer's process-wide state: whether the mode is on (its marker file), the access
// token that links the computer to the school's record, and the digest of the administrator's
// password. Everything runs on the main loop; the digest work runs on a worker.
#pragma once

#include <set>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}

namespace exam_computer {

class Exam {
 public:
  // Reads the stored state, then lets the marker beside `supportDirectory` (default: the
  // application-support directory) decide whether the mode is on. A stored password that is
  // no digest (an earlier version kept it in clear) is replaced by its digest at once.
  static async::Task<void> initialize(std::string supportDirectory = {});

  static bool activated();
  // Changes memory only; the screens then start the matching save without waiting for it.
  static void setActivated(bool on);
  static const std::string& code();
  static void setCode(std::string code);
  // Reads the stored token again (the Secret Service answered after all); keeps one set in this run.
  static void reloadCode();
  // Salt and digest of the administrator's password; empty while none was stored.
  static const std::string& passwordDigest();

  // Deletes the exam marker when it exists, then stores false under "exam_activated". A
  // failed deletion is not reported: the mode stays off in memory all the same.
  static async::Task<void> saveActivated();
  static async::Task<void> saveCode();
  static async::Task<void> savePassword();

  // The record's administrator password becomes the new digest (fresh salt) and is stored;
  // the text itself is kept nowhere.
  static async::Task<void> takeOverPassword(std::string password);
  // Whether `typed`, exactly as typed, is the stored password. With no digest stored no text
  // matches. Each wrong password makes the next check wait longer (1, 2, 4 … seconds, at most
  // kLongestPasswordWait, on the injected clock); a check during the wait fails without looking.
  static async::Task<bool> checkPassword(std::string typed);
  static constexpr async::Duration kLongestPasswordWait = std::chrono::minutes(5);
  // How long a check now would still fail at once; zero when it would look.
  static async::Duration passwordWait();
  static void setClock(async::Clock& clock);

  // The marker's path: the directory's path with a backslash and the name appended, so that on
  // Linux it is a file beside the directory.
  static std::string markerPath(const std::string& supportDirectory, const std::string& name);
  static std::string examMarkerPath();

  // The ids of the exams started on this computer under its current token, as kept on disk: an
  // exam started here is not offered again after the program was killed or the power cut, while
  // the computer keeps its link. A new link (another token) starts with none.
  static std::set<std::string> startedSessions();
  static async::Task<void> rememberStarted(std::set<std::string> ids);

  // Hands the provider's exam-computer record password to this state, puts the window's close
  // request under the exit rule of the power button, and keeps the exams the provider reports
  // started on disk.
  static void connect(provider::ApiProvider& provider);

  static void resetForTesting();
};

// The digest form stored under "exam_password" (libsodium's argon2id string with its salt).
std::string passwordDigestOf(const std::string& password);
bool isPasswordDigest(const std::string& text);
bool digestMatches(const std::string& digest, const std::string& typed);

}  // namespace exam_computer
