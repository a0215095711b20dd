#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/codec.h"
#include "console/codeset.h"
#include "console/console.h"
#include "console/cursor.h"
#include "console/display_width.h"
#include "driver/banner.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

using namespace std::string_literals;

struct CodecCase {
  std::string from;
  std::string to;
  const char* why;
};

std::string hex(const std::string& s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

std::string utf8_of(std::uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

void expect_decodes(const std::vector<CodecCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(hex(cp932_to_utf8(c.from)), hex(c.to)) << c.why;
  }
}

void expect_encodes(const std::vector<CodecCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(hex(utf8_to_cp932(c.from)), hex(c.to)) << c.why;
  }
}

// Single bytes: ASCII and every control byte as they are (0x5C stays '\'
// and 0x7E '~', as CP932 has them), bytes that are no CP932 character
// unchanged, and the half-width katakana as U+FF61 to U+FF9F.
TEST(CodecDecode, SingleBytes) {
  expect_decodes({
      {"README.TXT\r\n", "README.TXT\r\n", "ASCII"},
      {"\a\t\b\x1B[1D\x1B[K\x7F"s, "\a\t\b\x1B[1D\x1B[K\x7F"s, "control bytes and ANSI sequences"},
      {"a\0b"s, "a\0b"s, "a zero byte"},
      {"C:\\DOS\\~1", "C:\\DOS\\~1", "0x5C is a backslash and 0x7E a tilde"},
      {"\x80", "\x80", "0x80 is no CP932 byte"},
      {"\xA0", "\xA0", "0xA0 is no CP932 byte"},
      {"\xFD\xFE\xFF", "\xFD\xFE\xFF", "0xFD to 0xFF are no CP932 bytes"},
      {"\xB1\xB2\xB3", "ｱｲｳ", "half-width katakana"},
  });
  for (unsigned c = 0xA1; c <= 0xDF; ++c) {
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(hex(cp932_to_utf8(one)), hex(utf8_of(0xFF61 + (c - 0xA1)))) << "byte " << c;
  }
}

// Pairs, including those whose trail byte is 0x5C or lies in the range of
// the single-byte katakana, and the ones where CP932 differs from plain
// Shift-JIS (the NEC and IBM rows, and the full-width signs).
TEST(CodecDecode, DoubleByteCharacters) {
  expect_decodes({
      {"\x83\x5C", "ソ", "trail byte 0x5C"},
      {"\x95\x5C", "表", "trail byte 0x5C"},
      {"\x94\x5C", "能", "trail byte 0x5C"},
      {"\x83\x5C\x83\x74\x83\x67", "ソフト", ""},
      {"\x82\xA0", "あ", "trail byte 0xA0"},
      {"\x83\xA1", "Γ", "trail byte 0xA1 is no katakana here"},
      {"\x83\x80", "ム", "trail byte 0x80"},
      {"\x88\x9F", "亜", ""},
      {"\x81\x40", "　", "ideographic space"},
      {"\x81\x7C", "－", "CP932's minus is U+FF0D"},
      {"\x81\x60", "～", "CP932's wave is U+FF5E"},
      {"\x81\x5F", "＼", "full-width backslash"},
      {"\x87\x40", "①", "NEC row 13"},
      {"\xED\x40", "纊", "NEC-selected IBM extension"},
      {"\xFA\x40", "ⅰ", "IBM extension"},
      {"A\x83\x5C\\B\xB1", "Aソ\\Bｱ", "mixed with ASCII and katakana"},
  });
}

