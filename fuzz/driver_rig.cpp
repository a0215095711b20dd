/*
 * Turns one byte string into a scratch directory holding image files and a partly filled
 * destination, runs the program on it in-process, and aborts if the disk afterwards breaks a
 * promise. The bytes are decoded in full before the disk is touched. During the run a wrapper
 * around the POSIX host redirects paths and hands its directory and file wrappers a shared record
 * of finished files and open images. Once the host is gone, that record decides which changes are
 * accepted, and the tree is removed. A helper goes the other way and builds such a byte string
 * from one image and a script.
 */
#include "fuzz/driver_rig.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "driver/run.h"
#include "fuzz/fuzz_rig.h"
#include "host/file_search.h"
#include "host/posix_host.h"

// The input, byte by byte (a short input reads as zeros):
//   0      options: 1 -e, 2 -n, 4 -2, 8 -d, 16 -pN, 32 a Shift-JIS terminal,
//          64 the destination given with a trailing '/', 128 the
//          destination two levels deep (its parents made by the copy)
//   1      N of -pN (low two bits; 0 gives a bare "-p"); 128 Japanese texts
//   2      image files: 1 + (low two bits) % 3; 4 adds an argument that names
//          nothing, 8 one that names the destination, 16 names the images
//          of the top directory by the pattern "*.img" instead
//   3      entries standing in the destination before the run: % 9
//   4, 5   length of the typed lines (little-endian), which follow
//   then   each standing entry: kind, name, length, that many bytes
//   then   each image but the last: name, 3-byte length, bytes; the last
//          image: name, then every byte left
namespace brv::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxTypedLines = 64;

// Names an image holds, so that standing entries and image files meet the
// names a copy writes.
constexpr std::array<std::string_view, 32> kNames{"README.TXT",
                                                  "readme.txt",
                                                  "DOCS",
                                                  "docs",
                                                  "DOCS/LONG.TXT",
                                                  "DOCS/SUB",
                                                  "DOCS/SUB/THREE.DAT",
                                                  "GAMES",
                                                  "GAMES/EMPTY.TXT",
                                                  "A long file name.text",
                                                  "1",
                                                  "2",
                                                  "1/README.TXT",
                                                  "2/DOCS",
                                                  "SAMPLE.TXT",
                                                  "TWIN.TXT",
                                                  "TWIN",
                                                  "HELLO.TXT",
                                                  "FILE.TXT",
                                                  "DIR",
                                                  "A.TXT",
                                                  "B.TXT",
                                                  "SUB",
                                                  "SUB/A.TXT",
                                                  "IO.SYS",
                                                  "MSDOS.SYS",
                                                  "COMMAND.COM",
                                                  "1/DOCS",
                                                  "2/README.TXT",
                                                  "DATA",
                                                  "DATA/X.DAT",
                                                  "CONFIG.SYS"};

// Aborts instead of returning an error, so a fuzzer sees the input as a crash. Nothing is cleaned
// up, so the scratch directory stays on the disk for inspection.
[[noreturn]] void fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "driver rig: %s: %s\n", what, path.c_str());
  std::abort();
}

