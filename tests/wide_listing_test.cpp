// The host files the open chooser lists: names in columns across the
// terminal, padded to the widest name, a screen of 20 rows at a time, in
// both terminal codesets.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "shell/wide_listing.h"
#include "tests/support/expected_texts.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

struct Listed {
  std::string out;
  std::optional<std::string> input_left;
};

class WideListing : public ::testing::TestWithParam<bool> {
 protected:
  // Host names and program texts as the terminal's codeset has them.
  std::string t(std::string_view utf8) const { return GetParam() ? sjis(utf8) : std::string(utf8); }
  std::string pause() const { return t(kPauseText) + "\r\033[K"; }

  // Lists `names`, written here in UTF-8, on a terminal `columns` wide, with
  // `input` on standard input for the pauses.
  Listed list(const std::vector<std::string>& names, int columns, const std::string& input = "") {
    ShellRig rig(GetParam());
    rig.in.person_at_keys = true;  // pauses wait for a key
    for (const auto& n : names) rig.host.listings["*"].push_back(t(n));
    rig.host.columns = columns;
    rig.in.append(input);
    print_wide_listing(rig.session, "");
    rig.console.finish();
    return {rig.out.text, rig.in.read_line()};
  }
};

INSTANTIATE_TEST_SUITE_P(Codesets, WideListing, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "ShiftJis" : "Utf8"; });

// The widest name here, ディスク.IMG, takes 12 columns in both codesets (16
// bytes in UTF-8), so every name is padded to 14: as many fit in a row as
// whole columns of 14 fit in the terminal, and the last of a row is not
// padded. A terminal narrower than that gets one name a row.
TEST_P(WideListing, WideNamesLineUpInColumnsOfTheWidestPlusTwo) {
  const std::vector<std::string> names = {"ディスク.IMG", "A.IMG", "ｱｲｳ.TXT", "日本語", "B"};
  struct Case {
    int columns;
    std::string shown;
  };
  const Case cases[] = {
      {80, "ディスク.IMG  A.IMG         ｱｲｳ.TXT       日本語        B\n"},
      {70, "ディスク.IMG  A.IMG         ｱｲｳ.TXT       日本語        B\n"},
      {69,
       "ディスク.IMG  A.IMG         ｱｲｳ.TXT       日本語\n"
       "B\n"},
      {42,
       "ディスク.IMG  A.IMG         ｱｲｳ.TXT\n"
       "日本語        B\n"},
      {41,
       "ディスク.IMG  A.IMG\n"
       "ｱｲｳ.TXT       日本語\n"
       "B\n"},
      {28,
       "ディスク.IMG  A.IMG\n"
       "ｱｲｳ.TXT       日本語\n"
       "B\n"},
      {27, "ディスク.IMG\nA.IMG\nｱｲｳ.TXT\n日本語\nB\n"},
      {8, "ディスク.IMG\nA.IMG\nｱｲｳ.TXT\n日本語\nB\n"},
      {0, "ディスク.IMG\nA.IMG\nｱｲｳ.TXT\n日本語\nB\n"},
  };
  for (const auto& c : cases) {
    const Listed r = list(names, c.columns);
    EXPECT_EQ(r.out, t(c.shown)) << c.columns << " columns";
  }
}

TEST_P(WideListing, NoMatchingNamePrintsNothing) { EXPECT_EQ(list({}, 80, "x\n").out, ""); }

// F001, F002, …: `count` names, each four columns wide.
std::vector<std::string> numbered_names(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d", i);
    names.push_back(name);
  }
  return names;
}

// Rows `first` to `last`, counted from 1, of four-column names `per_row` a row.
std::string rows(const std::vector<std::string>& names, std::size_t per_row, std::size_t first, std::size_t last) {
  std::string text;
  for (std::size_t row = first; row <= last; ++row) {
    for (std::size_t k = 0; k < per_row; ++k) {
      const std::size_t i = (row - 1) * per_row + k;
      if (i >= names.size()) break;
      if (k > 0) text += "  ";
      text += names[i];
    }
    text += "\n";
  }
  return text;
}

// The pause comes after every 20th row, counted in rows and not names, and
// only when more rows follow; each pause takes one key.
TEST_P(WideListing, PausesAfterEveryTwentiethRowUnlessItIsTheLast) {
  struct Case {
    int count;
    int columns;
    std::size_t per_row;
    std::vector<std::pair<std::size_t, std::size_t>> screens;  // rows shown between pauses
    std::string input_left;
    const char* why;
  };
  const Case cases[] = {
      {100, 30, 5, {{1, 20}}, "xyrest", "exactly 20 full rows"},
      {99, 30, 5, {{1, 20}}, "xyrest", "20 rows, the last one short"},
      {101, 30, 5, {{1, 20}, {21, 21}}, "yrest", "a 21st row of one name"},
      {40, 4, 1, {{1, 20}, {21, 40}}, "yrest", "one name a row on a terminal narrower than a name"},
      {41, 4, 1, {{1, 20}, {21, 40}, {41, 41}}, "rest", "two pauses"},
  };
  for (const auto& c : cases) {
    const auto names = numbered_names(c.count);
    std::string expected;
    for (const auto& [first, last] : c.screens) {
      if (!expected.empty()) expected += pause();
      expected += rows(names, c.per_row, first, last);
    }
    const Listed r = list(names, c.columns, "xyrest\n");
    EXPECT_EQ(r.out, expected) << c.why;
    EXPECT_EQ(r.input_left, c.input_left) << c.why;
  }
}

}  // namespace
}  // namespace brv::testing
