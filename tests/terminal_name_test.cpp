// Names from the image shown on a terminal: control bytes cannot reach it.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/terminal_name.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

struct NameRow {
  const char* what;
  std::string stored;   // CP932
  std::string on_utf8;  // shown on a UTF-8 terminal
  std::string on_sjis;  // shown on a Shift-JIS terminal
};

class TerminalSink : public StringSink {
 public:
  bool is_terminal() const override { return true; }
};

TEST(TerminalName, ControlBytesOfANameShowAsQuestionMarks) {
  const NameRow rows[] = {
      {"plain", "README.TXT", "README.TXT", "README.TXT"},
      {"window title", "\x1B]0;X\x07.TXT", "?]0;X?.TXT", "?]0;X?.TXT"},
      {"clear screen", "\x1B[2J", "?[2J", "?[2J"},
      {"CR, BS, DEL, NUL",
       std::string("A\rB\bC\x7F"
                   "D\0E",
                   9),
       "A?B?C?D?E", "A?B?C?D?E"},
      {"Shift-JIS kept whole", sjis("ソフト"), "ソフト", sjis("ソフト")},
      {"half-width katakana", "\xB1\xB2", "ｱｲ", "\xB1\xB2"},
      // A lone lead byte 0x81-0x9F passes as a raw byte, which a UTF-8
      // terminal may take as a C1 control.
      {"lone lead byte",
       "\x85"
       "A",
       "?A",
       "\x85"
       "A"},
      {"lone lead byte at the end", "A\x9B", "A?", "A\x9B"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const bool sjis_terminal : {false, true}) {
      TerminalSink terminal;
      StringSink pipe;
      ScriptInput in;
      {
        Console on_terminal(terminal, in, sjis_terminal);
        Console on_pipe(pipe, in, sjis_terminal);
        on_terminal.print_name(row.stored);
        on_pipe.print_name(row.stored);
        on_terminal.finish();
        on_pipe.finish();
      }
      EXPECT_EQ(terminal.text, sjis_terminal ? row.on_sjis : row.on_utf8) << "sjis " << sjis_terminal;
      // Into a pipe or a file, the name goes as print() would write it.
      StringSink plain;
      {
        Console c(plain, in, sjis_terminal);
        c.print(row.stored);
        c.finish();
      }
      EXPECT_EQ(pipe.text, plain.text) << "sjis " << sjis_terminal;
    }
  }
}

TEST(TerminalName, C1ControlsOfUtf8TextShowAsQuestionMarks) {
  EXPECT_EQ(terminal_safe_utf8("a\xC2\x9B"
                               "b"),
            "a?b");  // U+009B, CSI
  EXPECT_EQ(terminal_safe_utf8("a\x9B"
                               "b"),
            "a?b");  // a stray byte
  EXPECT_EQ(terminal_safe_utf8("\xC2\xA0\xE6\x97\xA5"), "\xC2\xA0\xE6\x97\xA5");
  EXPECT_EQ(terminal_safe_utf8("\xE6\x97"), "\xE6?");  // a cut sequence leaves a stray byte
  EXPECT_EQ(terminal_safe_cp932("\x1B\x83\x5C"), "?\x83\x5C");
}

}  // namespace
}  // namespace brv::testing
