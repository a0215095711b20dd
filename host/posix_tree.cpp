#include "host/posix_tree.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "host/background_removal.h"
#include "host/file_times.h"
#include "host/host_name.h"
#include "host/interrupt.h"
#include "host/unnamed_file.h"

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

// A call cut short by a signal is made again, unless the signal ends the run.
template <class Call>
auto retried(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR || interrupting_signal() != 0) return result;
  }
}

bool set_fd_times(int fd, const LocalTime& time) {
  const struct timespec t = host_time(time);
  const struct timespec both[2] = {t, t};
  return futimens(fd, both) == 0;
}

bool is_symlink_at(int dir, const std::string& name) {
  struct stat st {};
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Bits for a temporary name: drawn from the kernel once, then stepped on,
// since O_EXCL settles any name that is taken.
std::uint64_t random_bits() {
  static std::uint64_t bits = [] {
    std::uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) return seed;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<std::uint64_t>(now.tv_nsec) << 24) ^ static_cast<std::uint64_t>(now.tv_sec) ^
           (static_cast<std::uint64_t>(getpid()) << 40);
  }();
  bits += 0x9E3779B97F4A7C15u;
  return bits;
}

// The bits a new file's mode loses, read once.
mode_t creation_mask() {
  static const mode_t mask = [] {
    const mode_t m = umask(0);
    umask(m);
    return m;
  }();
  return mask;
}

// The name a replacement is written under, beside the file it replaces. It
// is ASCII, starts with '.' and is longer than any name a directory entry
// holds (8 + '.' + 3 bytes), so no copied name can ever be the same.
std::string temporary_name() {
  char name[32];
  std::snprintf(name, sizeof name, ".brv-%016llx.tmp", static_cast<unsigned long long>(random_bits()));
  return name;
}

// The directory a file is made in, kept open for as long as the file needs
// it to be put under its name or removed.
using DirHandle = std::shared_ptr<const Fd>;

// Whether copy_file_range(2) refuses a pair of files for good (another file
// system, an old kernel, a file system that cannot), so that plain reads
// and writes do the copy.
bool kernel_refuses(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
         error == EBADF || error == EPERM || error == ETXTBSY;
}

// What the kernel refused for a destination, so that the files after are
// made the other way at once.
struct KernelWays {
  // The image descriptor copy_file_range refused: copies from it go
  // through reads and writes.
  int refused_from = -1;
  // No unnamed files here: new files are written under a temporary name.
  bool unnamed_refused = false;
};

// How a file is written before it stands under its name.
enum class Way {
  unnamed,     // a file without a name, linked under the name when whole
  beside_new,  // a temporary name, renamed to the free name when whole
  beside_old,  // a temporary name, exchanged with the file under the name
};

class PosixFile : public HostFile {
 public:
  // `temporary`: the name the file is written under, empty when it has
  // none (Way::unnamed).
  PosixFile(DirHandle dir, Fd fd, std::string name, std::string temporary, Way way, Existing existing,
            std::shared_ptr<const OpenImages> images, std::shared_ptr<KernelWays> kernel,
            std::shared_ptr<BackgroundRemoval> removal)
      : dir_(std::move(dir)),
        fd_(std::move(fd)),
        name_(std::move(name)),
        temporary_(std::move(temporary)),
        way_(way),
        existing_(existing),
        images_(std::move(images)),
        kernel_(std::move(kernel)),
        removal_(std::move(removal)) {}
  ~PosixFile() override { abandon(); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  Result<void> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (!write_all(offset, bytes)) return lost();
    return {};
  }

