#include "fuzz/fuzz_rig.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "console/codec.h"
#include "disk/dcu.h"
#include "driver/options.h"
#include "image/file_system.h"
#include "shell/command_table.h"
#include "shell/run_image.h"
#include "shell/session.h"
#include "tests/support/fat_builder.h"

namespace brv::fuzz {
namespace {

// Bounds that keep one run short whatever the bytes are.
constexpr std::size_t kMaxDepth = 12;        // directories below the start of a walk
constexpr std::size_t kMaxDirectories = 48;  // directories listed in one walk
constexpr std::size_t kMaxEntered = 24;      // sub-directories entered from one directory
// The count is kept in ByteInput, and type_lines() builds just one, so the 64 lines are shared by
// all the prompt runs of an input.
constexpr std::size_t kMaxTypedLines = 64;   // lines (and `open` answers) per prompt run
constexpr std::size_t kMaxPromptRuns = 4;    // images run in turn by one prompt input

// Escapes a backslash as well as the unprintable bytes, so \x83 in the message can only stand for
// the byte 0x83 and not for four typed characters.
[[noreturn]] void fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "checked tree: %s: \"", what);
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", c);
    }
  }
  std::fprintf(stderr, "\"\n");
  std::abort();
}

// FNV-1a: the host's answers depend on the path alone.
std::uint32_t path_hash(const std::string& path) {
  std::uint32_t h = 2166136261u;
  // The cast keeps a byte above 0x7F from being sign-extended where char is signed, which would
  // change the hash from one platform to another. The product wraps modulo 2^32 by design.
  for (const char c : path) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// A file that stores no bytes, only the furthest end written. Its owner must call finish() or
// abandon() before dropping it, and the tree must outlive it because it is held by reference.
class CheckedFile : public HostFile {
 public:
  CheckedFile(CheckedTree& tree, std::string path, bool writes_fail, bool finish_fails)
      : tree_(tree), path_(std::move(path)), writes_fail_(writes_fail), finish_fails_(finish_fails) {}
  ~CheckedFile() override {
    // A finish() that reports failure still counts as finished. After a failed write the caller
    // has to finish or abandon the file, or the process aborts here.
    if (!finished_) fail("a file was never finished", path_);
  }

  Result<void> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (finished_) fail("a write after the file was finished", path_);
    // Tested by subtraction, as the sum itself could wrap; past this point offset + size fits in
    // 64 bits.
    if (offset > UINT64_MAX - bytes.size()) fail("a write offset that wraps", path_);
    // An empty write leaves end_ alone, so one at an offset past the final size breaks no rule.
    if (!bytes.empty()) end_ = std::max(end_, offset + bytes.size());
    tree_.bytes_written += bytes.size();
    // The failure comes after the checks and the counting, so a write that is refused still has to
    // obey the rules and still moves end_.
    if (writes_fail_) return host_refusal(MessageId::host_error);
    return {};
  }

  Result<std::uint64_t> copy_from(const ImageFile& image, std::uint64_t image_offset, std::uint64_t length,
                                  std::uint64_t offset) override {
    // The first test keeps the subtraction from wrapping. With an image of 1000 bytes and an
    // offset of 900, a length of 100 passes and 200 aborts.
    if (image_offset > image.size() || length > image.size() - image_offset)
      fail("a copy from past the end of the image file", path_);
    if (finished_) fail("a write after the file was finished", path_);
    if (offset > UINT64_MAX - length) fail("a write offset that wraps", path_);
    if (length != 0) end_ = std::max(end_, offset + length);
    tree_.bytes_written += length;
    if (writes_fail_) return host_refusal(MessageId::host_error);
    // A copy that succeeds reports its whole length, so callers meet no short copies here.
    return length;
  }

  Result<void> finish(std::uint64_t size, const LocalTime&) override {
    if (finished_) fail("a file finished twice", path_);
    // Set before the size check and the planned failure, so that a second finish() aborts even
    // when the first one returned an error.
    finished_ = true;
    // Writing 512 bytes at 1024 makes end_ 1536: a size of 1500 aborts, while 1536 or 2000 passes.
    // A file may end with bytes that were not written.
    if (end_ > size) fail("a file was written past its size", path_);
    if (finish_fails_) return host_refusal(MessageId::host_error);
    return {};
  }

  // Has no check of its own, so it may follow finish() or be repeated; a write or a finish() after
  // it aborts.
  void abandon() override { finished_ = true; }

 private:
  CheckedTree& tree_;
  std::string path_;
  bool writes_fail_;
  bool finish_fails_;
  bool finished_ = false;
  std::uint64_t end_ = 0;
};

