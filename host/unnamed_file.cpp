#include "host/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace brv {

int open_unnamed_file(int dir) { return openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); }

bool unnamed_files_unsupported(int error) {
  // A kernel older than O_TMPFILE opens the directory itself and refuses
  // to write it (EISDIR); a file system without it says EOPNOTSUPP.
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

int link_unnamed_file(int fd, int dir, const char* name) {
  // AT_EMPTY_PATH links the descriptor itself; before Linux 6.10 it needs
  // CAP_DAC_READ_SEARCH and fails with ENOENT without it. The descriptor's
  // entry in /proc links the same file for anyone who opened it. The way
  // that works is kept for the files after.
  static bool through_proc = false;
  if (!through_proc) {
    if (linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return -1;
  }
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, path, dir, name, AT_SYMLINK_FOLLOW) != 0) return -1;
  through_proc = true;
  return 0;
}

}  // namespace brv
