#include "host/posix_host.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "host/file_search.h"
#include "host/interrupt.h"
#include "host/posix_tree.h"
#include "host/terminal.h"

extern char** environ;

namespace brv {
namespace {

// The image file, read with pread(2) into the caller's buffers: a file that
// is cut short while open reads short, where a mapping would fault.
class PosixImageFile : public ImageFile {
 public:
  PosixImageFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixImageFile() override { ::close(fd_); }
  PosixImageFile(const PosixImageFile&) = delete;
  PosixImageFile& operator=(const PosixImageFile&) = delete;

  std::uint64_t size() const override { return size_; }
  int descriptor() const override { return fd_; }

  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    std::size_t done = 0;
    while (done < out.size() && offset + done <= static_cast<std::uint64_t>(INT64_MAX)) {
      const ssize_t n = pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

 private:
  int fd_;
  std::uint64_t size_;
};

// Why `st` cannot be read as an image: a directory says so by its errno,
// anything else that is not a regular file by its kind.
Message not_a_file(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return host_refusal(MessageId::host_error, EISDIR);
  return host_refusal(MessageId::host_not_regular);
}

}  // namespace

Result<std::shared_ptr<const ImageFile>> PosixHost::open(const std::string& path) {
  if (path.empty()) return host_refusal(MessageId::host_error, ENOENT);
  // Only a regular file is opened: opening a device may act on it, and
  // opening a FIFO would wait for a writer. O_NONBLOCK keeps the open from
  // waiting should a FIFO come to stand there after the look.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return host_refusal(MessageId::host_error, errno);
  if (!S_ISREG(st.st_mode)) return not_a_file(st);
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR && interrupting_signal() == 0);
  if (fd < 0) return host_refusal(MessageId::host_error, errno);
  const bool looked = fstat(fd, &st) == 0;
  if (!looked || !S_ISREG(st.st_mode)) {
    const Message why = looked ? not_a_file(st) : host_refusal(MessageId::host_error, errno);
    ::close(fd);
    return why;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  auto file = std::make_shared<PosixImageFile>(fd, static_cast<std::uint64_t>(st.st_size));
  images_->add(st.st_dev, st.st_ino, file);
  return std::shared_ptr<const ImageFile>(std::move(file));
}

void PosixHost::protect(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) images_->hold(st.st_dev, st.st_ino);
}

void PosixHost::run_command(const std::string& text) {
  std::string program = "/bin/sh";
  std::vector<std::string> args;
  if (text.empty()) {
    const char* shell = std::getenv("SHELL");
    if (shell != nullptr && *shell != '\0') program = shell;
    args = {program};
  } else {
    args = {program, "-c", text};
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // As system(3) does: the child takes Ctrl-C, this process waits it out.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawnattr_destroy(&attr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
}

std::vector<std::string> PosixHost::list_files(const std::string& pattern) { return glob_names(pattern); }

int PosixHost::terminal_columns() { return brv::terminal_columns(STDOUT_FILENO); }

std::unique_ptr<HostDir> PosixHost::destination(const std::string& prefix, Existing existing) {
  return open_posix_destination(prefix, convert_names_, existing, images_);
}

}  // namespace brv
