/*
 * Creates folders and files for their owner alone and tightens the mode of those that exist
 * already, reporting failure as false.
 */
#include "platform/files/private_files.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

bool makePrivateDirectory(const std::string& directory) {
  if (directory.empty()) return false;
  if (g_mkdir_with_parents(directory.c_str(), 0700) != 0) return false;
  struct stat status;
  if (::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  if ((status.st_mode & 077) == 0) return true;
  // The mode given at creation does not touch an existing folder, so 0755 becomes 0700 here.
  return ::chmod(directory.c_str(), status.st_mode & 07700) == 0;
}

bool makePrivateFile(const std::string& path) {
  // O_NOFOLLOW: a link planted in the folder is not followed to change another file.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct stat status;
  bool ok = ::fstat(fd, &status) == 0;
  // Works on the open descriptor, so the file checked is the file changed; 0644 becomes 0600 and
  // the content stays.
  if (ok && (status.st_mode & 077) != 0) ok = ::fchmod(fd, status.st_mode & 07700) == 0;
  ::close(fd);
  return ok;
}

}  // namespace files
