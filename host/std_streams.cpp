#include "host/std_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/interrupt.h"
#include "host/terminal.h"

namespace brv {

void open_closed_std_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: `fd` itself, the ones below it being open.
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

StdoutSink::StdoutSink() : terminal_(isatty(STDOUT_FILENO) == 1) {}

StdoutSink::~StdoutSink() { flush(); }

void StdoutSink::write(std::string_view bytes) {
  if (error_ != 0) return;
  buffer_.append(bytes);
  if (buffer_.size() >= (1u << 16)) flush();
}

void StdoutSink::flush() {
  std::size_t done = 0;
  while (error_ == 0 && done < buffer_.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void StdoutSink::cursor_hidden(bool hidden) { note_cursor_hidden(hidden); }

StdinSource::StdinSource() : terminal_(isatty(STDIN_FILENO) == 1) {}

bool StdinSource::fill(int wait_ms) {
  if (at_ < buffer_.size()) return true;
  buffer_.clear();
  at_ = 0;
  if (interrupting_signal() != 0) return false;
  if (wait_ms >= 0) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    if (poll(&ready, 1, wait_ms) <= 0) return false;
  }
  char chunk[4096];
  // EINTR is not retried: the signal ends the run.
  const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
  if (n <= 0) return false;
  buffer_.assign(chunk, static_cast<std::size_t>(n));
  return true;
}

int StdinSource::take() { return fill(-1) ? static_cast<unsigned char>(buffer_[at_++]) : -1; }

std::optional<std::string> StdinSource::read_line() {
  if (interrupting_signal() != 0) return std::nullopt;
  std::string line;
  bool any = false;
  while (fill(-1)) {
    any = true;
    const std::size_t end = buffer_.find('\n', at_);
    line.append(buffer_, at_, end == std::string::npos ? std::string::npos : end - at_);
    at_ = end == std::string::npos ? buffer_.size() : end + 1;
    if (end != std::string::npos) break;
  }
  if (!any || interrupting_signal() != 0) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int StdinSource::read_key() {
  if (!terminal_) return take();
  RawKeyMode raw(STDIN_FILENO);
  return take();
}

}  // namespace brv
