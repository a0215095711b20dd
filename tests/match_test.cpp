#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/match_pattern.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

struct MatchCase {
  std::string name;
  std::string pattern;
  bool expected;
  const char* why;
};

void expect_cases(const std::vector<MatchCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(match_pattern(c.name, c.pattern), c.expected)
        << "name '" << c.name << "' pattern '" << c.pattern << "': " << c.why;
  }
}

// The rule every caller relies on: '*' scans forward once and never tries a
// second split; only ASCII a-z fold.
TEST(MatchPattern, SinglePassRule) {
  expect_cases({
      {"close", "close", true, "exact"},
      {"CLOSE", "close", true, "ASCII letters fold on both sides"},
      {"close", "CLOSE", true, "ASCII letters fold on both sides"},
      {"close ", "close", false, "the name is longer: the pattern's end meets a space"},
      {"clos", "close", false, "the pattern is longer: 'e' meets the name's end"},
      {"dir /p", "dir*", true, "'*' takes the rest"},
      {"dir", "dir*", true, "'*' after the name's end takes nothing"},
      {"cd", "cd *", false, "the space meets the name's end"},
      {"cd ", "cd *", true, "'*' after the name's end"},
      {"CD BIN", "cd *", true, "folding, then '*' takes 'BIN'"},
      {"README.TXT", "*.TXT", true, "'*' stops at the '.'"},
      {"readme.txt", "*.TXT", true, "the letters after the '.' fold"},
      {"A.B.TXT", "*.TXT", false, "'*' stops at the first '.', then 'B' meets 'T'"},
      {"README.TXT", "R*.TXT", true, "'*' takes 'EADME'"},
      {"README.TXT", "*E.TXT", false, "'*' takes 'R' and stops at the first 'E'"},
      {"AX", "*X", true, "'*' takes 'A'"},
      {"AXBX", "*X", false, "'*' stops at the first 'X'; 'B' meets the pattern's end"},
      {"ax", "*x", true, "the scan finds 'x'"},
      {"AX", "*x", false, "the scan is unfolded, so it runs to the end; 'x' meets the end"},
      {"ax", "*X", false, "the scan is unfolded the other way round too"},
      {"aX", "*x", false, "the first character is taken whatever it is; 'X' is not 'x'"},
      {"A", "*A", false, "'*' takes the 'A' itself"},
      {"BA", "*A", true, ""},
      {"ABC", "A?C", true, ""},
      {"AC", "A?C", false, "'?' takes the 'C'; the pattern's 'C' meets the name's end"},
      {"AC", "A*C", false, "'*' takes the 'C'"},
      {"ABBC", "A*C", true, ""},
      {"ABCBC", "A*C", false, "'*' stops at the first 'C'"},
      {"A", "A?", true, "'?' after the name's end takes nothing"},
      {"", "", true, "both strings are empty"},
      {"", "*", true, ""},
      {"", "?", true, "'?' after the name's end takes nothing"},
      {"", "*.TXT", false, "after the '*' the '.' meets the name's end"},
      {"NAME", "*.*", false, "'*' runs to the end, and the '.' fails"},
      {"NAME.", "*.*", true, ""},
      {"-E", "-e*", true, ""},
      {"-hx", "-h", false, "the name is longer"},
      {"x", "", false, "an empty pattern takes no name but the empty one"},
  });
}

// Wildcards inside a pattern, next to each other, and a name that holds a
// wildcard character itself.
TEST(MatchPattern, WildcardsInsideThePattern) {
  expect_cases({
      {"AB", "**", true, "the first '*' takes everything, the second nothing"},
      {"", "*?*", true, "after the name's end only wildcards remain"},
      {"A?B", "*?B", true, "the scan stops at a literal '?' in the name"},
      {"AXB", "*?B", false, "the scan runs past 'X' and 'B' looking for a '?'"},
      {"A*B", "*?B", false, "a literal '*' in the name is no wildcard"},
      {"README.TXT", "READ?E.*", true, ""},
      {"README.TXT", "?EADME.T?T", true, ""},
      {"READMEXTXT", "README.TXT", false, "'.' is an ordinary byte"},
      {"ABC.TXT", "A*.T*", true, ""},
      {"AB.X.TXT", "A*.T*", false, "'*' stops at the first '.'; 'X' meets 'T'"},
      {"COPY A.TXT B:", "copy *", true, ""},
      {"copy", "copy *", false, ""},
      {". ls", ". *", true, ""},
      {".dir", ". *", false, "the space is required"},
      {" /P", " /p*", true, ""},
      {" /PX", " /p*", true, ""},
  });
}

