#include "host/background_removal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

namespace brv {
namespace {

// Enough to keep the thread busy; a run that makes names faster than they
// go waits here rather than holding them all.
constexpr std::size_t kMostQueued = 4096;
// The device discards blocks of several files at once where asked together.
constexpr int kThreads = 4;
constexpr int kSlowUnlinksBeforeThreads = 3;

}  // namespace

BackgroundRemoval::~BackgroundRemoval() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  work_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void BackgroundRemoval::remove(int dir, std::shared_ptr<const void> keep, std::string name) {
  if (!handing_over_) {
    const auto start = std::chrono::steady_clock::now();
    (void)unlinkat(dir, name.c_str(), 0);
    if (std::chrono::steady_clock::now() - start >= slow_ && ++slow_unlinks_ == kSlowUnlinksBeforeThreads)
      handing_over_ = true;
    return;
  }
  std::unique_lock lock(mutex_);
  // One more thread whenever the names wait for those there are: where
  // unlinking is quick, one does.
  if (!refused_ && threads_.size() < kThreads && queue_.size() >= threads_.size()) {
    // Signals stay with the main thread, whose calls they are meant to cut.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
      threads_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
      refused_ = true;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  if (threads_.empty()) {
    lock.unlock();
    (void)unlinkat(dir, name.c_str(), 0);
    return;
  }
  done_.wait(lock, [this] { return queue_.size() < kMostQueued; });
  queue_.push_back(Name{dir, std::move(keep), std::move(name)});
  lock.unlock();
  work_.notify_one();
}

void BackgroundRemoval::wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return queue_.empty() && in_hand_ == 0; });
}

void BackgroundRemoval::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Name next = std::move(queue_.front());
    queue_.pop_front();
    ++in_hand_;
    lock.unlock();
    (void)unlinkat(next.dir, next.name.c_str(), 0);
    next.keep.reset();
    lock.lock();
    --in_hand_;
    done_.notify_all();
  }
}

}  // namespace brv
