// The real program ended by a signal: the file being written when the
// signal came is removed, the log up to it is flushed, and the process ends
// by that signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

constexpr std::size_t kSinkBlock = 1u << 16;  // what brv buffers before it writes to a pipe

bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A disk whose log reaches brv's first 64 KiB block of output in the middle
// of BIG.DAT: a directory of `dups` empty files of one name (each one after
// the first is a 64-byte line), then BIG.DAT, 1.1 MB in 1100 clusters.
std::vector<std::uint8_t> disk_with(std::size_t dups) {
  FatBuilder disk;
  const std::uint16_t dir = disk.add_dir(0, "A");
  for (std::size_t k = 0; k < dups; ++k) disk.put_entry(dir, 2 + k, make_entry("DUP.TXT", 0x20, 0, 0, 0, 0));
  disk.add_file(0, "BIG.DAT", contents_of(1100 * 1024, 7), dos_date(1995, 5, 5), dos_time(5, 5, 4));
  return disk.image();
}

// Where the line of BIG.DAT begins and ends in the whole log of a run.
struct Span {
  std::size_t begin, end;
};
Span big_line(const std::string& log) {
  const std::size_t begin = log.find("\"BIG.DAT\" ");
  if (begin == std::string::npos) throw std::runtime_error("no BIG.DAT line");
  return {begin, log.find('\n', begin)};
}

struct Killed {
  int status = 0;
  std::string out;
};

// Runs `brv -eDEST IMAGE` with its output into a pipe that holds one page and
// is not read, so brv stops in its first write; once it has stopped there
// with BIG.DAT begun, sends `sig`, then reads everything it writes.
Killed kill_mid_file(const std::string& image, const std::string& dest, int sig) {
  int out_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe");
  fcntl(out_pipe[1], F_SETPIPE_SZ, 4096);
  const int null = open("/dev/null", O_RDWR);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, null, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, null, 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  BrvCommand command({"-e" + dest, image}, {"LC_ALL=C"});
  pid_t pid = 0;
  if (posix_spawn(&pid, BRV_BINARY, &actions, nullptr, command.argv(), command.envp()) != 0)
    throw std::runtime_error("spawn");
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(null);

  // Stopped: the pipe is full and the file being written is there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int waiting = 0;; ++waiting) {
    int queued = 0;
    ioctl(out_pipe[0], FIONREAD, &queued);
    if (queued >= 4096 && exists(dest + "/BIG.DAT")) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      throw std::runtime_error("brv never stopped in BIG.DAT");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(pid, sig);

  Killed k;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(out_pipe[0], buf, sizeof buf);
    if (n <= 0) break;
    k.out.append(buf, static_cast<std::size_t>(n));
  }
  close(out_pipe[0]);
  waitpid(pid, &k.status, 0);
  return k;
}

TEST(Interrupted, FileInHandIsRemovedLogFlushedAndTheSignalEndsTheRun) {
  const std::string dir = make_temp_dir();
  // The number of DUP.TXT lines that puts the 64 KiB mark in the middle of
  // the BIG.DAT line, found from a run that copies it all.
  const std::string probe_image = dir + "/PROBE.IMG";
  write_file(probe_image, disk_with(0));
  const ProcessResult probe = run_brv({"-e" + dir + "/probe", probe_image}, "", {"LC_ALL=C"});
  ASSERT_EQ(probe.status, 0) << probe.err;
  const Span base = big_line(probe.out);
  const std::size_t dups = (kSinkBlock - base.begin - (base.end - base.begin) / 2) / 64;

  const std::string image = dir + "/CUT.IMG";
  write_file(image, disk_with(dups));
  const ProcessResult whole = run_brv({"-e" + dir + "/whole", image}, "", {"LC_ALL=C"});
  const Span line = big_line(whole.out);
  ASSERT_LT(line.begin, kSinkBlock);
  ASSERT_GT(line.end, kSinkBlock);

  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const std::string dest = dir + "/out" + std::to_string(sig);
    const Killed k = kill_mid_file(image, dest, sig);
    EXPECT_TRUE(WIFSIGNALED(k.status) && WTERMSIG(k.status) == sig) << k.status;
    EXPECT_FALSE(exists(dest + "/BIG.DAT"));
    EXPECT_TRUE(exists(dest + "/A/DUP.TXT"));
    // Everything up to the file in hand reached the log, and it ends with
    // the file given up.
    EXPECT_EQ(k.out.substr(0, line.begin), whole.out.substr(0, line.begin));
    const std::string tail = " interrupted; not copied.\n";
    ASSERT_GE(k.out.size(), tail.size());
    EXPECT_EQ(k.out.substr(k.out.size() - tail.size()), tail);
  }
}

}  // namespace
}  // namespace brv::testing
