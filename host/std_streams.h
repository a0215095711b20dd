#pragma once
#include <cstddef>
#include <string>

#include "console/console.h"

namespace brv {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file opened later takes one of them.
void open_closed_std_streams();

// Standard output: written at once on a terminal, in large blocks otherwise.
class StdoutSink : public OutputSink {
 public:
  StdoutSink();
  ~StdoutSink() override;
  void write(std::string_view bytes) override;
  void flush() override;
  bool is_terminal() const override { return terminal_; }
  // Lets an interrupted run show a hidden cursor again.
  void cursor_hidden(bool hidden) override;
  // The errno of the first write that failed; 0 when none did. Output after
  // it is dropped.
  int error() const { return error_; }

 private:
  bool terminal_;
  int error_ = 0;
  std::string buffer_;
};

// Standard input: lines and keys come from one buffer over descriptor 0, so
// a piped script answers the pauses with its next byte and nothing read
// ahead is lost between a key and the next line. A signal that ends the run
// ends a wait for either.
class StdinSource : public InputSource {
 public:
  StdinSource();
  std::optional<std::string> read_line() override;
  int read_key() override;
  // On a terminal, every byte of one key: an escape sequence, a lone ESC,
  // ESC with the key that Alt was held for, or one whole character of
  // `codeset`. From a pipe or a file, one byte. Returns the key's first byte.
  int read_key(KeyCodeset codeset) override;
  bool is_terminal() const override { return terminal_; }
  // The next byte as it comes, for a line editor; -1 at the end of input or
  // when a signal came.
  int read_byte();

 private:
  // Makes an unread byte ready: false at the end of input, when a signal
  // interrupts or has come, or when none comes within `wait_ms` (-1: no limit).
  bool fill(int wait_ms);
  // The next byte, waiting as long as it takes; -1 when fill() fails.
  int take();
  // The next byte if one comes soon after the last, left unread; else -1.
  int peek_following();
  // The rest of a key that began with ESC; `alt_prefix`: that ESC came after
  // another one, which Alt added.
  void take_escape_rest(KeyCodeset codeset, bool alt_prefix);
  void take_character_rest(unsigned char lead, KeyCodeset codeset);

  bool terminal_;
  std::string buffer_;
  std::size_t at_ = 0;  // the first unread byte of buffer_
};

}  // namespace brv