// A cursor over the input that cannot run past its end, so any byte string decodes to some
// scenario and none has to be rejected.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  std::string take(std::size_t n) {
    // at_ never exceeds the size, so the subtraction cannot wrap. A length larger than what is
    // left yields just the remaining bytes.
    n = std::min(n, bytes_.size() - at_);
    const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(at_);
    std::string s(from, from + static_cast<std::ptrdiff_t>(n));
    at_ += n;
    return s;
  }
  std::string rest() { return take(bytes_.size() - at_); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Works on the text alone and resolves no links: "/r/dest//A.TXT" becomes "/r/dest/A.TXT".
// Finished files, prior files and images must be compared through this one form, or the lookups in
// run_driver miss.
std::string normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// Reads by explicit offset from 0, so the descriptor's own position neither matters nor moves. A
// read error ends the loop like end of file, and the caller gets the bytes read so far.
std::string read_all(int fd) {
  std::string bytes;
  char buf[16384];
  off_t at = 0;
  while (true) {
    const ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return bytes;
}

std::optional<std::string> read_path(const std::string& path) {
  // O_NOFOLLOW makes a symbolic link fail to open, so a link now standing in a file's place does
  // not pass for it. O_NONBLOCK keeps the open from waiting for a writer if the name has become a
  // FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes = read_all(fd);
  ::close(fd);
  return bytes;
}

bool write_path(const std::string& path, const std::string& bytes) {
  // O_EXCL refuses a name that is already taken, even by a dangling link, so setting up the tree
  // cannot overwrite an earlier image or entry.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok;
}

// The iterator's own descriptor is counted too. It is there in both of run_driver's counts and
// cancels out when they are compared.
std::size_t open_descriptors() {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

fs::path scratch_base() {
  const char* chosen = std::getenv("BRV_FUZZ_TMP");
  // A variable set to the empty string counts as unset. Memory-backed /dev/shm is preferred to
  // TMPDIR, so only BRV_FUZZ_TMP can override it where it is writable.
  if (chosen != nullptr && *chosen != '\0') return chosen;
  if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// What an image file was before the run, held open so that its own bytes
// can be read afterwards whatever came to stand under its name.
struct ImageRecord {
  std::string path;
  std::string bytes;
  // Opened by run_driver before the run and closed there after the checks.
  int fd = -1;
  dev_t device = 0;
  // While fd stays open the inode number cannot be reused for another file, so an equal device and
  // inode afterwards means the very same file.
  ino_t inode = 0;
};

// What the copies finished, by normalised host path.
struct Finished {
  // A path finished twice keeps its last size, which is the one the disk must show, while count
  // goes up both times.
  std::map<std::string, std::uint64_t> sizes;
  std::size_t count = 0;
};

// The images the program has open now, by device and inode.
struct OpenNow {
  // Weak pointers, so that this list does not itself keep an image open. Once the program lets go
  // of an image, holds() skips it and replacing its file is allowed.
  std::vector<std::weak_ptr<const ImageFile>> files;
  bool holds(dev_t device, ino_t inode) const {
    for (const auto& weak : files) {
      const auto file = weak.lock();
      struct stat st {};
      if (file && fstat(file->descriptor(), &st) == 0 && st.st_dev == device && st.st_ino == inode) return true;
    }
    return false;
  }
};

// Forwards to the real file and notes a successful finish. Both references are borrowed: Finished
// belongs to run_driver and OpenNow to DriverHost, so those must outlive the file.
class RecordingFile : public HostFile {
 public:
  RecordingFile(std::unique_ptr<HostFile> inner, std::string path, Finished& finished, const OpenNow& open_now)
      : inner_(std::move(inner)), path_(std::move(path)), finished_(finished), open_now_(open_now) {}
  Result<void> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    return inner_->write_at(offset, bytes);
  }
  Result<std::uint64_t> copy_from(const ImageFile& image, std::uint64_t image_offset, std::uint64_t length,
                                  std::uint64_t offset) override {
    return inner_->copy_from(image, image_offset, length, offset);
  }
  Result<void> finish(std::uint64_t size, const LocalTime& time) override {
    struct stat before {};
    // Taken before the inner finish, since afterwards the path may lead to the new file and the
    // identity of the old one is lost. lstat looks at a link itself, so replacing a link to an
    // open image is not mistaken for replacing the image.
    const bool stood = lstat(path_.c_str(), &before) == 0;
    auto done = inner_->finish(size, time);
    if (done) {
      // Tested only on success: a finish that was refused is an acceptable outcome for a path held
      // by an open image.
      if (stood && open_now_.holds(before.st_dev, before.st_ino)) fail("an image being read was written over", path_);
      finished_.sizes[normal(path_)] = size;
      ++finished_.count;
    }
    return done;
  }
  void abandon() override { inner_->abandon(); }

 private:
  std::unique_ptr<HostFile> inner_;
  std::string path_;
  Finished& finished_;
  const OpenNow& open_now_;
};

// Wraps what the real directory hands out, subdirectories included, so files created at any depth
// below a destination are recorded. An error from the inner directory is passed on unchanged.
class RecordingDir : public HostDir {
 public:
  RecordingDir(std::unique_ptr<HostDir> inner, Finished& finished, const OpenNow& open_now)
      : inner_(std::move(inner)), finished_(finished), open_now_(open_now) {}
  Result<std::unique_ptr<HostDir>> make_directory(const EntryName& name) override {
    auto made = inner_->make_directory(name);
    if (!made) return made.error();
    return std::unique_ptr<HostDir>(std::make_unique<RecordingDir>(std::move(*made), finished_, open_now_));
  }
  Result<std::unique_ptr<HostFile>> create_file(const EntryName& name) override {
    auto made = inner_->create_file(name);
    if (!made) return made.error();
    return std::unique_ptr<HostFile>(
        std::make_unique<RecordingFile>(std::move(*made), inner_->path_of(name), finished_, open_now_));
  }
  Result<void> set_times(const LocalTime& time) override { return inner_->set_times(time); }
  std::string host_name(const EntryName& name) const override { return inner_->host_name(name); }
  std::string path_of(const EntryName& name) const override { return inner_->path_of(name); }

 private:
  std::unique_ptr<HostDir> inner_;
  Finished& finished_;
  const OpenNow& open_now_;
};

// Standard output, kept (its first MiB) for BRV_FUZZ_VERBOSE only.
class TextSink : public OutputSink {
 public:
  explicit TextSink(bool keep) : keep_(keep) {}
  void write(std::string_view bytes) override {
    // The size is tested before the append, so the text can pass 1 MiB by the length of one write.
    if (keep_ && text.size() < (1u << 20)) text.append(bytes);
  }
  std::string text;

 private:
  bool keep_;
};

// True only for paths strictly below dir. The '/' test keeps "/r/dest2" from counting as inside
// "/r/dest", and dir itself is not inside either.
bool inside(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/' &&
         path.find("/../") == std::string::npos && path.find("/./") == std::string::npos;
}

// The POSIX host, kept inside the run's directory: an image path or pattern
// typed at the prompt is taken relative to it, a copy typed with a
// destination elsewhere writes into the destination, and no command is run.
class DriverHost : public Host {
 public:
  DriverHost(bool convert, std::string root, std::string dest, Finished& finished)
      : posix_(convert), root_(std::move(root)), dest_(std::move(dest)), finished_(finished) {}

  Result<std::shared_ptr<const ImageFile>> open(const std::string& path) override {
    std::string at = path;
    if (!at.empty() && at[0] != '/') at = root_ + "/" + at;
    // Stricter than inside(), which looks for "/../" with both slashes: here a path ending in
    // "/.." is refused too. The caller sees the same kind of error as for a file that does not
    // exist.
    if (!inside(at, root_) || at.find("/..") != std::string::npos) return host_refusal(MessageId::host_error, ENOENT);
    auto file = posix_.open(at);
    // From here until the program releases the image, RecordingFile::finish() treats its file as
    // one that must not be replaced.
    if (file) open_now_.files.push_back(*file);
    return file;
  }
  void protect(const std::string& path) override {
    std::string at = path;
    if (!at.empty() && at[0] != '/') at = root_ + "/" + at;
    // A path outside the root is dropped without a word; open() would not have opened it either.
    if (inside(at, root_)) posix_.protect(at);
  }
  void run_command(const std::string&) override {}
  std::vector<std::string> list_files(const std::string& pattern) override {
    if (pattern.empty() || pattern[0] == '/' || pattern[0] == '~' || pattern.find("..") != std::string::npos) return {};
    auto names = glob_names(root_ + "/" + pattern);
    // Strips the root and its slash, so names come back in the relative form they were typed in.
    // With root "/tmp/r", "/tmp/r/img0.img" loses 7 characters and becomes "img0.img", which
    // open() prefixes again.
    for (auto& n : names) n.erase(0, root_.size() + 1);
    return names;
  }
  // A fixed width keeps a run independent of the terminal it was started from.
  int terminal_columns() override { return 80; }
  std::unique_ptr<HostDir> destination(const std::string& prefix, Existing existing) override {
    std::string at = prefix;
    // dest_ + "/" needs its own test because inside() demands at least one character... after
    // dir's slash is not required, but the destination must be accepted in this plain form
    // regardless.
    if (!inside(at, dest_) && at != dest_ + "/") {
      std::uint32_t h = 2166136261u;
      for (const char c : prefix) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
      // The hash depends only on the typed prefix, so the same prefix leads to the same one of t0,
      // t1 and t2 on every replay, and different prefixes sometimes share a directory and collide.
      at = dest_ + "/t" + std::to_string(h % 3) + "/";
    }
    return std::make_unique<RecordingDir>(posix_.destination(at, existing), finished_, open_now_);
  }

 private:
  PosixHost posix_;
  std::string root_;
  std::string dest_;
  Finished& finished_;
  OpenNow open_now_;
};

// Makes a standing entry of `kind` at `path`; false when the place is taken.
bool make_entry(std::uint8_t kind, const std::string& path, const std::string& content, const std::string& root,
                const std::string& first_image) {
  std::error_code ec;
  // A failure is not reported here. If a parent is a plain file, the creation below fails and the
  // entry is skipped.
  fs::create_directories(fs::path(path).parent_path(), ec);
  struct stat st {};
  // lstat also sees dangling links, so these count as taken.
  if (lstat(path.c_str(), &st) == 0) return false;
  switch (kind % 8) {
    case 0: return write_path(path, content);
    case 1: return mkdir(path.c_str(), 0755) == 0;
    // Kinds 2 and 3 tempt the copy to follow a link out of the destination. Whatever it then
    // writes lands in "outside", where check_tree() looks for it.
    case 2: return symlink((root + "/outside").c_str(), path.c_str()) == 0;
    case 3: return symlink((root + "/outside/missing").c_str(), path.c_str()) == 0;
    case 4: return mkfifo(path.c_str(), 0644) == 0;
    case 5: return write_path(path, content) && chmod(path.c_str(), 0444) == 0;
    // A directory without write permission, which makes creating files in it fail for an ordinary
    // user. make_writable() lifts this before the tree is removed.
    case 6: return mkdir(path.c_str(), 0555) == 0;
    // Links to the first image, so that a copy written through the name would damage its own
    // source. Without an image no entry is made.
    default: return !first_image.empty() && symlink(first_image.c_str(), path.c_str()) == 0;
  }
}

// Removing a file needs write permission on its directory, so the read-only ones are opened up
// first.
void make_writable(const fs::path& dir) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // chmod follows links and is_directory() does too, so links are left out to keep the change
    // from reaching their targets.
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
  }
}

// Everything under `root` but the images, the destination and an empty
// "outside" is a write outside the destination; a ".brv-*.tmp" anywhere is
// a temporary file left behind.
void check_tree(const std::string& root, const std::set<std::string>& top_allowed) {
  for (const auto& e : fs::directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    if (!top_allowed.contains(name)) fail("written outside the destination", e.path().string());
  }
  if (!fs::is_empty(root + "/outside")) fail("written outside the destination", root + "/outside");
  std::error_code ec;
  // The walk does not descend through directory links, so links standing in the destination cannot
  // lead it elsewhere or round in a loop.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // ".brv-" and ".tmp" take 9 characters, so more than 9 means at least one stands between them:
    // ".brv-a.tmp" matches, ".brv-.tmp" does not.
    if (name.rfind(".brv-", 0) == 0 && name.size() > 9 && name.compare(name.size() - 4, 4, ".tmp") == 0)
      fail("a temporary file was left behind", it->path().string());
  }
  // An error ends the loop just as the last entry does. Without this test a half-walked tree would
  // pass as checked.
  if (ec) fail("the tree could not be walked", root);
}

}  // namespace