// A lead byte whose next byte cannot finish a character goes out as it is,
// and that next byte is then read afresh: a control byte stays a control
// byte, and a lead byte may start a character of its own.
TEST(CodecDecode, InvalidPairsPassThrough) {
  expect_decodes({
      {"\x83\n", "\x83\n", "lead and line end"},
      {"\x83\r\n", "\x83\r\n", "lead and CR LF"},
      {"\x83\x1B[K", "\x83\x1B[K", "lead and escape sequence"},
      {"\x83\x7F", "\x83\x7F", "0x7F is no trail byte"},
      {"\x83 A", "\x83 A", "a space is no trail byte"},
      {"\x83\xFD", "\x83\xFD", "0xFD is no trail byte"},
      {"\x85\x40", "\x85@", "row 0x85 holds no characters: the trail is ASCII again"},
      {"\x85\x83\x5C", "\x85ソ", "the second byte starts a character of its own"},
      {"\x83\xB7", "\x83ｷ", "0x83 0xB7 holds nothing: 0xB7 is a katakana again"},
      {"\x83", "\x83", "a lone lead byte at the end"},
      {"ab\x83", "ab\x83", "a lone lead byte at the end"},
  });
}

// Output reaches the decoder in pieces of any size: a character split
// between two writes still converts, and nothing is lost or doubled.
TEST(CodecDecode, StreamingAcrossFeeds) {
  const std::string text =
      "A\x83\x5C"
      "\xB1"
      "\x95\x5C"
      "\r\n"
      "\x85\x40"
      "\xFF"
      "\x88\x9F"
      "\x83\n"
      "\x81\x7C"
      "\x83"s;
  const std::string whole = cp932_to_utf8(text);
  ASSERT_EQ(whole, "Aソｱ表\r\n\x85@\xFF亜\x83\n－\x83");

  for (std::size_t k = 0; k <= text.size(); ++k) {
    Cp932Decoder d;
    std::string out;
    d.feed(std::string_view(text).substr(0, k), out);
    d.feed(std::string_view(text).substr(k), out);
    d.finish(out);
    EXPECT_EQ(hex(out), hex(whole)) << "split at " << k;
  }

  Cp932Decoder d;
  std::string out;
  for (char c : text) {
    d.feed(std::string_view(&c, 1), out);
    d.feed("", out);
  }
  d.finish(out);
  EXPECT_EQ(hex(out), hex(whole)) << "one byte per feed";
}

TEST(CodecDecode, LeadByteWaitsForItsTrail) {
  Cp932Decoder d;
  std::string out;
  d.feed("x\x83", out);
  EXPECT_EQ(out, "x");
  EXPECT_TRUE(d.pending());
  d.feed("\x5C", out);
  EXPECT_EQ(out, "xソ");
  EXPECT_FALSE(d.pending());

  // A lead still waiting when the output ends goes out once, as it is.
  out.clear();
  d.feed("\x95", out);
  d.finish(out);
  d.finish(out);
  EXPECT_EQ(hex(out), hex("\x95"));
  EXPECT_FALSE(d.pending());
  // After finish() the decoder starts afresh.
  d.feed("\x5C", out);
  EXPECT_EQ(hex(out), hex("\x95\\"));
}

// Typed text on its way into the image. What is no well-formed UTF-8, and
// what CP932 cannot hold, goes in as typed.
TEST(CodecEncode, Utf8ToCp932) {
  expect_encodes({
      {"cd bin", "cd bin", "ASCII"},
      {"a\0\t\x1B"s, "a\0\t\x1B"s, "control bytes"},
      {"ソフト", "\x83\x5C\x83\x74\x83\x67", ""},
      {"表", "\x95\x5C", ""},
      {"ｱｲｳ", "\xB1\xB2\xB3", "half-width katakana are single bytes"},
      {"｡ﾟ", "\xA1\xDF", "both ends of the katakana range"},
      {"－", "\x81\x7C", "U+FF0D"},
      {"　", "\x81\x40", "ideographic space"},
      {"～", "\x81\x60", "U+FF5E"},
      {"①ⅰ", "\x87\x40\xFA\x40", "NEC and IBM rows"},
      {"\x80", "\x80", "a lone continuation byte"},
      {"\xE3\x82"
       "A",
       "\xE3\x82"
       "A",
       "a cut sequence; the next byte still counts"},
      {"\xE3\x82ソ", "\xE3\x82\x83\x5C", "a cut sequence before a whole character"},
      {"\xC0\xAF", "\xC0\xAF", "an overlong form"},
      {"\xED\xA0\x80", "\xED\xA0\x80", "a surrogate"},
      {"\xF5\x80\x80\x80", "\xF5\x80\x80\x80", "beyond U+10FFFF"},
      {"\xFF", "\xFF", ""},
      {"é", "é", "CP932 has no é"},
      {"€", "€", "CP932 has no euro sign"},
      {"a😀表", "a😀\x95\x5C", "a four-byte character CP932 lacks"},
  });
}

