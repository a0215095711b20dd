#include "host/posix_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/file_times.h"
#include "host/host_name.h"

namespace brv {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

HostRefusal refusal_for(int error) {
  if (error == ELOOP) return HostRefusal::symlink;
  if (error == ENOTDIR || error == EEXIST) return HostRefusal::not_a_directory;
  return HostRefusal::other;
}

bool set_fd_times(int fd, const LocalTime& time) {
  const struct timespec t = host_time(time);
  const struct timespec both[2] = {t, t};
  return futimens(fd, both) == 0;
}

// An existing link in the way is never followed: a name that is a link
// to a directory or a file is refused.
bool is_symlink_at(int dir, const std::string& name) {
  struct stat st {};
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

class PosixFile : public HostFile {
 public:
  explicit PosixFile(Fd fd) : fd_(std::move(fd)) {}

  bool write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = pwrite(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes = bytes.subspan(static_cast<std::size_t>(n));
      offset += static_cast<std::uint64_t>(n);
    }
    return true;
  }

  bool finish(std::uint64_t size, const LocalTime& time) override {
    // The size comes last but one: what was never written stays a hole.
    bool ok = ftruncate(fd_.get(), static_cast<off_t>(size)) == 0;
    ok = set_fd_times(fd_.get(), time) && ok;
    ok = ::close(fd_.release()) == 0 && ok;
    return ok;
  }
  void abandon() override {}
  int error() const override { return 0; }

 private:
  Fd fd_;
};

class PosixDir : public HostDir {
 public:
  // An open directory below the destination.
  PosixDir(Fd fd, std::string path, bool convert) : fd_(std::move(fd)), path_(std::move(path)), convert_(convert) {}
  // The destination itself, opened on first use.
  PosixDir(std::string prefix, bool convert) : path_(std::move(prefix)), convert_(convert), lazy_(true) {}

  std::unique_ptr<HostDir> make_directory(const std::string& name, HostRefusal& why) override {
    if (!ready(why)) return nullptr;
    const std::string host = host_file_name(name, convert_);
    if (mkdirat(fd_.get(), host.c_str(), 0777) != 0 && errno != EEXIST) {
      why = refusal_for(errno);
      return nullptr;
    }
    Fd sub(openat(fd_.get(), host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sub.get() < 0) {
      // With O_DIRECTORY a link in the way fails as ENOTDIR, not ELOOP.
      const int error = errno;
      why = is_symlink_at(fd_.get(), host) ? HostRefusal::symlink : refusal_for(error);
      return nullptr;
    }
    return std::make_unique<PosixDir>(std::move(sub), path_ + host + "/", convert_);
  }

  std::unique_ptr<HostFile> create_file(const std::string& name, HostRefusal& why) override {
    if (!ready(why)) return nullptr;
    const std::string host = host_file_name(name, convert_);
    Fd fd(openat(fd_.get(), host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
      why = is_symlink_at(fd_.get(), host) ? HostRefusal::symlink : HostRefusal::other;
      return nullptr;
    }
    return std::make_unique<PosixFile>(std::move(fd));
  }

  bool set_times(const LocalTime& time) override {
    return fd_.get() >= 0 && set_fd_times(fd_.get(), time);
  }

  std::string path_of(const std::string& name) const override {
    return path_ + host_file_name(name, convert_);
  }
  int error() const override { return 0; }

 private:
  // Makes the destination and its parents, the first time it is needed.
  bool ready(HostRefusal& why) {
    if (fd_.get() >= 0) return true;
    if (!lazy_ || tried_) {
      why = HostRefusal::other;
      return false;
    }
    tried_ = true;
    for (std::size_t slash = path_.find('/', 1); slash != std::string::npos; slash = path_.find('/', slash + 1)) {
      const std::string parent = path_.substr(0, slash);
      if (mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) break;
    }
    fd_ = Fd(open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd_.get() < 0) why = HostRefusal::other;
    return fd_.get() >= 0;
  }

  Fd fd_;
  std::string path_;
  bool convert_;
  bool lazy_ = false;
  bool tried_ = false;
};

}  // namespace

std::unique_ptr<HostDir> open_posix_destination(const std::string& prefix, bool convert_names) {
  // A write past the file-size limit (`ulimit -f`) must fail with EFBIG and
  // be reported like any other failed write, not end the whole run.
  static const bool file_size_signal_ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)file_size_signal_ignored;
  return std::make_unique<PosixDir>(prefix, convert_names);
}

}  // namespace brv
