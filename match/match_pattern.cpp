#include "match/match_pattern.h"

namespace brv {
namespace {

unsigned char fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 0x20) : c; }

bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// One text read from its start, a byte at a time, knowing whether the byte
// at hand is the second byte of a Shift-JIS character. The text ends at its
// first zero byte, as the C strings of the image and the typed line do.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

  bool at_end() const { return at_ == text_.size(); }
  // An ended text supplies a zero byte, as a C string would.
  unsigned char byte() const { return byte_at(at_); }
  unsigned char next_byte() const { return byte_at(at_ + 1); }
  // A trail byte is compared as stored: 'フ' (0x83 0x74) is not 'サ' (0x83 0x54).
  unsigned char folded() const { return trail_ ? byte() : fold(byte()); }

  void advance() {
    if (at_end()) return;
    trail_ = !trail_ && is_lead_byte(byte());
    ++at_;
  }

 private:
  unsigned char byte_at(std::size_t i) const { return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0; }

  std::string_view text_;
  std::size_t at_ = 0;
  bool trail_ = false;
};

}  // namespace

bool match_pattern(std::string_view name_text, std::string_view pattern_text) {
  Cursor name(name_text);
  Cursor pattern(pattern_text);
  while (!name.at_end() || !pattern.at_end()) {
    if (!pattern.at_end() && pattern.byte() == '*') {
      if (!name.at_end()) {
        name.advance();
        // The scan after the first character compares raw bytes, unfolded.
        const unsigned char stop = pattern.next_byte();
        while (!name.at_end() && name.byte() != stop) name.advance();
      }
      pattern.advance();
    } else if (!pattern.at_end() && pattern.byte() == '?') {
      name.advance();
      pattern.advance();
    } else {
      if (name.folded() != pattern.folded()) return false;
      name.advance();
      pattern.advance();
    }
  }
  return true;
}

}  // namespace brv