// The program's own Japanese texts come out as the same characters in both
// codesets: the Shift-JIS stream converts to the UTF-8 one and back.
TEST(CodecRoundTrip, ProgramTexts) {
  auto capture = [](bool sjis_terminal) {
    StringSink out;
    ScriptInput in(" ");
    in.person_at_keys = true;
    std::string text;
    {
      Console console(out, in, sjis_terminal);
      print_banner(console);
      print_usage(console);
      console.pause_for_key();
    }
    text = out.text;
    ShellRig rig(sjis_terminal);
    text += rig.run("NONE.IMG", "help\nend\n");
    return text;
  };
  const std::string sjis_stream = capture(true);
  const std::string utf8_stream = capture(false);

  EXPECT_EQ(cp932_to_utf8(sjis_stream), utf8_stream);
  EXPECT_EQ(utf8_to_cp932(utf8_stream), sjis_stream);

  // The characters where a plain Shift-JIS table would differ.
  EXPECT_NE(utf8_stream.find("（この画面）"), std::string::npos);
  EXPECT_NE(sjis_stream.find("\x81\x69\x82\xb1\x82\xcc\x89\xe6\x96\xca\x81\x6a"), std::string::npos);
  EXPECT_NE(utf8_stream.find("　"), std::string::npos);
  EXPECT_NE(sjis_stream.find("\x81\x40"), std::string::npos);
  EXPECT_NE(utf8_stream.find("ｺﾏﾝﾄﾞ"), std::string::npos);
  EXPECT_NE(sjis_stream.find("\xBA\xCF\xDD\xC4\xDE"), std::string::npos);
  EXPECT_NE(utf8_stream.find("準備が出来たらどれかキーを押してください..."), std::string::npos);
  EXPECT_NE(utf8_stream.find("使い方: brv [option] filename"), std::string::npos);
}