// One directory of the destination. Children get the same tree and a longer relative_, so paths
// made at any depth land in one set and are compared in full.
class CheckedDir : public HostDir {
 public:
  CheckedDir(CheckedTree& tree, std::string prefix, std::string relative)
      : tree_(tree), prefix_(std::move(prefix)), relative_(std::move(relative)) {}

  Result<std::unique_ptr<HostDir>> make_directory(const EntryName& name) override {
    // The name is checked before the answer is picked, so a bad name aborts even where the host
    // would have refused it.
    const std::string path = claim(name);
    const std::uint32_t h = answer(path);
    if (h == 0) return host_refusal(MessageId::host_symlink);
    if (h == 1) return host_refusal(MessageId::host_not_a_directory);
    if (h == 2) return host_refusal(MessageId::host_error);
    // Only a path that was not refused is recorded, so trying a refused name again is no
    // duplicate; it gets the same answer again.
    made(path);
    ++tree_.directories;
    // The trailing slash lets claim() join by plain appending and lets answer() read the depth by
    // counting slashes.
    return std::unique_ptr<HostDir>(std::make_unique<CheckedDir>(tree_, prefix_, path + "/"));
  }

  Result<std::unique_ptr<HostFile>> create_file(const EntryName& name) override {
    const std::string path = claim(name);
    const std::uint32_t h = answer(path);
    if (h == 0) return host_refusal(MessageId::host_symlink);
    if (h == 1) return host_refusal(MessageId::host_error);
    made(path);
    ++tree_.files;
    // Answers 3 and 4 still create the file and count it in the tree; the error shows up later, at
    // the first write or at finish().
    return std::unique_ptr<HostFile>(std::make_unique<CheckedFile>(tree_, path, h == 3, h == 4));
  }

  Result<void> set_times(const LocalTime&) override {
    // Hashes the path with its trailing slash, so "A/" draws an answer apart from the one "A" got
    // when it was made. The destination's own empty path hashes to 2166136261, which is 10 modulo
    // 23, so its times can be set.
    if (answer(relative_) == 5) return host_refusal(MessageId::host_error);
    return {};
  }

  std::string host_name(const EntryName& name) const override { return host_entry_name(name, false); }
  std::string path_of(const EntryName& name) const override { return prefix_ + relative_ + host_name(name); }

 private:
  // Which answer the host gives for a path: refusals and failures (0 to 5)
  // come only in the destination and the directories right inside it, so
  // that a deep tree is still copied all the way down.
  std::uint32_t answer(const std::string& path) const {
    // relative_ is "" in the destination, "A/" one level down and "A/B/" below that, where two
    // slashes end the refusals. The value 23 lies outside the 0 to 22 of the modulo, so it matches
    // no case.
    if (std::count(relative_.begin(), relative_.end(), '/') > 1) return 23;
    return path_hash(path) % 23u;
  }

  // Checks the name in its host form, the one that goes into the path, rather than the raw entry.
  std::string claim(const EntryName& entry) const {
    const std::string name = host_name(entry);
    check_name_part(name);
    return relative_ + name;
  }

  void made(const std::string& path) {
    // Files and directories share the set, so a file "A" beside a directory "A" aborts too.
    if (!tree_.made.insert(path).second) fail("a path made twice", path);
  }

  CheckedTree& tree_;
  std::string prefix_;
  std::string relative_;  // "" for the destination itself, else "A/B/"
};

// A session on a silent console, fed from bytes.
struct Rig {
  // Members are initialised in the order they are declared, not in the order written here. The
  // console needs out and in, and the session needs options, console and host, so those must stay
  // declared above them. With the default input, reads end at once.
  Rig(const Options& o, bool sjis, std::string input = {}, std::size_t max_lines = 0)
      : options(o), in(std::move(input), max_lines), console(out, in, sjis), session(options, console, host) {}

  Options options;
  NullSink out;
  ByteInput in;
  Console console;
  FuzzHost host;
  Session session;
};

