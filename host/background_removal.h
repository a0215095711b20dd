#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brv {

// Unlinks names, on threads of its own once unlinking is seen to be slow.
// Unlinking a file whose blocks are on the disk makes the file system free
// them there and then (with online discard, ext4 waits for the device to
// discard them); a run that replaces thousands of files need not wait for
// that between one file and the next. The threads take no signals.
class BackgroundRemoval {
 public:
  // An unlink that takes `slow` or longer waited for the device. Most take
  // a few microseconds, and then handing them over costs more than it saves.
  explicit BackgroundRemoval(std::chrono::microseconds slow = std::chrono::microseconds(100)) : slow_(slow) {}
  ~BackgroundRemoval();  // every name asked for is unlinked first
  BackgroundRemoval(const BackgroundRemoval&) = delete;
  BackgroundRemoval& operator=(const BackgroundRemoval&) = delete;

  // Unlinks `name` in the directory `dir`, which `keep` holds open until
  // then. Where no thread can be had, it is done at once.
  void remove(int dir, std::shared_ptr<const void> keep, std::string name);

  // Returns once every name asked for so far is unlinked: a directory's
  // times are set after the last change to its names.
  void wait();

 private:
  struct Name {
    int dir;
    std::shared_ptr<const void> keep;
    std::string name;
  };
  void run();

  std::mutex mutex_;
  std::condition_variable work_;  // names to unlink, or the end
  std::condition_variable done_;  // room in the queue, or all unlinked
  std::deque<Name> queue_;
  std::size_t in_hand_ = 0;  // taken from the queue, not yet unlinked
  std::chrono::microseconds slow_;
  bool handing_over_ = false;  // to the threads; before, names go at once
  int slow_unlinks_ = 0;
  bool ending_ = false;
  bool refused_ = false;  // a thread could not be started: no more are tried
  std::vector<std::thread> threads_;
};

}  // namespace brv