// Columns of a host name on a UTF-8 terminal, at both ends of each range of
// wide characters; a byte outside a well-formed sequence is one column and
// never takes the bytes after it along.
TEST(ConsoleDisplayWidth, Utf8NamesCountWideCharactersTwice) {
  struct Case {
    std::string name;
    std::size_t width;
  };
  const Case cases[] = {
      {"", 0},
      {"README.TXT", 10},
      {"ディスク.IMG", 12},
      {"ｱｲｳ.TXT", 7},
      {"é€", 2},
      {"\u10FF\u1100\u115F\u1160", 6},
      {"\u2E80\u3000\u303E\u303F\u3041\uA4CF\uA4D0", 12},
      {"\uAC00\uD7A3\uD7B0", 5},
      {"\uF900\uFAFF\uFB00", 5},
      {"\uFE30\uFE4F", 4},
      {"\uFF01\uFF60\uFF61\uFF9F", 6},
      {"\uFFE0\uFFE6\uFFE8", 5},
      {"\U0001F300\U0001F600\U0001FB00", 5},
      {"\U00020000\U0002000B\U0003FFFD", 6},
      {"\x80", 1},
      {"\xFF", 1},
      {"\xE3\x82"
       "A",
       3},
      {"\xE3\x82ソ", 4},
      {"\xC0\xAF", 2},
      {"\xED\xA0\x80", 3},
      {"\xF5\x80\x80\x80", 4},
      {"\xF0\x9F\x98", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(display_width(c.name, true), c.width) << hex(c.name);
}

// On a Shift-JIS terminal every byte is a column: a double-byte character
// takes two and a half-width katakana one, just as on a UTF-8 terminal.
TEST(ConsoleDisplayWidth, ShiftJisNamesCountTheirBytes) {
  for (const char* name : {"README.TXT", "ディスク.IMG", "ｱｲｳ.TXT", "表示　ｶﾅ"}) {
    EXPECT_EQ(display_width(sjis(name), false), display_width(name, true)) << name;
  }
  EXPECT_EQ(display_width("\x83\xFF", false), 2u) << "bytes that are no character";
}

// Output, flushes ("|F") and cursor notices ("|H1", "|H0") in the order
// they reach the sink.
class RecordingSink : public OutputSink {
 public:
  explicit RecordingSink(bool terminal) : terminal_(terminal) {}
  void write(std::string_view bytes) override { log.append(bytes); }
  void flush() override { log += "|F"; }
  bool is_terminal() const override { return terminal_; }
  void cursor_hidden(bool hidden) override { log += hidden ? "|H1" : "|H0"; }
  std::string log;

 private:
  bool terminal_;
};

// On a terminal the cursor is hidden for the lifetime of a HiddenCursor, and
// the sink hears of it only once the sequence is on its way, so an
// interrupted run knows to show it again. Elsewhere nothing is written.
TEST(ConsoleCursor, HiddenOnATerminalOnlyAndTheSinkIsTold) {
  for (const bool terminal : {true, false}) {
    RecordingSink out(terminal);
    ScriptInput in;
    Console console(out, in, false);
    {
      HiddenCursor cursor(console);
      console.print("copying");
    }
    EXPECT_EQ(out.log, terminal ? "\033[?25l|F|H1"
                                  "copying|F"
                                  "\033[?25h|F|F|H0"
                                : "copying")
        << (terminal ? "terminal" : "pipe");
  }
}

// The terminal's codeset: the first non-empty of LC_ALL, LC_CTYPE and LANG;
// Shift-JIS when it names one of its names anywhere, in any case.
TEST(CodecLocale, FirstNonEmptyVariableNamesShiftJis) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool sjis;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false},
      {"", "", "", false},
      {"C", nullptr, nullptr, false},
      {"ja_JP.UTF-8", nullptr, nullptr, false},
      {"ja_JP.eucJP", nullptr, nullptr, false},
      {"ja_JP.SJIS", nullptr, nullptr, true},
      {nullptr, "ja_JP.SJIS", nullptr, true},
      {nullptr, nullptr, "ja_JP.SJIS", true},
      {"", "", "ja_JP.SJIS", true},
      {"", "ja_JP.sjis", "C.UTF-8", true},
      {"C.UTF-8", "ja_JP.SJIS", "ja_JP.SJIS", false},
      {"", "ja_JP.UTF-8", "ja_JP.SJIS", false},
      {"ja_JP.SJIS", "C.UTF-8", "C.UTF-8", true},
      {"ja_JP.Shift_JIS", nullptr, nullptr, true},
      {"ja_JP.SHIFT-JIS", nullptr, nullptr, true},
      {"CP932", nullptr, nullptr, true},
      {"ja_JP.cp932@euro", nullptr, nullptr, true},
      {"ja_JP.Windows-31J", nullptr, nullptr, true},
      {"MSKanji", nullptr, nullptr, true},
      {"xsjisx", nullptr, nullptr, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(locale_is_shift_jis(c.lc_all, c.lc_ctype, c.lang), c.sjis)
        << (c.lc_all ? c.lc_all : "(unset)") << " / " << (c.lc_ctype ? c.lc_ctype : "(unset)") << " / "
        << (c.lang ? c.lang : "(unset)");
  }
}

}  // namespace
}  // namespace brv::testing
