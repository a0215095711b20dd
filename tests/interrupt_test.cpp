// The real program ended by a signal: the file being written when the
// signal came is removed, what was written up to it is told, and the
// process ends by that signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"
#include "tests/support/wide_fat_builder.h"

namespace brv::testing {
namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A FAT16 disk of 512-byte clusters: FIRST.TXT, then BIG.DAT of 40000
// clusters, whose spinner on a terminal (five bytes a cluster) is more than
// any pseudo-terminal holds unread.
std::vector<std::uint8_t> disk_with_a_big_file() {
  WideLayout layout = WideLayout::fat16();
  layout.clusters = 40100;
  layout.held_clusters = 40100;
  WideFatBuilder disk(layout);
  disk.add_file(0, "FIRST.TXT", "first");
  disk.add_file(0, "BIG.DAT", contents_of(40000 * 512, 7), dos_date(1995, 5, 5), dos_time(5, 5, 4));
  return disk.bytes();
}

// Whether process `pid` holds open a file inside `dir`: a new file is
// written without a name, so its descriptor is the one sign that it is
// being written.
bool writes_into(pid_t pid, const std::string& dir) {
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (!ec && target.starts_with(dir + "/")) return true;
  }
  return false;
}

// The names in `dir`.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
  return names;
}

struct Killed {
  int status = 0;
  std::string out;  // with the terminal's "\r\n" as "\n"
};

// Runs `brv -eDEST IMAGE` with its output on a pseudo-terminal that is not
// read, so brv stops in a write of BIG.DAT's spinner; once it has stopped
// there with BIG.DAT begun, sends `sig`, then reads everything it writes.
Killed kill_mid_file(const std::string& image, const std::string& dest, int sig) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  const int null = open("/dev/null", O_RDWR);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, null, 0);
  posix_spawn_file_actions_adddup2(&actions, slave, 1);
  posix_spawn_file_actions_adddup2(&actions, null, 2);
  posix_spawn_file_actions_addclose(&actions, master);
  BrvCommand command({"-e" + dest, image}, {"LC_ALL=C"});
  pid_t pid = 0;
  if (posix_spawn(&pid, BRV_BINARY, &actions, nullptr, command.argv(), command.envp()) != 0)
    throw std::runtime_error("spawn");
  posix_spawn_file_actions_destroy(&actions);
  close(slave);
  close(null);

  // Stopped: FIRST.TXT is finished, the file after it is being written and
  // brv is still running, its output unread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!exists(dest + "/FIRST.TXT") || !writes_into(pid, dest)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      throw std::runtime_error("brv never began BIG.DAT");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(pid, sig);

  Killed k;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once brv has closed the terminal
    for (ssize_t i = 0; i < n; ++i)
      if (buf[i] != '\r') k.out.push_back(buf[i]);
  }
  close(master);
  waitpid(pid, &k.status, 0);
  return k;
}

TEST(Interrupted, FileInHandIsRemovedAndTheSignalEndsTheRun) {
  const std::string dir = make_temp_dir();
  const std::string image = dir + "/CUT.IMG";
  write_file(image, disk_with_a_big_file());

  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const std::string dest = dir + "/out" + std::to_string(sig);
    const Killed k = kill_mid_file(image, dest, sig);
    EXPECT_TRUE(WIFSIGNALED(k.status) && WTERMSIG(k.status) == sig) << k.status;
    EXPECT_FALSE(exists(dest + "/BIG.DAT"));
    EXPECT_TRUE(exists(dest + "/FIRST.TXT"));
    EXPECT_EQ(names_in(dest), std::set<std::string>{"FIRST.TXT"});
    // The file before it was told whole, and the file in hand is told given
    // up, its spinner's last glyph erased; the cursor is shown again after.
    EXPECT_NE(k.out.find("\"FIRST.TXT\" .\033[1D\033[K\n"), std::string::npos);
    const std::size_t big = k.out.find("\"BIG.DAT\" ");
    ASSERT_NE(big, std::string::npos);
    // On a loaded machine the signal can come before the first glyph, and
    // then there is none to erase.
    const std::string tail = " interrupted; not copied.\n";
    const std::size_t given_up = k.out.find(tail, big);
    ASSERT_NE(given_up, std::string::npos) << k.out;
    const std::string spun = k.out.substr(big, given_up - big);
    EXPECT_TRUE(spun == "\"BIG.DAT\" " || spun.ends_with("\033[K")) << spun;
    std::string after = k.out.substr(given_up + tail.size());
    for (std::size_t at; (at = after.find("\033[?25h")) != std::string::npos;) after.erase(at, 6);
    EXPECT_EQ(after, "");
  }
}

// SIGKILL cannot be caught, so nothing is removed: the file in hand, never
// named, goes with the process, and no cut file stands under its name for
// the next run (or -n) to take for whole.
TEST(Interrupted, AKilledRunLeavesNoCutFileUnderItsName) {
  const std::string dir = make_temp_dir();
  const std::string image = dir + "/CUT.IMG";
  write_file(image, disk_with_a_big_file());
  const std::string dest = dir + "/out";
  const Killed k = kill_mid_file(image, dest, SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(k.status) && WTERMSIG(k.status) == SIGKILL) << k.status;
  EXPECT_EQ(names_in(dest), std::set<std::string>{"FIRST.TXT"});
  EXPECT_EQ(read_all(dest + "/FIRST.TXT"), "first");
}

}  // namespace
}  // namespace brv::testing