// Shift-JIS is only bytes here: bytes from 0x80 up never fold, a trail byte
// 0x5C is a '\' like any other, and the '*' scan stops at the first byte
// that equals the pattern's next byte, even the lead byte of a later
// character.
TEST(MatchPattern, ShiftJisBytes) {
  const std::string so = "\x83\x5C";      // ソ
  const std::string fu = "\x83\x74";      // フ
  const std::string to = "\x83\x67";      // ト
  const std::string hyou = "\x95\x5C";    // 表
  const std::string soft = so + fu + to;  // ソフト
  expect_cases({
      {soft, soft, true, "equal bytes"},
      {soft, so + "*", true, "'*' takes the rest"},
      {soft, so + "????", true, "each '?' takes one byte, not one character"},
      {soft, so + "???", false, "three '?' leave one byte over"},
      {soft, "*" + to, false, "'*' takes one byte and stops at the lead byte of フ"},
      {so + to, "*" + to, true, "'*' takes 0x83 0x5C and stops at the lead of ト"},
      {hyou + ".TXT", "*.TXT", true, ""},
      {hyou, "\x95\\", true, "the trail byte 0x5C is '\\'"},
      {hyou + "\\A", "*\\A", false, "'*' takes 0x95 and stops at the trail byte 0x5C"},
      {"\xE1", "\xC1", false, "0xE1 is no letter: never folded"},
      {"\xC1", "\xE1", false, "0xE1 is no letter: never folded"},
      {"\xFE", "\xDE", false, ""},
      {"\xB1\xB2", "\xB1?", true, "half-width katakana are single bytes"},
  });
}

// Only a byte that stands alone folds. The second byte of a Shift-JIS
// character is compared as stored, whatever it looks like in ASCII: サ is
// 0x83 0x54 ('T') and フ is 0x83 0x74 ('t'). Which byte is a second byte is
// known only by reading each text from its start, through '?' and '*' too.
TEST(MatchPattern, TrailBytesNeverFold) {
  const std::string so = sjis("ソ");  // 0x83 0x5C
  const std::string me = sjis("メ");  // 0x83 0x81: a trail byte in the lead range
  expect_cases({
      {sjis("ソフト"), sjis("ソフト"), true, "equal bytes"},
      {sjis("ソフト"), sjis("ソサエ") + "*", false, "サ/エ are フ/ト with the trail byte's letter in upper case"},
      {sjis("ソサエ"), sjis("ソフト") + "*", false, "nor the other way round"},
      {sjis("ゴ.TXT"), sjis("ピ.TXT"), false, "ピ is 0x83 0x73 ('s'), ゴ is 0x83 0x53 ('S')"},
      {sjis("ピ.TXT"), sjis("ゴ.TXT"), false, ""},
      {sjis("ア"), sjis("ヂ"), false, "ヂ is 0x83 0x61 ('a'), ア is 0x83 0x41 ('A')"},
      {sjis("ヂ"), sjis("ア"), false, ""},
      {sjis("ヂ"), sjis("ヂ"), true, ""},
      {sjis("ピ.TXT"), sjis("ピ.txt"), true, "the letters after a two-byte character stand alone and fold"},
      {sjis("ピ.txt"), sjis("ピ.TXT"), true, ""},
      {me + "a", me + "A", true, "0x81 is メ's trail byte, not a lead: the 'a' after it stands alone"},
      {"\x83\x61"
       "a",
       "\x83\x61"
       "A",
       true, "a lead, a trail byte 'a', then a lone 'a' that folds"},
      {me + "a", "??A", true, "'?' takes 0x83 and 0x81 and keeps count: the 'a' stands alone"},
      {sjis("フ"), "?t", false, "'?' takes the lead; the name's 0x74 is a trail byte, the pattern's 't' is not"},
      {sjis("フ"), "?T", false, ""},
      {sjis("ソフト"), "*t*", false, "'*' stops at フ's trail byte 0x74, which is no letter 't'"},
      {so + me + "a", "*" + me + "A", true, "the scan keeps count: 0x81 ends メ, the 'a' after it folds"},
      {"CD " + sjis("ソフト"), "cd *", true, "the command words are ASCII and still fold"},
  });
}

// Each text ends at its first zero byte, as a C string does: nothing after
// it is compared.
TEST(MatchPattern, ZeroByteEndsEitherText) {
  using namespace std::string_literals;
  expect_cases({
      {"close\0"s, "close", true, "the zero byte is the name's end"},
      {"close\0junk"s, "close", true, "nothing after the zero byte counts"},
      {"clo\0se"s, "close", false, "the name ends after 'clo'"},
      {"close", "close\0junk"s, true, "the pattern ends at its zero byte too"},
      {"closed", "close\0*"s, false, "the '*' behind the zero byte is not seen"},
      {"AB\0CD"s, "AB*"s, true, ""},
      {"AB\0CD"s, "*D"s, false, "'*' runs to the zero byte; 'D' meets the end"},
  });
}

}  // namespace
}  // namespace brv::testing
