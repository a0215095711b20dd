/*
 * Gives tests two ways to drive the program. In process, ShellRig joins a scripted input, a
 * captured output and a fake host to a session, and extracted files land in a MemoryTree through
 * the directory and file classes here. Out of process, run_brv spawns the real binary with pipes
 * on its three standard streams and collects what it writes. Temporary folders are registered as
 * they are made and removed at exit.
 */
#include "tests/support/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/codec.h"
#include "match/match_pattern.h"
#include "shell/run_image.h"
#include "tests/support/fat_builder.h"

// POSIX leaves this declaration to the program; run_quiet hands it to the child.
extern char** environ;

namespace brv::testing {

// A last line without a newline still counts, and a closing newline adds no empty line after it:
// "a\r\n\nb" gives "a", "", "b", then nullopt.
std::optional<std::string> ScriptInput::read_line() {
  if (at_ >= script_.size()) return std::nullopt;
  const std::size_t end = script_.find('\n', at_);
  std::string line = script_.substr(at_, end == std::string::npos ? std::string::npos : end - at_);
  at_ = end == std::string::npos ? script_.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Takes one byte from the same position read_line uses, so a key eats the start of the next line.
// The cast keeps bytes from 0x80 up positive, apart from the -1 that means the end.
int ScriptInput::read_key() {
  if (at_ >= script_.size()) return -1;
  return static_cast<unsigned char>(script_[at_++]);
}

namespace {

// A file enters the tree only when it is finished, as a host file takes its
// name only when it is whole.
class MemoryHostFile : public HostFile {
 public:
  MemoryHostFile(MemoryTree& tree, std::string path) : tree_(tree), path_(std::move(path)) {}
  // Writes may come in any order; a gap before `offset` is filled with zeros by the resize.
  Result<void> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (offset + bytes.size() > f_.bytes.size()) f_.bytes.resize(static_cast<std::size_t>(offset + bytes.size()));
    std::copy(bytes.begin(), bytes.end(), f_.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return {};
  }
  // Grows the buffer first so the image can be read straight into it, then trims a short read.
  // With 100 bytes held, offset 100, length 50 and 20 read, 120 remain. Bytes held before the call
  // are never trimmed away.
  Result<std::uint64_t> copy_from(const ImageFile& image, std::uint64_t image_offset, std::uint64_t length,
                                  std::uint64_t offset) override {
    const std::size_t before = f_.bytes.size();
    if (offset + length > before) f_.bytes.resize(static_cast<std::size_t>(offset + length));
    const std::size_t got = image.read_at(
        image_offset, std::span(f_.bytes).subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    // What the image did not have was never written.
    if (got < length) f_.bytes.resize(std::max(before, static_cast<std::size_t>(offset + got)));
    return std::uint64_t{got};
  }
  // Records the size the caller gives, not the count of bytes written, so a test can compare the
  // two. The copy into the tree replaces an earlier file at the same path.
  Result<void> finish(std::uint64_t size, const LocalTime& time) override {
    f_.size = size;
    f_.date = dos_date(time.year, time.month, time.day);
    f_.time = dos_time(time.hour, time.minute, time.second);
    f_.finished = true;
    tree_.files[path_] = f_;
    return {};
  }
  // Only finish() touches the tree, so dropping the buffer is enough and a file already at this
  // path stays.
  void abandon() override { f_ = MemoryFile{}; }

 private:
  MemoryTree& tree_;
  std::string path_;
  MemoryFile f_;
};

// `path_` is put in front of names as it stands, so for a subdirectory it ends in a slash.
// Directories made from this one share its tree and its rule for existing files.
class MemoryHostDir : public HostDir {
 public:
  MemoryHostDir(MemoryTree& tree, std::string path, Existing existing)
      : tree_(tree), path_(std::move(path)), existing_(existing) {}
  Result<std::unique_ptr<HostDir>> make_directory(const EntryName& name) override {
    const std::string p = path_of(name);
    if (blocked(p) || tree_.files.count(p) != 0) return host_refusal(MessageId::host_not_a_directory);
    // emplace leaves a directory that is already there alone, with its times; making it again is
    // no error.
    tree_.dirs.emplace(p, std::make_pair(std::uint16_t{0}, std::uint16_t{0}));
    return std::unique_ptr<HostDir>(std::make_unique<MemoryHostDir>(tree_, p + "/", existing_));
  }
  Result<std::unique_ptr<HostFile>> create_file(const EntryName& name) override {
    const std::string p = path_of(name);
    // A directory in the way fails as the host's open would.
    if (tree_.dirs.count(p) != 0) return host_refusal(MessageId::host_error, EISDIR);
    if (blocked(p)) return host_refusal(MessageId::host_error);
    // Under `keep` the refusal comes before any file object exists, so the old contents cannot be
    // touched.
    if (existing_ == Existing::keep && tree_.files.count(p) != 0) return host_refusal(MessageId::host_exists);
    return std::unique_ptr<HostFile>(std::make_unique<MemoryHostFile>(tree_, p));
  }
  Result<void> set_times(const LocalTime& t) override {
    // The tree's keys have no closing slash, so "out/SUB/" is stored as "out/SUB". An empty path
    // is the root, which has no entry to date.
    if (!path_.empty())
      tree_.dirs[path_.substr(0, path_.size() - 1)] = {dos_date(t.year, t.month, t.day),
                                                       dos_time(t.hour, t.minute, t.second)};
    return {};
  }
  // Names are kept as a Shift-JIS host would name them.
  std::string host_name(const EntryName& name) const override { return host_entry_name(name, false); }
  std::string path_of(const EntryName& name) const override { return path_ + host_name(name); }

 private:
  bool blocked(const std::string& p) const {
    return std::find(tree_.blocked.begin(), tree_.blocked.end(), p) != tree_.blocked.end();
  }
  MemoryTree& tree_;
  std::string path_;
  Existing existing_;
};

}  // namespace

std::unique_ptr<HostDir> memory_destination(MemoryTree& tree, const std::string& prefix, Existing existing) {
  return std::make_unique<MemoryHostDir>(tree, prefix, existing);
}

Result<std::shared_ptr<const ImageFile>> FakeHost::open(const std::string& path) {
  // Counted before the lookup, so failed opens are counted too.
  ++opens[path];
  const auto it = images.find(path);
  if (it == images.end()) return host_refusal(MessageId::host_error, ENOENT);
  return std::shared_ptr<const ImageFile>(std::make_shared<MemoryImageFile>(it->second));
}

std::vector<std::string> FakeHost::list_files(const std::string& pattern) {
  listed_patterns.push_back(pattern);
  const auto it = listings.find(pattern);
  return it == listings.end() ? std::vector<std::string>{} : it->second;
}

std::unique_ptr<HostDir> FakeHost::destination(const std::string& prefix, Existing existing) {
  return memory_destination(tree, prefix, existing);
}

// Members are built in the order the struct declares them: the streams before the console that
// uses them, and the console and host before the session. The session gets the member `options`,
// as `o` has been moved from.
ShellRig::ShellRig(bool sjis_terminal, Options o)
    : options(std::move(o)), console(out, in, sjis_terminal), session(options, console, host) {}

// Script left unread by an earlier run stays in front of the new one. The output is cut after
// finish(), so anything that call writes is included.
std::string ShellRig::run(const std::string& path, const std::string& script) {
  in.append(script);
  const std::size_t before = out.text.size();
  run_image(session, path);
  console.finish();
  return out.text.substr(before);
}

BrvCommand::BrvCommand(const std::vector<std::string>& args, const std::vector<std::string>& env)
    : args_{BRV_BINARY}, env_{"PATH=/usr/bin:/bin"} {
  args_.insert(args_.end(), args.begin(), args.end());
  env_.insert(env_.end(), env.begin(), env.end());
  // Pointers are taken only once the string vectors are complete, since a later insertion could
  // move the strings. Both lists end in a null pointer, as exec requires, and are valid only while
  // this object lives.
  for (auto& a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  for (auto& e : env_) envp_.push_back(e.data());
  envp_.push_back(nullptr);
}

ProcessResult run_brv(const std::vector<std::string>& args, const std::string& input,
                      const std::vector<std::string>& env, const std::string& cwd) {
  // brv may end without reading all its input; that must not end the tests.
  signal(SIGPIPE, SIG_IGN);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // The child keeps just the duplicates on 0, 1 and 2. If it held the write end of its own input
  // pipe, it would never see the end of its input.
  for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  BrvCommand command(args, env);

  pid_t pid = 0;
  if (posix_spawn(&pid, BRV_BINARY, &actions, nullptr, command.argv(), command.envp()) != 0)
    throw std::runtime_error("spawn");
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends; while it held a write end open, reading that output would
  // never reach its end.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);

  ProcessResult r;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  // With nothing to send, closing now shows the child the end of its input at once.
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  bool out_open = true, err_open = true;
  // Both outputs are watched together, since a child that fills one pipe would block while the
  // parent waited on the other. The loop ends when both have reached their end, even if input is
  // left over.
  while (out_open || err_open) {
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    poll(fds, in_fd >= 0 ? 3 : 2, 10000);
    char buf[65536];
    // POLLHUP can arrive without POLLIN once the writer is gone; the read that then returns 0 is
    // what clears the flag.
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP))) {
      const ssize_t n = read(out_pipe[0], buf, sizeof buf);
      if (n <= 0)
        out_open = false;
      else
        r.out.append(buf, static_cast<std::size_t>(n));
    }
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP))) {
      const ssize_t n = read(err_pipe[0], buf, sizeof buf);
      if (n <= 0)
        err_open = false;
      else
        r.err.append(buf, static_cast<std::size_t>(n));
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // A write may take only part of the input, so `written` carries the position on. An error,
      // such as EPIPE from a child that closed its input, ends the feeding without failing the
      // run.
      const ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A death by signal follows the shell's convention: signal 11 gives 139.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

int run_quiet(const std::vector<std::string>& argv) {
  // The argument list needs writable char pointers, which the const vector cannot give.
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so args[0] must be a path. It returns an error number, not
  // -1, on failure.
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

namespace {

// The folders made for a test binary, removed when it ends. A child forked
// by a test that ends through exit() leaves them to its parent.
class TempDirs {
 public:
  ~TempDirs() {
    if (getpid() != owner_) return;
    for (const auto& dir : made_) {
      // The error code form does not throw on a failed removal, so the remaining folders still get
      // their turn.
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  void add(const std::string& dir) {
    const std::lock_guard lock(mutex_);
    made_.push_back(dir);
  }

 private:
  pid_t owner_ = getpid();
  std::mutex mutex_;
  std::vector<std::string> made_;
};

}  // namespace

std::string make_temp_dir() {
  // Built on the first call, which also fixes the owning process, and destroyed on a normal exit;
  // a process ended by a signal or _exit leaves its folders behind.
  static TempDirs dirs;
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, so `templ` then holds
  // the real name.
  std::string templ = std::string(base != nullptr && *base ? base : "/tmp") + "/brv-test-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
  dirs.add(templ);
  return templ;
}

std::string sjis(std::string_view utf8) { return utf8_to_cp932(utf8); }

}  // namespace brv::testing