  Result<std::uint64_t> copy_from(const ImageFile& image, std::uint64_t image_offset, std::uint64_t length,
                                  std::uint64_t offset) override {
    if (!writable(offset, length)) return lost();
    if (image_offset > static_cast<std::uint64_t>(INT64_MAX) - length) return std::uint64_t{0};
    std::uint64_t done = 0;
    const int from = image.descriptor();
    if (from >= 0 && kernel_->refused_from != from) {
      while (done < length) {
        if (interrupting_signal() != 0) return lost(EINTR);
        auto in = static_cast<off_t>(image_offset + done);
        auto out = static_cast<off_t>(offset + done);
        const ssize_t n = copy_file_range(from, &in, fd_.get(), &out, length - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && kernel_refuses(errno)) {
          kernel_->refused_from = from;
          break;
        }
        if (n < 0) return lost(errno);
        if (n == 0) return done;  // the image file ends sooner than it did
        done += static_cast<std::uint64_t>(n);
        end_ = std::max(end_, offset + done);
      }
      if (done == length) return done;
    }
    // Through memory, a piece at a time; only the main thread copies.
    static std::uint8_t piece[1u << 18];
    while (done < length) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof piece, length - done));
      const std::size_t got = image.read_at(image_offset + done, {piece, want});
      if (got > 0 && !write_all(offset + done, {piece, got})) return lost();
      done += got;
      if (got < want) break;
    }
    return done;
  }

  Result<void> finish(std::uint64_t size, const LocalTime& time) override {
    if (fd_.get() < 0) return error_ == 0 ? lost(EBADF) : lost();
    bool ok = error_ == 0;
    if (ok && size > static_cast<std::uint64_t>(INT64_MAX)) ok = fail(EFBIG);
    // The file was made empty: it needs its size set only where it ends in
    // a hole. That comes last but one, so what was never written stays one.
    if (ok && end_ != size && retried([&] { return ftruncate(fd_.get(), static_cast<off_t>(size)); }) != 0)
      ok = fail(errno);
    if (ok && !set_fd_times(fd_.get(), time)) ok = fail(errno);
    // An unnamed file is linked while its descriptor is open: it needs it.
    if (ok && way_ == Way::unnamed) ok = link_in_place();
    if (!ok) {
      abandon();
      return lost();
    }
    if (::close(fd_.release()) != 0) {
      fail(errno);
      remove_own();
      return lost();
    }
    if (way_ != Way::unnamed && !rename_in_place()) {
      if (error_ == 0) fail(errno);
      remove_own();
      return lost();
    }
    dir_.reset();
    return {};
  }

  void abandon() override {
    if (!dir_) return;
    identify();
    fd_.reset();
    remove_own();
  }

 private:
  int dir() const { return dir_->get(); }

  bool fail(int error) {
    error_ = error;
    return false;
  }
  // Why the file is lost: the errno of the step that failed.
  Message lost() const { return host_refusal(MessageId::host_error, error_); }
  Message lost(int error) {
    fail(error);
    return lost();
  }

  bool write_all(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (!writable(offset, bytes.size())) return false;
    while (!bytes.empty()) {
      if (interrupting_signal() != 0) return fail(EINTR);
      const ssize_t n = pwrite(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(errno);
      if (n == 0) return fail(ENOSPC);
      bytes = bytes.subspan(static_cast<std::size_t>(n));
      offset += static_cast<std::uint64_t>(n);
      end_ = std::max(end_, offset);
    }
    return true;
  }

  bool writable(std::uint64_t offset, std::uint64_t length) {
    if (fd_.get() < 0) return error_ == 0 ? fail(EBADF) : false;
    if (error_ != 0) return false;  // the file is lost already; writing more only costs time
    constexpr auto most = static_cast<std::uint64_t>(INT64_MAX);
    if (offset > most || length > most - offset) return fail(EFBIG);
    return true;
  }

  // Which file this object made, asked of its descriptor only when it is
  // to be removed: a file finished whole never needs it.
  void identify() {
    if (fd_.get() >= 0 && !identified_) identified_ = fstat(fd_.get(), &made_) == 0;
  }

  // Whether what stands under `name` may be replaced: a regular file that
  // no image of the run is; with `gone_too`, nothing at all.
  bool replaceable(const std::string& name, bool gone_too) {
    struct stat st {};
    if (fstatat(dir(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return (gone_too && errno == ENOENT) || fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail(EEXIST);
    if (images_ && images_->contains(st.st_dev, st.st_ino)) return fail(ETXTBSY);
    return true;
  }

  // Gives the finished unnamed file its name. Something that came to stand
  // under the name while it was written stays under -n, and the file is
  // lost (EEXIST); else it is replaced as one found there at the start
  // would have been: the file is linked under a temporary name and
  // exchanged with it.
  bool link_in_place() {
    if (link_unnamed_file(fd_.get(), dir(), name_.c_str()) == 0) {
      named_ = true;
      return true;
    }
    if (errno != EEXIST || existing_ == Existing::keep) return fail(errno);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temporary = temporary_name();
      if (link_unnamed_file(fd_.get(), dir(), temporary.c_str()) == 0) {
        temporary_ = std::move(temporary);
        way_ = Way::beside_old;
        named_ = true;
        return true;
      }
      if (errno != EEXIST) return fail(errno);
    }
    return fail(EEXIST);
  }

  // Puts the finished temporary under the name: a new file takes the name
  // only while it is free (a kernel or file system that cannot say so in
  // the rename has it looked at first); a name taken meanwhile is replaced
  // as above.
  bool rename_in_place() {
    if (way_ == Way::beside_old) return put_in_place();
    if (renameat2(dir(), temporary_.c_str(), dir(), name_.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST && existing_ == Existing::replace) return put_in_place();
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return fail(errno);
    if (existing_ == Existing::replace) return put_in_place();
    struct stat st {};
    if (fstatat(dir(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return fail(EEXIST);
    if (errno != ENOENT) return fail(errno);
    return renameat(dir(), temporary_.c_str(), dir(), name_.c_str()) == 0;
  }

  // Puts the finished temporary under the name. The two are exchanged in
  // one step and the old file, now under the temporary name, is looked at
  // and removed in the background; what may not be replaced is exchanged
  // back. A rename over
  // the old file would do the same, but ext4 then writes the new file's
  // blocks out at once. Where the kernel cannot exchange, or the name
  // stands empty, the name is looked at and the temporary renamed.
  bool put_in_place() {
    const char* temporary = temporary_.c_str();
    const char* name = name_.c_str();
    if (renameat2(dir(), temporary, dir(), name, RENAME_EXCHANGE) == 0) {
      if (replaceable(temporary_, false)) {
        removal_->remove(dir(), dir_, temporary_);
        return true;
      }
      // Should the way back fail, the temporary name holds what stood
      // under the name: it stays.
      if (renameat2(dir(), temporary, dir(), name, RENAME_EXCHANGE) != 0) dir_.reset();
      return false;
    }
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return fail(errno);
    return replaceable(name_, true) && renameat(dir(), temporary, dir(), name) == 0;
  }

  // Removes the file this object made, and only that: if something else
  // has come to stand under its name since, it stays. A file whose close
  // failed could not be asked which it is; it goes by its name. A file
  // still unnamed went with its descriptor.
  void remove_own() {
    if (!dir_) return;
    if (!named_) {
      dir_.reset();
      return;
    }
    const std::string& own = temporary_.empty() ? name_ : temporary_;
    struct stat st {};
    if (fstatat(dir(), own.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        (!identified_ || same_file(st, made_)))
      unlinkat(dir(), own.c_str(), 0);
    dir_.reset();
  }

  DirHandle dir_;  // null once the file is finished or removed
  Fd fd_;
  struct stat made_ {};
  bool identified_ = false;
  std::string name_;
  std::string temporary_;  // the name it stands under until it is finished; empty while it has none
  Way way_;
  bool named_ = way_ != Way::unnamed;  // whether it stands under a name, its own or the temporary
  Existing existing_;
  std::shared_ptr<const OpenImages> images_;
  std::shared_ptr<KernelWays> kernel_;
  std::shared_ptr<BackgroundRemoval> removal_;
  std::uint64_t end_ = 0;  // one past the last byte written
  int error_ = 0;          // the errno of the step that lost the file; 0 while none has
};

class PosixDir : public HostDir {
 public:
  struct Policy {
    bool convert;
    Existing existing;
    std::shared_ptr<const OpenImages> images;
    std::shared_ptr<KernelWays> kernel;
    std::shared_ptr<BackgroundRemoval> removal;
  };

  // A directory below the destination: `fd` open, or an empty `fd` for one
  // just made under `name` in `parent`, opened when something is put in it.
  PosixDir(DirHandle parent, std::string name, Fd fd, std::string path, Policy policy)
      : parent_(std::move(parent)),
        name_(std::move(name)),
        path_(std::move(path)),
        policy_(std::move(policy)),
        lazy_(fd.get() < 0),
        existing_expected_(!lazy_) {
    if (!lazy_) fd_ = std::make_shared<const Fd>(std::move(fd));
  }
  // The destination itself, opened on first use.
  PosixDir(std::string prefix, Policy policy)
      : path_(std::move(prefix)), policy_(std::move(policy)), lazy_(true), existing_expected_(true) {}

  Result<std::unique_ptr<HostDir>> make_directory(const EntryName& name) override {
    if (!ready()) return not_ready();
    const std::string host = host_name(name);
    // A name made by someone else between the look and the mkdir is looked
    // at again.
    for (int attempt = 0;; ++attempt) {
      if (mkdirat(dir(), host.c_str(), 0777) == 0) return below(host, Fd());
      if (errno != EEXIST || attempt == 2) return host_refusal(MessageId::host_error, errno);
      struct stat st {};
      if (fstatat(dir(), host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) break;
        if (S_ISLNK(st.st_mode)) return host_refusal(MessageId::host_symlink);
        return host_refusal(MessageId::host_not_a_directory, ENOTDIR);
      }
      if (errno != ENOENT) return host_refusal(MessageId::host_error, errno);
    }
    Fd sub(retried([&] { return openat(dir(), host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    if (sub.get() < 0) {
      // With O_DIRECTORY a link in the way fails as ENOTDIR, not ELOOP.
      const int error = errno;
      if (is_symlink_at(dir(), host)) return host_refusal(MessageId::host_symlink);
      return host_refusal(error == ENOTDIR ? MessageId::host_not_a_directory : MessageId::host_error, error);
    }
    return below(host, std::move(sub));
  }

  Result<std::unique_ptr<HostFile>> create_file(const EntryName& name) override {
    if (!ready()) return not_ready();
    const std::string host = host_name(name);
    // Where names are new nothing is looked at: the link that names the
    // finished file says whether something came to stand there meanwhile.
    struct stat st {};
    if (!existing_expected_ || fstatat(dir(), host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (existing_expected_ && errno != ENOENT) return host_refusal(MessageId::host_error, errno);
      return new_file(host);
    }
    if (S_ISLNK(st.st_mode)) return host_refusal(MessageId::host_symlink);
    if (S_ISDIR(st.st_mode)) return host_refusal(MessageId::host_error, EISDIR);
    if (!S_ISREG(st.st_mode)) return host_refusal(MessageId::host_not_regular);
    if (policy_.images && policy_.images->contains(st.st_dev, st.st_ino))
      return host_refusal(MessageId::host_open_image);
    if (policy_.existing == Existing::keep) return host_refusal(MessageId::host_exists);
    return replacement(host, st);
  }

  // A directory below the destination gets its times by name from its
  // parent, once everything in it is written.
  Result<void> set_times(const LocalTime& time) override {
    policy_.removal->wait();
    if (parent_) {
      const struct timespec t = host_time(time);
      const struct timespec both[2] = {t, t};
      if (utimensat(parent_->get(), name_.c_str(), both, AT_SYMLINK_NOFOLLOW) == 0) return {};
      return host_refusal(MessageId::host_error, errno);
    }
    if (!fd_) return not_ready();
    if (!set_fd_times(dir(), time)) return host_refusal(MessageId::host_error, errno);
    return {};
  }

  std::string host_name(const EntryName& name) const override { return host_entry_name(name, policy_.convert); }
  std::string path_of(const EntryName& name) const override { return path_ + host_name(name); }

 private:
  int dir() const { return fd_->get(); }

  std::unique_ptr<HostDir> below(const std::string& host, Fd fd) {
    return std::make_unique<PosixDir>(fd_, host, std::move(fd), path_ + host + "/", policy_);
  }

  std::unique_ptr<HostFile> made(Fd fd, const std::string& host, const std::string& temporary, Way way) {
    return std::make_unique<PosixFile>(fd_, std::move(fd), host, temporary, way, policy_.existing, policy_.images,
                                       policy_.kernel, policy_.removal);
  }

  // A file for a name that is free: without a name until it is whole, so
  // that a run killed meanwhile leaves no cut file that looks whole; where
  // the file system makes no unnamed files, under a temporary name.
  Result<std::unique_ptr<HostFile>> new_file(const std::string& host) {
    if (!policy_.kernel->unnamed_refused) {
      Fd fd(retried([&] { return open_unnamed_file(dir()); }));
      if (fd.get() >= 0) return made(std::move(fd), host, "", Way::unnamed);
      if (!unnamed_files_unsupported(errno)) return host_refusal(MessageId::host_error, errno);
      policy_.kernel->unnamed_refused = true;
    }
    auto temporary = temporary_file();
    if (!temporary) return temporary.error();
    auto [fd, name] = std::move(temporary).value();
    return made(std::move(fd), host, name, Way::beside_new);
  }

  // A new file under a temporary name of its own in this directory.
  Result<std::pair<Fd, std::string>> temporary_file() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temporary = temporary_name();
      Fd fd(retried([&] {
        return openat(dir(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      }));
      if (fd.get() < 0 && errno == EEXIST) continue;
      if (fd.get() < 0) return host_refusal(MessageId::host_error, errno);
      return std::pair{std::move(fd), std::move(temporary)};
    }
    return host_refusal(MessageId::host_error, EEXIST);
  }

  // A regular file stands under the name: the new one is written beside it
  // and renamed over it when whole, so the old file's inode (and any other
  // link to it) is never written.
  Result<std::unique_ptr<HostFile>> replacement(const std::string& host, const struct stat& old) {
    // A file the user may not write stays, as it would if written in place.
    if (faccessat(dir(), host.c_str(), W_OK, AT_EACCESS) != 0) return host_refusal(MessageId::host_error, errno);
    auto temporary = temporary_file();
    if (!temporary) return temporary.error();
    auto [fd, name] = std::move(temporary).value();
    // The new file keeps the old one's permissions. Where the host keeps
    // none (a FAT file system, say) that fails, and the copy goes on.
    if ((old.st_mode & 0777) != (0666 & ~creation_mask())) (void)fchmod(fd.get(), old.st_mode & 0777);
    return made(std::move(fd), host, name, Way::beside_old);
  }

  // Why this directory cannot be written: it could not be opened or made.
  Message not_ready() const { return host_refusal(MessageId::host_error, ready_error_ != 0 ? ready_error_ : EBADF); }

  // Makes the destination and its parents, the first time it is needed.
  bool ready() {
    if (fd_) return true;
    if (!lazy_ || tried_) return false;
    tried_ = true;
    if (parent_) {
      Fd fd(retried(
          [&] { return openat(parent_->get(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
      if (fd.get() < 0) {
        ready_error_ = errno;
        return false;
      }
      fd_ = std::make_shared<const Fd>(std::move(fd));
      return true;
    }
    int parent_error = 0;
    for (std::size_t slash = path_.find('/', 1); slash != std::string::npos; slash = path_.find('/', slash + 1)) {
      const std::string parent = path_.substr(0, slash);
      if (mkdir(parent.c_str(), 0777) == 0) {
        // A destination this run has just made holds no names yet; O_EXCL
        // still settles one that something else puts there meanwhile.
        if (slash + 1 == path_.size()) existing_expected_ = false;
      } else if (errno != EEXIST) {
        parent_error = errno;
        break;
      }
    }
    Fd fd(retried([&] { return open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (fd.get() < 0) {
      // A parent that could not be made tells more than the missing path.
      ready_error_ = errno == ENOENT && parent_error != 0 ? parent_error : errno;
      return false;
    }
    fd_ = std::make_shared<const Fd>(std::move(fd));
    return true;
  }

  DirHandle parent_;  // where a directory below the destination stands, by `name_`
  std::string name_;
  DirHandle fd_;
  std::string path_;
  Policy policy_;
  bool lazy_ = false;
  bool existing_expected_ = true;  // files may stand here: look before opening
  bool tried_ = false;
  int ready_error_ = 0;  // why the directory could not be opened or made
};

}  // namespace

std::unique_ptr<HostDir> open_posix_destination(const std::string& prefix, bool convert_names, Existing existing,
                                                std::shared_ptr<const OpenImages> images) {
  // A write past the file-size limit (`ulimit -f`) must fail with EFBIG and
  // be reported like any other failed write, not end the whole run.
  static const bool file_size_signal_ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)file_size_signal_ignored;
  read_time_zone();
  return std::make_unique<PosixDir>(
      prefix, PosixDir::Policy{convert_names, existing, std::move(images), std::make_shared<KernelWays>(),
                               std::make_shared<BackgroundRemoval>()});
}

}  // namespace brv