DriverStats run_driver(std::span<const std::uint8_t> bytes) {
  DriverStats stats;
  Reader in(bytes);
  const std::uint8_t flags = in.byte();
  const std::uint8_t volume = in.byte();
  const std::uint8_t images_byte = in.byte();
  const std::size_t entries = in.byte() % 9;
  std::size_t script_length = in.byte();
  // The low byte comes first and must be read in its own statement, as every read moves the
  // cursor. Bytes 0x34, 0x02 give 0x0234, or 564.
  script_length |= static_cast<std::size_t>(in.byte()) << 8;
  const std::string script = in.take(script_length);
  struct Entry {
    std::uint8_t kind;
    std::string name;
    std::string content;
  };
  std::vector<Entry> standing;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint8_t kind = in.byte();
    const std::string name(kNames[in.byte() % kNames.size()]);
    // The length byte is read before the content it measures, so an entry holds at most 255 bytes.
    standing.push_back({kind, name, in.take(in.byte())});
  }
  // Low bits 0, 1, 2 and 3 give 1, 2, 3 and again 1 image.
  const std::size_t image_count = 1 + (images_byte & 3u) % 3;
  std::vector<std::pair<std::uint8_t, std::string>> image_bytes;
  for (std::size_t i = 0; i < image_count; ++i) {
    const std::uint8_t name = in.byte();
    if (i + 1 == image_count) {
      // The last image has no length field, so a whole disk image can simply be appended to a
      // short header, as driver_input() does.
      image_bytes.emplace_back(name, in.rest());
    } else {
      std::size_t n = in.byte();
      n |= static_cast<std::size_t>(in.byte()) << 8;
      n |= static_cast<std::size_t>(in.byte()) << 16;
      image_bytes.emplace_back(name, in.take(n));
    }
  }

  // The baseline for the leak check at the end, so it has to be counted before anything here opens
  // a file.
  const std::size_t descriptors_before = open_descriptors();
  std::string root = (scratch_base() / "brv-driver-XXXXXX").string();
  // mkdtemp() writes the chosen name over the X characters in place, so root is the real path from
  // here on.
  if (mkdtemp(root.data()) == nullptr) fail("no scratch directory", root);
  const std::string dest_top = root + "/dest";
  // The deeper path is not created here. It exists before the run only if an image or a standing
  // entry is placed in it.
  const std::string dest = (flags & 128) ? dest_top + "/deep/er" : dest_top;
  mkdir((root + "/outside").c_str(), 0755);
  std::set<std::string> top_allowed{"dest", "outside"};

  std::vector<ImageRecord> images;
  std::vector<std::string> top_images;
  for (std::size_t i = 0; i < image_bytes.size(); ++i) {
    const auto& [name, content] = image_bytes[i];
    std::string path;
    // The low two bits choose the place and the upper six a name from kNames. A name byte of 6
    // gives 6 % 4 = 2 and 6 >> 2 = 1, so the image stands in the destination as "readme.txt",
    // where a copy may want to write.
    switch (name % 4) {
      case 0: path = root + "/img" + std::to_string(i) + ".img"; break;
      case 1: path = root + "/img" + std::to_string(i) + ".dcu"; break;
      case 2: path = dest + "/" + std::string(kNames[(name >> 2) % kNames.size()]); break;
      default: path = root + "/disk" + std::to_string(i); break;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Skipped when an earlier image has the name or a parent is a plain file, so fewer images than
    // decoded may exist, even none.
    if (!write_path(path, content)) continue;
    ImageRecord record;
    record.path = path;
    record.bytes = content;
    record.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (record.fd < 0 || fstat(record.fd, &st) != 0) fail("an image could not be opened", path);
    record.device = st.st_dev;
    record.inode = st.st_ino;
    // An image in the destination needs no entry of its own, since check_tree() compares only
    // names directly below the root.
    if (path.compare(0, dest_top.size(), dest_top) != 0) top_allowed.insert(fs::path(path).filename().string());
    images.push_back(std::move(record));
  }
  stats.images = images.size();

  std::map<std::string, std::string> prior_files;
  for (const auto& e : standing) {
    const std::string path = dest + "/" + e.name;
    if (!make_entry(e.kind, path, e.content, root, images.empty() ? "" : images[0].path)) continue;
    ++stats.prior_entries;
    // Only regular files, writable or not, have content to compare later. Directories, links and
    // FIFOs are left out.
    if (e.kind % 8 == 0 || e.kind % 8 == 5) prior_files[normal(path)] = e.content;
  }

  std::vector<std::string> args{"brv"};
  // The trailing slash is part of the -e argument, so bit 64 has no effect without bit 1.
  if (flags & 1) args.push_back("-e" + dest + ((flags & 64) ? "/" : ""));
  if (flags & 2) args.push_back("-n");
  if (flags & 4) args.push_back("-2");
  if (flags & 8) args.push_back("-d");
  if (flags & 16) args.push_back((volume & 3) == 0 ? "-p" : "-p" + std::to_string(volume & 3));
  bool pattern_given = false;
  for (const auto& image : images) {
    const bool top_img = image.path.size() > 4 && image.path.compare(image.path.size() - 4, 4, ".img") == 0 &&
                         image.path.compare(0, dest_top.size(), dest_top) != 0;
    // The pattern takes the place of the first matching image and later ones add nothing. For
    // img0.img, disk1 and img2.img the arguments are "*.img" under the root and then disk1.
    if ((images_byte & 16) && top_img) {
      if (!pattern_given) args.push_back(root + "/*.img");
      pattern_given = true;
      continue;
    }
    args.push_back(image.path);
  }
  if (images_byte & 4) args.push_back(root + "/missing.img");
  if (images_byte & 8) args.push_back(dest);

  const bool sjis = (flags & 32) != 0;
  // Declared outside the block because the host writes to it by reference and the checks read it
  // after the host is gone.
  Finished finished;
  {
    // The block destroys the host and console before the checks, so descriptors they hold are
    // closed by the time the final count is taken.
    const bool verbose = std::getenv("BRV_FUZZ_VERBOSE") != nullptr;
    TextSink out(verbose);
    ByteInput typed(script, kMaxTypedLines);
    Console console(out, typed, sjis, (volume & 128) ? Language::japanese : Language::english);
    DriverHost host(!sjis, root, dest, finished);
    std::string errors;
    const ProgramServices services{expand_image_argument, is_directory, path_exists,
                                   [&](const std::string& line) { errors += line; }};
    stats.status = run_program(args, console, host, services);
    console.finish();
    if (verbose) {
      std::fprintf(stderr, "%s", out.text.c_str());
      for (const auto& a : args) std::fprintf(stderr, "%s ", a.c_str());
      std::fprintf(stderr, "\n%s=> status %d, %zu files finished, %zu entries stood before\n", errors.c_str(),
                   stats.status, finished.count, stats.prior_entries);
    }
  }
  stats.files_written = finished.count;
  if (stats.status < 0 || stats.status > 2) fail("an exit status out of range", std::to_string(stats.status));

  check_tree(root, top_allowed);
  for (const auto& image : images) {
    // Reads through the descriptor kept from before the run, so a write into the original file
    // shows up even if its name now belongs to another file.
    if (read_all(image.fd) != image.bytes) fail("an image file was changed", image.path);
    struct stat st {};
    const bool there = lstat(image.path.c_str(), &st) == 0;
    const bool same = there && st.st_dev == image.device && st.st_ino == image.inode;
    // Another file under the image's name is accepted only when a copy finished there. That the
    // image was no longer open at that moment was checked in RecordingFile::finish().
    if (!same && !finished.sizes.contains(normal(image.path))) fail("an image file was replaced", image.path);
    ::close(image.fd);
  }
  for (const auto& [path, size] : finished.sizes) {
    struct stat st {};
    // lstat, so that a link at the path fails the next test even if it leads to a regular file of
    // the right size.
    if (lstat(path.c_str(), &st) != 0) fail("a finished file is gone", path);
    if (!S_ISREG(st.st_mode)) fail("a finished file is not a regular file", path);
    if (static_cast<std::uint64_t>(st.st_size) != size) fail("a finished file has not its size", path);
  }
  for (const auto& [path, content] : prior_files) {
    // A finished copy may replace a prior file, and its size was checked above. Otherwise the old
    // bytes must still be there, also when a copy was begun and abandoned.
    if (finished.sizes.contains(path)) continue;
    const auto now = read_path(path);
    if (!now || *now != content) fail("a file standing in the destination was changed", path);
  }

  // Must come after the checks and before remove_all(), which an ordinary user's read-only
  // directories would stop.
  make_writable(root);
  std::error_code ec;
  fs::remove_all(root, ec);
  if (ec) fail("the scratch directory could not be removed", root);
  if (open_descriptors() != descriptors_before) fail("a file descriptor was left open", root);
  return stats;
}

// Builds an input in the layout run_driver() decodes, with a single image under a fixed name. A
// script longer than 65535 bytes is cut, as its length has only two bytes.
std::vector<std::uint8_t> driver_input(std::span<const std::uint8_t> image, bool extract, const std::string& script) {
  const std::size_t typed = std::min<std::size_t>(script.size(), 0xFFFF);
  // Six header bytes and one name byte surround the script. With 3 script bytes and a 1024-byte
  // image the total is 1034: script at 6 to 8, name at 9, image from 10. Bytes not set below stay
  // zero, which means no -pN, one image and no standing entries.
  std::vector<std::uint8_t> input(7 + typed + image.size(), 0);
  input[0] = extract ? 1 : 0;  // then -pN, one image, nothing standing in the destination
  input[4] = static_cast<std::uint8_t>(typed & 0xFF);
  input[5] = static_cast<std::uint8_t>(typed >> 8);
  for (std::size_t i = 0; i < typed; ++i) input[6 + i] = static_cast<std::uint8_t>(script[i]);
  // input[6 + typed]: the image is named img0.img
  std::copy(image.begin(), image.end(), input.begin() + static_cast<std::ptrdiff_t>(7 + typed));
  return input;
}

}  // namespace brv::fuzz
