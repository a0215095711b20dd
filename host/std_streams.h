#pragma once
#include <cstdio>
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

// Standard input: lines and single keys come from the same buffered stream,
// so a piped script answers the pauses with its next byte.
class StdinSource : public InputSource {
 public:
  StdinSource();
  std::optional<std::string> read_line() override;
  int read_key() override;
  bool is_terminal() const override { return terminal_; }

 private:
  bool terminal_;
};

}  // namespace brv
