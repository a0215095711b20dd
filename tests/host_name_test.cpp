// How an entry's name becomes a host file name: valid names as they always
// were, control bytes and bytes of no CP932 character escaped, never a name
// the host cannot hold.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/codec.h"
#include "extract/entry_match.h"
#include "host/host_name.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

using namespace std::string_literals;

// Turns stored CP932 names into host file names and checks the results in two ways: against tables
// of exact answers, and by rule for a sweep over one- and two-byte names. The flag given to the
// conversion is true for a UTF-8 host and false for a Shift-JIS one. An EntryName carries the
// short name's bytes and may carry a long name, which is preferred until a rule refuses it; the
// escaped short name then takes its place. The two validators decode a result again from the
// start, so a bad escape shows even where no row lists it.
struct ShortRow {
  const char* what;
  std::string stored;  // the short name's CP932 bytes
  std::string on_utf8;
  std::string on_sjis;
};

TEST(HostName, ValidShortNamesAreAsTheyWereAndTheRestIsEscaped) {
  const ShortRow rows[] = {
      {"plain", "README.TXT", "README.TXT", "README.TXT"},
      {"kanji", sjis("日本語.TXT"), "日本語.TXT", sjis("日本語.TXT")},
      {"half-width katakana", "\xB1\xB2.TXT", "ｱｲ.TXT", "\xB1\xB2.TXT"},
      {"trail byte 0x5C", sjis("ソフト"), "ソフト", sjis("ソフト")},
      {"NEC special character", "\x87\x40", "①", "\x87\x40"},
      {"IBM extension", "\xFA\x40", "ⅰ", "\xFA\x40"},
      {"user-defined character", "\xF0\x40", "\uE000", "\xF0\x40"},
      {"percent, tilde, dots", "100%~1...", "100%~1...", "100%~1..."},
      {"escape sequence", "\x1B[2J.TXT", "%1B[2J.TXT", "%1B[2J.TXT"},
      {"LF, CR, tab", "A\nB\rC\t", "A%0AB%0DC%09", "A%0AB%0DC%09"},
      {"DEL and 0x01", "\x7F\x01", "%7F%01", "%7F%01"},
      {"bytes that start no character", "\x80\xA0\xFD\xFE\xFF", "%80%A0%FD%FE%FF", "%80%A0%FD%FE%FF"},
      {"lead byte at the end", "A\x81", "A%81", "A%81"},
      {"lead byte before a dot", "AB\x88.TXT", "AB%88.TXT", "AB%88.TXT"},
      {"lead byte and a control byte", "\x88\x1B", "%88%1B", "%88%1B"},
      {"trail byte out of range", "\x81\x7F", "%81%7F", "%81%7F"},
      {"pair that names nothing", "\x85\x40", "%85@", "%85@"},
      {"escape between characters", sjis("日") + "\x1B" + sjis("本"), "日%1B本", sjis("日") + "%1B" + sjis("本")},
      {"empty", "", "%20", "%20"},
      {"dot", ".", "%2E", "%2E"},
      {"dot dot", "..", "%2E%2E", "%2E%2E"},
      {"three dots", "...", "...", "..."},
  };
  // Each row goes through both entry points, raw bytes and an EntryName without a long name, so
  // the two cannot drift apart. Only the byte that starts no character is escaped: "\x85\x40"
  // gives "%85@", because 0x40 then stands alone as '@'.
  for (const ShortRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(host_file_name(row.stored, true), row.on_utf8);
    EXPECT_EQ(host_file_name(row.stored, false), row.on_sjis);
    EXPECT_EQ(host_entry_name(EntryName(row.stored), true), row.on_utf8);
    EXPECT_EQ(host_entry_name(EntryName(row.stored), false), row.on_sjis);
  }
}

TEST(HostName, SlashAndNulBecomeUnderscoresInTheNameCopyShows) {
  // The s suffix makes a string of five characters; as a plain literal it would end at the NUL and
  // lose the C.
  const EntryName name("A/B\0C"s);
  EXPECT_EQ(name.cp932, "A_B_C");
  EXPECT_EQ(host_entry_name(name, true), "A_B_C");
  EXPECT_EQ(host_entry_name(EntryName("/"), false), "_");
}

// A host name in CP932: every byte part of a character, none a control.
bool valid_cp932_name(const std::string& name) {
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A length of 0 means that no character starts here. It has to be refused before the index
    // moves, or the loop would stand still.
    const std::size_t length = cp932_char_length(std::string_view(name).substr(i));
    if (length == 0 || c < 0x20 || c == 0x7F) return false;
    i += length;
  }
  return true;
}

