#pragma once
#include <cstdarg>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/codec.h"
#include "console/texts.h"

namespace brv {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() {}
  virtual bool is_terminal() const { return false; }
  // Told when the cursor is hidden and shown again, after the sequence that
  // does it has been written.
  virtual void cursor_hidden(bool /*hidden*/) {}
};

// How a terminal sends a typed character of more than one byte.
enum class KeyCodeset { utf8, shift_jis };

class InputSource {
 public:
  virtual ~InputSource() = default;
  // One line without its line end ("\n" or "\r\n"); nullopt at end of input.
  virtual std::optional<std::string> read_line() = 0;
  // One key without echo; -1 at end of input.
  virtual int read_key() = 0;
  // The same, where a terminal sends characters in `codeset`: a source whose
  // keys can be several bytes takes all of one key's bytes.
  virtual int read_key(KeyCodeset /*codeset*/) { return read_key(); }
  virtual bool is_terminal() const { return false; }
  // Whether a pause has somebody to wait for: a person at a terminal.
  virtual bool pauses_wait() const { return is_terminal(); }
};

// What Tab offers at the cursor: the words that could stand from
// `word_start` (a byte offset in the text before the cursor), in the
// terminal's codeset. A word that is `whole` takes a space after it when it
// is the only one: not a host directory's (it goes on after its '/'), nor a
// command word that takes no argument.
struct CompletionWord {
  std::string text;
  bool whole = true;
};
struct Completion {
  std::size_t word_start = 0;
  std::vector<CompletionWord> words;
};

class LineCompleter {
 public:
  virtual ~LineCompleter() = default;
  // `before`: the line as typed up to the cursor.
  virtual Completion complete(std::string_view before) = 0;
};

// Which history a line joins: the prompt's commands, kept across sessions,
// or the answers to a question, kept for this session only.
enum class LineKind { command, answer };

// Reads a line on a terminal with editing, history and completion, after a
// prompt it draws itself (`prompt` is in the terminal's codeset).
class LineEditor {
 public:
  virtual ~LineEditor() = default;
  // The line without its end; nullopt at the end of input or when a signal
  // came while it was being typed.
  virtual std::optional<std::string> edit(std::string_view prompt, LineKind kind, LineCompleter* completer) = 0;
};

// The one place where text crosses between the image's Shift-JIS and the
// terminal's codeset. Everything handed to print() is CP932; on a UTF-8
// terminal it is converted as a stream. Host names go through print_host()
// unchanged, and typed text reaches the image through to_image().
class Console {
 public:
  Console(OutputSink& out, InputSource& in, bool terminal_is_sjis, Language language = Language::japanese);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void print(std::string_view cp932);
  void print_line(std::string_view cp932);
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void print_host(std::string_view host_text);
  // A name from the image, and a host path made of such names: on a
  // terminal their control bytes show as '?'; elsewhere they go out as
  // print() and print_host() write them.
  void print_name(std::string_view cp932);
  void print_host_name(std::string_view host_text);
  // A long name from the image (UTF-16), in the terminal's codeset, what
  // that has no form for as '?'; control characters as print_name() does.
  void print_long_name(std::u16string_view utf16);
  // The program's own texts, written in the source as UTF-8; they reach the
  // output as CP932 would, byte for byte in either codeset.
  void print_text(std::string_view utf8);
  void print_text_line(std::string_view utf8);
  // One of the program's own texts in the user's language, for print_text().
  std::string_view text(TextId id) const { return text_of(id, language_); }
  // The language the user reads, for message_text() and the like.
  Language language() const { return language_; }

  // Waits for a key after the pause text; when standard input is no
  // terminal there is nobody to wait for, and nothing is written or read.
  void pause_for_key();
  std::optional<std::string> read_line();
  // A line after a prompt that `show_prompt` prints through this console:
  // with an editor, the editor draws the prompt and edits the line; without
  // one, the prompt goes out as printed and the line is read as it comes.
  std::optional<std::string> read_line(const std::function<void()>& show_prompt, LineKind kind,
                                       LineCompleter* completer);
  // The editor of a terminal; none (the default) for a pipe or a file.
  void set_editor(LineEditor* editor) { editor_ = editor; }
  bool has_editor() const { return editor_ != nullptr; }
  // A text of the image (CP932) in the terminal's codeset.
  std::string shown(std::string_view cp932) const;
  std::string to_image(std::string_view typed) const;
  void flush();
  // While held, output to a terminal waits in the sink instead of going out
  // at every print, for a pause or the prompt to flush; letting go flushes.
  void hold_flushes(bool held);
  void cursor_hidden(bool hidden) { out_.cursor_hidden(hidden); }
  // Passes a lead byte still waiting for its trail byte through unchanged.
  void finish();
  bool output_is_terminal() const { return out_.is_terminal(); }
  bool input_is_terminal() const { return in_.is_terminal(); }
  // Whether pause_for_key() waits; when it does not, it does nothing.
  bool pauses_wait() const { return in_.pauses_wait(); }
  bool converts() const { return convert_; }

 private:
  void emit(std::string_view bytes);
  // Writes to the output, or to the text being captured for the editor.
  void put(std::string_view bytes);
  // Writes a lead byte still waiting for its trail byte as it is.
  void release_pending();

  OutputSink& out_;
  InputSource& in_;
  bool convert_;
  Language language_;
  Cp932Decoder decoder_;
  std::string scratch_;
  LineEditor* editor_ = nullptr;
  std::string* capture_ = nullptr;
  bool flushes_held_ = false;
  std::string pause_text_;  // in CP932, made at the first pause
};

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformat_text(const char* format, std::va_list args);

}  // namespace brv
