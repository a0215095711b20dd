// Names whose Shift-JIS trail bytes look like ASCII letters: `cd`, `cat` and
// `copy` take the entry that was typed, never one whose trail byte differs
// from it only in ASCII case (フ is 0x83 0x74 't', サ is 0x83 0x54 'T').
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

const std::string kPrompt = "A.IMG\\>";

struct Row {
  const char* why;
  std::vector<std::string> stored;  // UTF-8, in directory order
  std::string typed;                // UTF-8
  std::string chosen;               // the entry the command must take; empty for none
};

// A program text or stored name as the terminal receives it.
std::string shown(bool sjis_terminal, std::string_view utf8) { return sjis_terminal ? sjis(utf8) : std::string(utf8); }

std::string after_report(ShellRig& rig, const std::vector<std::uint8_t>& image, const std::string& script) {
  rig.host.images["A.IMG"] = image;
  const std::string out = rig.run("A.IMG", script);
  const std::string report = shown(!rig.console.converts(), kReport2hd);
  EXPECT_TRUE(out.starts_with(report)) << out;
  return out.starts_with(report) ? out.substr(report.size()) : out;
}

TEST(TrailBytes, CdEntersTheDirectoryTyped) {
  const std::vector<Row> rows = {
      {"サエ differs from フト only in the case of its trail bytes", {"ソフト", "ソサエ"}, "ソサエ", "ソサエ"},
      {"the other way round", {"ソサエ", "ソフト"}, "ソフト", "ソフト"},
      {"no directory of that name", {"ソフト"}, "ソサエ", ""},
      {"ヂ is 0x83 0x61, ア is 0x83 0x41", {"ア", "ヂ"}, "ヂ", "ヂ"},
      {"", {"ヂ", "ア"}, "ア", "ア"},
  };
  for (const bool sjis_terminal : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.why) + (sjis_terminal ? " (Shift-JIS terminal)" : " (UTF-8 terminal)"));
      FatBuilder disk;
      for (std::size_t i = 0; i < row.stored.size(); ++i) {
        const auto dir = disk.add_dir(0, sjis(row.stored[i]));
        disk.add_file(dir, "IN" + std::to_string(i) + ".TXT", "");
      }
      ShellRig rig(sjis_terminal);
      rig.in.person_at_keys = true;  // pauses wait for a key
      const std::string out = after_report(rig, disk.image(), "cd " + shown(sjis_terminal, row.typed) + "\ndir\n");
      const std::string label = row.chosen.empty() ? kPrompt : "A.IMG\\" + shown(sjis_terminal, row.chosen) + "\\>";
      ASSERT_TRUE(out.starts_with(kPrompt + label)) << out;
      EXPECT_TRUE(out.ends_with(label)) << out;
      for (std::size_t i = 0; i < row.stored.size(); ++i) {
        const bool inside = row.stored[i] == row.chosen;
        EXPECT_EQ(out.find("IN" + std::to_string(i) + "      TXT") != std::string::npos, inside) << out;
      }
    }
  }
}

// The framed heading of `cat` for a name of `bytes` bytes in the image.
std::string heading(const std::string& name, std::size_t bytes) {
  return "\n+------------------------------------------------------------+\n"
         "|                       \"" +
         std::string(12 - bytes, ' ') + name +
         "\"                       |\n"
         "+------------------------------------------------------------+\n";
}

const std::vector<Row> kFileRows = {
    {"ピ is 0x83 0x73, ゴ is 0x83 0x53", {"ゴ.TXT", "ピ.TXT"}, "ピ.TXT", "ピ.TXT"},
    {"the other way round", {"ピ.TXT", "ゴ.TXT"}, "ゴ.TXT", "ゴ.TXT"},
    {"the letters of the extension still fold", {"ゴ.TXT", "ピ.TXT"}, "ピ.txt", "ピ.TXT"},
    {"no file of that name", {"ゴ.TXT"}, "ピ.TXT", ""},
    {"ヂ is 0x83 0x61, ア is 0x83 0x41", {"ア.TXT", "ヂ.TXT"}, "ヂ.TXT", "ヂ.TXT"},
    {"", {"ヂ.TXT", "ア.TXT"}, "ア.TXT", "ア.TXT"},
};

FatBuilder disk_of_files(const Row& row) {
  FatBuilder disk;
  for (const auto& name : row.stored) disk.add_file(0, sjis(name), "in " + sjis(name) + "\n");
  return disk;
}

TEST(TrailBytes, CatShowsOnlyTheFileTyped) {
  for (const bool sjis_terminal : {false, true}) {
    for (const auto& row : kFileRows) {
      SCOPED_TRACE(std::string(row.why) + (sjis_terminal ? " (Shift-JIS terminal)" : " (UTF-8 terminal)"));
      ShellRig rig(sjis_terminal);
      rig.in.person_at_keys = true;  // pauses wait for a key
      const std::string pauses = row.chosen.empty() ? "" : "x";
      const std::string out =
          after_report(rig, disk_of_files(row).image(), "cat " + shown(sjis_terminal, row.typed) + "\n" + pauses);
      const std::string file = row.chosen.empty() ? ""
                                                  : heading(shown(sjis_terminal, row.chosen), sjis(row.chosen).size()) +
                                                        shown(sjis_terminal, "in " + row.chosen + "\n") +
                                                        shown(sjis_terminal, kPauseText) + "\r\033[K";
      EXPECT_EQ(out, kPrompt + file + kPrompt);
    }
  }
}

TEST(TrailBytes, CopyTakesOnlyTheFileTyped) {
  for (const bool sjis_terminal : {false, true}) {
    for (const auto& row : kFileRows) {
      SCOPED_TRACE(std::string(row.why) + (sjis_terminal ? " (Shift-JIS terminal)" : " (UTF-8 terminal)"));
      ShellRig rig(sjis_terminal);
      rig.in.person_at_keys = true;  // pauses wait for a key
      after_report(rig, disk_of_files(row).image(), "copy " + shown(sjis_terminal, row.typed) + " out\n");
      std::set<std::string> copied;
      for (const auto& [path, file] : rig.host.tree.files) copied.insert(path);
      // The in-memory host keeps the names as the image stores them.
      const std::set<std::string> expected =
          row.chosen.empty() ? std::set<std::string>{} : std::set<std::string>{"out/" + sjis(row.chosen)};
      EXPECT_EQ(copied, expected);
    }
  }
}

}  // namespace
}  // namespace brv::testing