bool valid_utf8_name(const std::string& name) {
  for (std::size_t i = 0; i < name.size();) {
    const Utf8Sequence seq = decode_utf8(std::string_view(name).substr(i));
    // Unlike the CP932 check, this one also refuses U+0080 to U+009F, the second block of control
    // characters, which well-formed UTF-8 can hold.
    if (seq.length == 0 || seq.code_point < 0x20 || (seq.code_point >= 0x7F && seq.code_point <= 0x9F)) return false;
    i += seq.length;
  }
  return true;
}

void expect_host_name(const std::string& stored, const std::string& host, bool utf8) {
  EXPECT_FALSE(host.empty() || host == "." || host == ".." || host.find('/') != std::string::npos) << stored;
  EXPECT_TRUE(utf8 ? valid_utf8_name(host) : valid_cp932_name(host)) << stored;
}

// Every name of one and two bytes: a host name in the host's codeset, and on
// a Shift-JIS host one of its own for each name without a '%'.
TEST(HostName, EveryShortByteMakesAValidHostNameOfItsOwn) {
  // A set drops duplicates, so a size equal to the count of names put in proves that no two share
  // a host name.
  std::set<std::string> sjis_names;
  std::size_t names = 0;
  for (int first = 0; first < 256; ++first) {
    // The value -1 stands for a name of one byte, so each first byte gives 1 + 256 = 257 names.
    for (int second = -1; second < 256; ++second) {
      std::string stored(1, static_cast<char>(first));
      if (second >= 0) stored.push_back(static_cast<char>(second));
      const EntryName name(stored);
      // The search runs on the name after '/' and NUL have become '_', so those names are passed
      // over too: "/" and "_" would otherwise share one host name.
      if (name.cp932.find_first_of("%_") != std::string::npos) continue;
      ++names;
      const std::string on_utf8 = host_entry_name(name, true);
      const std::string on_sjis = host_entry_name(name, false);
      expect_host_name(stored, on_utf8, true);
      expect_host_name(stored, on_sjis, false);
      // Only the CP932 results are compared, since CP932 holds some characters under two codes
      // that become one in UTF-8.
      sjis_names.insert(on_sjis);
    }
  }
  EXPECT_EQ(sjis_names.size(), names);
}

TEST(HostName, ALongNameWithABidirectionalControlGivesWayToTheShortName) {
  const char16_t controls[] = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                               0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  for (const char16_t control : controls) {
    const std::u16string long_name = u"invoice" + std::u16string(1, control) + u"txt.exe";
    for (const bool convert : {true, false}) {
      EXPECT_EQ(host_entry_name(EntryName("INVOIC~1.EXE", long_name), convert), "INVOIC~1.EXE")
          << static_cast<unsigned>(control);
    }
  }
  // Characters beside them stay: the marks that join or part letters.
  EXPECT_EQ(host_entry_name(EntryName("A~1", u"a\u200Db\u2010c\u2070"), true), "a\u200Db\u2010c\u2070");
}

// What -e writes for an entry, from one call on what the walk gives.
TEST(HostName, AnEntryGivesTheNameCopyWrites) {
  FileEntry e;
  // The fields are padded to 8 and 3 bytes. Once the padding is gone, 0x81 is a lead byte with
  // nothing after it and becomes "%81".
  e.short_name = {"A/B\x1B    ", "T\x81 "};
  EXPECT_EQ(host_entry_name(copy_name(e), true), "A_B%1B.T%81");
  e.long_name = u"Long name.txt";
  EXPECT_EQ(host_entry_name(copy_name(e), true), "Long name.txt");
  // A blank extension adds no dot, so what remains is "..", which needs its escape.
  e.short_name = {"..      ", "   "};
  e.long_name.clear();
  EXPECT_EQ(host_entry_name(copy_name(e), false), "%2E%2E");
}

TEST(HostName, AnUnsafeLongNameGivesWayToTheEscapedShortName) {
  EXPECT_EQ(host_entry_name(EntryName("A\x1B.TXT", u"a\nb.txt"), true), "A%1B.TXT");
  EXPECT_EQ(host_entry_name(EntryName("..", u".."), false), "%2E%2E");
  EXPECT_EQ(host_entry_name(EntryName("", u""), true), "%20");
}

}  // namespace
}  // namespace brv::testing
