/*
 * Carries text to the output sink and reads keys and lines, converting between CP932 and UTF-8
 * unless the terminal is Shift-JIS. Image text goes through one decoder that keeps state between
 * prints, so output that bypasses it first releases a waiting lead byte. Written bytes end in
 * put(), which sends them to the sink or, while a prompt is being captured, to a string for the
 * line editor.
 */
#include "console/console.h"

#include <cstdio>

#include "console/terminal_name.h"

namespace brv {
std::string vformat_text(const char* format, std::va_list args) {
  std::va_list copy;
  // vsnprintf uses up the list it is given, so the first try works on a copy and `args` stays
  // fresh for a second pass. Up to 255 bytes fit in `small`; longer text is formatted again at its
  // exact size, with one byte more for the terminator.
  va_copy(copy, args);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

std::string format_text(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = vformat_text(format, args);
  va_end(args);
  return text;
}

Console::Console(OutputSink& out, InputSource& in, bool terminal_is_sjis, Language language)
    : out_(out), in_(in), convert_(!terminal_is_sjis), language_(language) {}

Console::~Console() { finish(); }

void Console::put(std::string_view bytes) {
  if (capture_ != nullptr) {
    capture_->append(bytes);
  } else {
    out_.write(bytes);
  }
}

void Console::emit(std::string_view bytes) {
  put(bytes);
  // Captured text and held output are not flushed here; neither is output that goes to a file or
  // pipe.
  if (capture_ == nullptr && !flushes_held_ && out_.is_terminal()) out_.flush();
}

void Console::print(std::string_view cp932) {
  if (!convert_) {
    emit(cp932);
    return;
  }
  scratch_.clear();
  decoder_.feed(cp932, scratch_);
  emit(scratch_);
}

void Console::print_line(std::string_view cp932) {
  print(cp932);
  print("\n");
}

void Console::printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = vformat_text(format, args);
  va_end(args);
  print(text);
}

void Console::release_pending() {
  if (convert_ && decoder_.pending()) {
    scratch_.clear();
    decoder_.finish(scratch_);
    // Uses put(), not emit(), so the released byte causes no flush of its own.
    put(scratch_);
  }
}

void Console::print_host(std::string_view host_text) {
  release_pending();
  emit(host_text);
}

void Console::print_name(std::string_view cp932) {
  if (!out_.is_terminal()) {
    print(cp932);
    return;
  }
  release_pending();
  // The name is converted whole, apart from the stream decoder, so half a character at its end
  // cannot join with whatever is printed next.
  emit(convert_ ? terminal_safe_utf8(cp932_to_utf8(cp932)) : terminal_safe_cp932(cp932));
}

void Console::print_host_name(std::string_view host_text) {
  if (!out_.is_terminal()) {
    print_host(host_text);
    return;
  }
  release_pending();
  emit(convert_ ? terminal_safe_utf8(host_text) : terminal_safe_cp932(host_text));
}

void Console::print_long_name(std::u16string_view utf16) {
  release_pending();
  emit(out_.is_terminal() ? terminal_safe_utf16(utf16, convert_) : utf16_shown(utf16, convert_));
}

// A lead byte left over from image text (a file that ends in half a
// character) must not swallow the first byte of the program's own text.
void Console::print_text(std::string_view utf8) {
  release_pending();
  print(utf8_to_cp932(utf8));
}

void Console::print_text_line(std::string_view utf8) {
  print_text(utf8);
  print("\n");
}

void Console::pause_for_key() {
  if (!in_.pauses_wait()) return;
  release_pending();
  // The language is fixed at construction, so the text can be made once and kept.
  if (pause_text_.empty()) pause_text_ = utf8_to_cp932(text(TextId::pause));
  print(pause_text_);
  // Flushes explicitly because hold_flushes() may be keeping output back, and the pause text must
  // be visible before the wait.
  flush();
  in_.read_key(convert_ ? KeyCodeset::utf8 : KeyCodeset::shift_jis);
  // Goes back to the start of the line and erases the pause text.
  print("\r\033[K");
}

std::optional<std::string> Console::read_line() {
  flush();
  return in_.read_line();
}

std::optional<std::string> Console::read_line(const std::function<void()>& show_prompt, LineKind kind,
                                              LineCompleter* completer) {
  if (editor_ == nullptr) {
    show_prompt();
    return read_line();
  }
  std::string prompt;
  // Comes before the capture starts, so that a byte left from earlier output goes to the sink and
  // not into the prompt. The release after show_prompt() does the opposite, keeping the prompt's
  // own last byte in the prompt.
  release_pending();
  capture_ = &prompt;
  show_prompt();
  release_pending();
  capture_ = nullptr;
  // Earlier output must be out before the editor draws.
  flush();
  return editor_->edit(prompt, kind, completer);
}

std::string Console::shown(std::string_view cp932) const {
  return convert_ ? cp932_to_utf8(cp932) : std::string(cp932);
}

std::string Console::to_image(std::string_view typed) const {
  return convert_ ? utf8_to_cp932(typed) : std::string(typed);
}

void Console::flush() { out_.flush(); }

void Console::hold_flushes(bool held) {
  flushes_held_ = held;
  // Letting go sends out what gathered meanwhile.
  if (!held) flush();
}

void Console::finish() {
  release_pending();
  out_.flush();
}

}  // namespace brv
