#include "host/std_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/interrupt.h"
#include "host/terminal.h"

namespace brv {
namespace {

constexpr int kEsc = 0x1B;
// How long a key's later bytes may come after its first: they are sent
// together, and a lone ESC is known by nothing following it.
constexpr int kFollowingMs = 50;

// The bytes after `lead` in one character, judged by the lead byte alone.
int trail_count(unsigned char lead, KeyCodeset codeset) {
  if (codeset == KeyCodeset::shift_jis) {
    return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 1 : 0;
  }
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

bool is_trail(unsigned char b, KeyCodeset codeset) {
  if (codeset == KeyCodeset::shift_jis) return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
  return b >= 0x80 && b <= 0xBF;
}

}  // namespace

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
  ssize_t n = 0;
  // EINTR is retried only when no signal that stops the work was noted.
  do {
    n = ::read(STDIN_FILENO, chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR && interrupting_signal() == 0);
  if (n <= 0) return false;
  buffer_.assign(chunk, static_cast<std::size_t>(n));
  return true;
}

int StdinSource::read_byte() { return take(); }

int StdinSource::take() { return fill(-1) ? static_cast<unsigned char>(buffer_[at_++]) : -1; }

int StdinSource::peek_following() { return fill(kFollowingMs) ? static_cast<unsigned char>(buffer_[at_]) : -1; }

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

int StdinSource::read_key() { return read_key(KeyCodeset::utf8); }

int StdinSource::read_key(KeyCodeset codeset) {
  if (!terminal_) return take();
  RawKeyMode raw(STDIN_FILENO);
  const int first = take();
  if (first < 0) return -1;
  if (first == kEsc) {
    take_escape_rest(codeset, false);
  } else {
    take_character_rest(static_cast<unsigned char>(first), codeset);
  }
  return interrupting_signal() != 0 ? -1 : first;
}

void StdinSource::take_escape_rest(KeyCodeset codeset, bool alt_prefix) {
  const int next = peek_following();
  if (next < 0) return;  // a lone ESC
  if (next == kEsc && alt_prefix) return;
  ++at_;
  if (next == '[' || next == 'O') {
    // Parameter and intermediate bytes (0x20-0x3F), up to the final byte.
    for (int b = peek_following(); b >= 0x20 && b <= 0x7E; b = peek_following()) {
      ++at_;
      if (b >= 0x40) return;
    }
  } else if (next == kEsc) {
    // Alt with a key that sends an escape sequence of its own.
    take_escape_rest(codeset, true);
  } else {
    take_character_rest(static_cast<unsigned char>(next), codeset);
  }
}

void StdinSource::take_character_rest(unsigned char lead, KeyCodeset codeset) {
  for (int n = trail_count(lead, codeset); n > 0; --n) {
    const int b = peek_following();
    if (b < 0 || !is_trail(static_cast<unsigned char>(b), codeset)) return;
    ++at_;
  }
}

}  // namespace brv