// Copies the bytes, so the served image does not depend on the caller's buffer. It has to run
// before the session opens the path.
void serve(FuzzHost& host, const std::string& path, std::span<const std::uint8_t> bytes) {
  host.images.emplace_back(path,
                           std::make_shared<MemoryImageFile>(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
}

// One line as run_prompt() carries it out, with the image form given as is.
void run_line(Session& session, const std::string& image_line) {
  const CommandTableEntry* command = find_command(image_line);
  if (command == nullptr) return;
  TypedLine line{image_line, image_line};
  // The position of '*' in the pattern is used as the position in the line: with '*' at 3, the
  // argument of "cd DOCS" starts at the D. A line that matches no command has already returned.
  line.argument_at = command->pattern.find('*');
  command->handler(session, line);
}

// Walks one volume depth first. It needs a session with a volume open, and one walker must not
// serve two volumes, since seen_ holds directory ids of a single file system.
class Walker {
 public:
  explicit Walker(Session& session) : session_(session) {}

  void visit(DirectoryId dir, std::size_t depth) {
    if (depth > kMaxDepth || listed_ >= kMaxDirectories) return;
    const FileSystem& fs = *session_.file_system;
    // Damaged images can name the root by an id other than kRootDirectory; folding them into one
    // key keeps it from being listed twice.
    const DirectoryId key = fs.is_root(dir) ? kRootDirectory : dir;
    // This ends loops: a directory that leads to itself or to an ancestor is already in the set,
    // so it is not listed again.
    if (!seen_.insert(key).second) return;
    ++listed_;
    stand_in(dir);
    run_line(session_, "dir /p");
    run_line(session_, "cat *");

    // Collected in full before any recursion, as the visits below move the session's current
    // directory.
    std::vector<FileEntry> subs;
    fs.walk(dir, [&](const FileEntry& e) {
      if (e.is_directory) subs.push_back(e);
      return subs.size() < kMaxEntered ? WalkStep::next : WalkStep::stop;
    });
    for (const FileEntry& e : subs) {
      // Repeated for each sub-directory, because the visit before it left the session standing
      // somewhere deeper.
      stand_in(dir);
      run_line(session_, "cd " + cd_name(e));
      run_line(session_, "cd ..");
      // Goes on by the entry's directory id, not by where `cd` led, so the walk reaches it even if
      // the name is not found or matches another entry first.
      visit(e.directory, depth + 1);
    }
  }

  std::size_t listed() const { return listed_; }

 private:
  // Makes `dir` the current directory, as if it had been entered.
  void stand_in(DirectoryId dir) {
    session_.cwd.set_image("fuzz");
    if (!session_.file_system->is_root(dir)) session_.cwd.enter(dir, "W");
  }

  // The name field without its trailing spaces: `cd` takes it as a prefix.
  static std::string cd_name(const FileEntry& e) {
    // A name of nothing but spaces becomes empty, and `cd` is then run with no name after it.
    std::string name = e.short_name.name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }

  Session& session_;
  std::set<DirectoryId> seen_;
  std::size_t listed_ = 0;
};

// Adds to the totals, so call it once for each rig. Files whose writes or finish failed are
// counted as made.
void add_stats(RunStats& stats, const Rig& rig) {
  stats.output_bytes += rig.out.written;
  for (const auto& tree : rig.host.trees) stats.files_made += tree->files;
}

}  // namespace

std::optional<std::string> ByteInput::read_line() {
  // An empty line uses up one of max_lines_ as well. Keys do not, so read_key() can go on after
  // the lines have run out.
  if (at_ >= bytes_.size() || lines_ >= max_lines_) return std::nullopt;
  ++lines_;
  const std::size_t end = bytes_.find('\n', at_);
  // The last line needs no '\n': "dir\r\ncd A" gives "dir", then "cd A", then the end of input.
  std::string line = bytes_.substr(at_, end == std::string::npos ? std::string::npos : end - at_);
  at_ = end == std::string::npos ? bytes_.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int ByteInput::read_key() {
  if (at_ >= bytes_.size()) return -1;
  // The cast makes the byte 0xFF the key 255, distinct from the -1 that marks the end.
  return static_cast<unsigned char>(bytes_[at_++]);
}

void check_name_part(const std::string& name) {
  if (name.empty()) fail("an empty name", name);
  if (name == "." || name == "..") fail("a dot name", name);
  if (name.find('/') != std::string::npos) fail("a name with '/'", name);
  if (name.find('\0') != std::string::npos) fail("a name with NUL", name);
  // The destination keeps names as a Shift-JIS host would: each a whole
  // CP932 character, none a control.
  for (std::size_t i = 0; i < name.size();) {
    // Steps by whole characters, so the second byte of a pair is not tested as a control byte. A
    // length of 0 has to abort, or the loop would stay on the same byte.
    const auto c = static_cast<unsigned char>(name[i]);
    const std::size_t length = cp932_char_length(std::string_view(name).substr(i));
    if (length == 0 || c < 0x20 || c == 0x7F) fail("a name with a control byte or a byte of no character", name);
    i += length;
  }
}

std::unique_ptr<HostDir> checked_destination(CheckedTree& tree, const std::string& prefix) {
  return std::make_unique<CheckedDir>(tree, prefix, "");
}

Result<std::shared_ptr<const ImageFile>> FuzzHost::open(const std::string& path) {
  for (const auto& [name, file] : images)
    if (name == path) return file;
  return host_refusal(MessageId::host_error, ENOENT);
}

std::unique_ptr<HostDir> FuzzHost::destination(const std::string& prefix, Existing) {
  // Held by pointer, so that a tree keeps its address when the vector grows; the directories and
  // files refer to it.
  trees.push_back(std::make_unique<CheckedTree>());
  return checked_destination(*trees.back(), prefix);
}

RunStats walk_image(std::span<const std::uint8_t> bytes) {
  struct Pass {
    const char* path;
    bool force_2hd;
    bool sjis;
  };
  static constexpr Pass kPasses[] = {{"fuzz.img", false, false}, {"fuzz.dcu", false, false}, {"fuzz.img", true, true}};
  RunStats stats;
  for (const Pass& pass : kPasses) {
    Options options;
    options.opt_force_2hd = pass.force_2hd;
    options.image_arguments.push_back(pass.path);
    Rig rig(options, pass.sjis);
    serve(rig.host, pass.path, bytes);
    // Every volume the image holds, the file read once.
    const std::shared_ptr<const OpenedImage> image = load_image_file(rig.session, pass.path);
    // An image that could not be loaded counts as no volumes, and the pass still adds its output
    // to the totals.
    const std::size_t volumes = image ? image->volumes.size() : 0;
    for (std::size_t index = 0; index < volumes; ++index) {
      if (choose_volume(rig.session, image, index, index == 0) != VolumeChoice::opened) continue;
      // Counts volumes over all the passes, so one input can add several.
      ++stats.opened;
      Walker walker(rig.session);
      walker.visit(kRootDirectory, 0);
      stats.directories += walker.listed();
    }
    add_stats(stats, rig);
  }
  return stats;
}

// Runs the three passes each with a rig of its own, so refusals and trees do not carry over. The
// limit on host entries holds for each tree and rounds up: 100 image bytes allow (100 + 31) / 32 =
// 4 entries, and an empty input allows none.
RunStats extract_image(std::span<const std::uint8_t> bytes) {
  struct Pass {
    const char* path;
    bool force_2hd;
  };
  static constexpr Pass kPasses[] = {{"fuzz.img", false}, {"fuzz.dcu", false}, {"fuzz.img", true}};
  RunStats stats;
  for (const Pass& pass : kPasses) {
    Options options;
    options.opt_extract = true;
    options.opt_force_2hd = pass.force_2hd;
    options.extract_dest = "out";
    options.image_arguments.push_back(pass.path);
    Rig rig(options, false);
    serve(rig.host, pass.path, bytes);
    run_image(rig.session, pass.path);
    // Counts a pass once if the session asked for any destination, whether or not a file was then
    // made.
    if (!rig.host.trees.empty()) ++stats.opened;
    // Each directory slot is read at most once in a copy, and each gives at
    // most one host file or directory.
    for (const auto& tree : rig.host.trees)
      if (tree->files + tree->directories > (bytes.size() + 31) / 32)
        fail("more host entries than the image has slots", "");
    add_stats(stats, rig);
  }
  return stats;
}

const std::vector<std::uint8_t>& prompt_image() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::uint8_t> image = [] {
    using testing::dos_date;
    using testing::dos_time;
    using testing::make_entry;
    testing::FatBuilder disk;
    const std::uint16_t date = dos_date(1994, 7, 1);
    const std::uint16_t time = dos_time(9, 30, 0);
    disk.add_volume_label("FUZZ DISK");
    std::string readme;
    for (int i = 1; i <= 45; ++i) readme += "line " + std::to_string(i) + " of the readme\r\n";
    const std::uint16_t readme_at = disk.add_file(0, "README.TXT", readme, date, time);
    disk.add_file(0, "MAKEFILE", "all:\r\n\tcc brv.c\r\n", date, time);
    disk.add_file(0, utf8_to_cp932("日本語.TXT"), utf8_to_cp932("日本語のテキスト\r\n"), date, time);
    // 30737 bytes, an odd size, so the last cluster is only partly filled.
    disk.add_file(0, "BIG.DAT", std::string(30 * 1024 + 17, 'x'), date, time);
    disk.add_file(0, "EMPTY.TXT", "", date, time);
    const std::uint16_t docs = disk.add_dir(0, "DOCS", date, time);
    const std::uint16_t sub = disk.add_dir(docs, "SUB", date, time);
    disk.add_file(sub, "DEEP.TXT", "deep\r\n", date, time);
    const std::uint16_t soft = disk.add_dir(0, utf8_to_cp932("ソフト"), date, time);
    disk.add_file(soft, "GAME.BAS", "10 PRINT \"HELLO\"\r\n20 GOTO 10\r\n", date, time);
    // Damage, one kind each: a chain shorter than the size, a cross-linked
    // file, and directories that lead to themselves, an ancestor and the root.
    const std::uint16_t short_at = disk.allocate(1);
    disk.write_cluster(short_at, "only one cluster of five\r\n");
    // The size of 5000 asks for five clusters of 1024 bytes, but the chain holds the single one
    // allocated above.
    disk.add_raw_entry(0, make_entry("SHORT.TXT", 0x20, date, time, short_at, 5000));
    disk.add_raw_entry(docs, make_entry("CROSS.TXT", 0x20, date, time, readme_at, 200));
    disk.add_raw_entry(docs, make_entry("SELF", 0x10, date, time, docs, 0));
    disk.add_raw_entry(sub, make_entry("UP", 0x10, date, time, docs, 0));
    // Start cluster 0 is how FAT marks the root in a ".." entry; here an ordinary name carries it.
    disk.add_raw_entry(soft, make_entry("ROOT", 0x10, date, time, 0, 0));
    return disk.image();
  }();
  return image;
}

RunStats type_lines(std::span<const std::uint8_t> bytes) {
  RunStats stats;
  // The first byte is also typed as part of the first line: 'd' (0x64) is even and picks UTF-8,
  // 'c' (0x63) is odd and picks Shift-JIS.
  const bool sjis = !bytes.empty() && (bytes[0] & 1u) != 0;
  Options options;
  options.image_arguments.push_back("disk.img");
  Rig rig(options, sjis, std::string(bytes.begin(), bytes.end()), kMaxTypedLines);
  // Built once: the image is read-only, so every run can share it.
  static const auto plain = std::make_shared<const MemoryImageFile>(prompt_image());
  static const auto dcu = [] {
    // The header is all zeros, with the plain image following it unchanged.
    std::vector<std::uint8_t> file(kDcuHeaderSize, 0);
    file.insert(file.end(), prompt_image().begin(), prompt_image().end());
    return std::make_shared<const MemoryImageFile>(std::move(file));
  }();
  rig.host.images.emplace_back("disk.img", plain);
  rig.host.images.emplace_back("disk.dcu", dcu);
  for (std::size_t run = 0; run < kMaxPromptRuns; ++run) {
    ++stats.opened;
    // The rig is reused, so each run goes on reading where the last one stopped. Any outcome but
    // `ended` opens the image again, up to four runs.
    if (run_image(rig.session, "disk.img") == RunOutcome::ended) break;
  }
  // This is the number of lines read, so empty lines and unknown commands are in it.
  stats.commands = rig.in.lines_read();
  add_stats(stats, rig);
  return stats;
}

}  // namespace brv::fuzz
