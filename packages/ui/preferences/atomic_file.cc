/*
 * Replaces whole files through a temporary file and a rename, cleans up leftovers and reads files
 * back. The writer puts its process id into the temporary name, and the cleaner parses it from
 * there to tell a dead writer's file from one still in use, so both must agree on the name's form.
 * Write failures come back as text, read failures other than a missing file as exceptions.
 */
#include "ui/preferences/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

namespace ui {

namespace {

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Recurses to the parent first, since mkdir creates one level only. Failures are not reported
// here; they surface when the temporary file cannot be created.
void makeDirectories(const std::string& dir) {
  if (dir.empty() || dir == "/" || dir == ".") return;
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) return;
  makeDirectories(directoryOf(dir));
  ::mkdir(dir.c_str(), 0700);
}

std::string tempPrefix(const std::string& path) { return path + ".tmp-"; }

// Reads errno, so it must run before close or unlink, which can overwrite it.
std::string errorText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::string> writeFileAtomicallyOnWorker(const std::string& path, const std::string& contents) {
  static std::atomic<unsigned> counter{0};
  const std::string dir = directoryOf(path);
  makeDirectories(dir);
  // A name of our own per process and write, so that concurrent writers never share a file.
  const std::string temp = tempPrefix(path) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  // O_EXCL makes the open fail rather than reuse a file that already has this name.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errorText("cannot create", temp);
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      auto error = errorText("cannot write", temp);
      ::close(fd);
      ::unlink(temp.c_str());
      return error;
    }
    // write may take only part of the data, so the loop goes on from where it stopped.
    data += n;
    left -= static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on an incomplete file.
  if (::fsync(fd) != 0) {
    auto error = errorText("cannot flush", temp);
    ::close(fd);
    ::unlink(temp.c_str());
    return error;
  }
  ::close(fd);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    auto error = errorText("cannot replace", path);
    ::unlink(temp.c_str());
    return error;
  }
  // Flushing the directory makes the rename itself last through a crash. The new contents are
  // already in place, so a failure here is not reported.
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return std::nullopt;
}

void removeStaleTempFilesOnWorker(const std::string& path) {
  const std::string dir = directoryOf(path);
  const std::string full = tempPrefix(path);
  // Directory entries are bare names, so "/x/a.json.tmp-" is cut to "a.json.tmp-".
  const auto slash = full.rfind('/');
  const std::string prefix = slash == std::string::npos ? full : full.substr(slash + 1);
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name(entry->d_name);
    if (!name.starts_with(prefix)) continue;
    // "<pid>-<counter>": only files of a writer that has gone.
    std::string_view rest = name.substr(prefix.size());
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    // "4242-7" parses as pid 4242 with `end` at the dash. The test for the end of the text comes
    // before `*end` is read, and names of another form are left alone.
    if (ec != std::errc() || pid <= 0 || end == rest.data() + rest.size() || *end != '-') continue;
    // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means it is
    // gone; EPERM, for instance, means it runs under another user, so its file stays.
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

std::optional<std::string> readFileOnWorker(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw std::system_error(errno, std::generic_category(), "cannot open " + path);
  }
  std::string out;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved because close may change errno.
      int code = errno;
      ::close(fd);
      throw std::system_error(code, std::generic_category(), "cannot read " + path);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace ui
