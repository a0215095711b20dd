#include "host/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

std::optional<std::string> StdinSource::read_line() {
  std::string line;
  int c;
  bool any = false;
  while ((c = std::getc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!any) {
    clearerr(stdin);
    return std::nullopt;
  }
  if (c == EOF) clearerr(stdin);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int StdinSource::read_key() {
  if (!terminal_) return std::getc(stdin);
  RawKeyMode raw(STDIN_FILENO);
  return std::getc(stdin);
}

}  // namespace brv
