#include "host/background_removal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/harness.h"

namespace brv {
namespace {

namespace fs = std::filesystem;

struct Folder {
  explicit Folder(int files) : path(testing::make_temp_dir()) {
    for (int i = 0; i < files; ++i) std::ofstream(path + "/" + name(i)) << "old bytes " << i;
    fd = std::make_shared<int>(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  ~Folder() { close(*fd); }
  static std::string name(int i) { return ".brv-" + std::to_string(i) + ".tmp"; }
  std::size_t count() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
  }
  std::string path;
  std::shared_ptr<int> fd;
};

// Every unlink counted as slow hands the names to the threads from the
// third on; quick ones are all done at once. Either way every name is gone
// once wait() returns, and a time set on the folder then stays.
TEST(BackgroundRemoval, EveryNameIsGoneOnceWaitReturns) {
  for (const auto slow : {std::chrono::microseconds(0), std::chrono::microseconds(1'000'000)}) {
    Folder folder(2000);
    BackgroundRemoval removal(slow);
    for (int i = 0; i < 2000; ++i) removal.remove(*folder.fd, folder.fd, Folder::name(i));
    removal.wait();
    EXPECT_EQ(folder.count(), 0u) << slow.count();
    const struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(futimens(*folder.fd, times), 0);
    struct stat st {};
    ASSERT_EQ(fstat(*folder.fd, &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000) << slow.count();
  }
}

// Names still queued when the removal ends are unlinked before it is gone,
// and the directory is held open for them though its owner let it go.
TEST(BackgroundRemoval, TheEndUnlinksWhatIsLeft) {
  Folder folder(500);
  const std::string path = folder.path;
  {
    BackgroundRemoval removal(std::chrono::microseconds(0));
    const int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    auto held = std::shared_ptr<int>(new int(dir), [](int* fd) {
      close(*fd);
      delete fd;
    });
    for (int i = 0; i < 500; ++i) removal.remove(dir, held, Folder::name(i));
    held.reset();
  }
  EXPECT_EQ(folder.count(), 0u);
}

std::atomic<bool> caught{false};
std::atomic<pthread_t> caught_on{};
void note_thread(int) {
  caught_on = pthread_self();
  caught = true;
}

// The threads take no signal: one sent to the process while the main
// thread holds it back waits for the main thread, whose calls it is meant
// to cut short.
TEST(BackgroundRemoval, SignalsWaitForTheMainThread) {
  struct sigaction action {};
  struct sigaction old {};
  action.sa_handler = note_thread;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  Folder folder(3000);
  BackgroundRemoval removal(std::chrono::microseconds(0));
  for (int i = 0; i < 3000; ++i) removal.remove(*folder.fd, folder.fd, Folder::name(i));
  sigset_t usr1;
  sigset_t before;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &before), 0);
  caught = false;
  kill(getpid(), SIGUSR1);
  usleep(20'000);
  EXPECT_FALSE(caught.load());
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, nullptr), 0);
  EXPECT_TRUE(caught.load());
  EXPECT_TRUE(pthread_equal(caught_on.load(), pthread_self()));
  removal.wait();
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(folder.count(), 0u);
}

}  // namespace
}  // namespace brv
