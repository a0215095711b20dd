// The prompt loop: the geometry report, dispatch of typed lines, the
// commands it carries out itself (close, end, open, help, '.'), and the image
// commands without an image, in both terminal codesets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "shell/run_image.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

// The second line end leaves an empty line before the next prompt, so a refused image command
// prints this and then the prompt, with nothing else between.
constexpr const char* kNoImage = "Please open file\n\n";

// At the root the prompt is the image's path as it was given, a backslash and '>'. A subdirectory
// goes between, as in A.IMG\SUB\>, so these two constants fit the root alone.
const std::string kPromptA = "A.IMG\\>";
const std::string kPromptB = "B.IMG\\>";
const std::string kNoFilePrompt = "no file>";

// A program text as the terminal receives it.
std::string in_codeset(bool sjis_terminal, std::string_view utf8) {
  // Expected texts stand in this source as UTF-8 and are converted just for a Shift-JIS terminal,
  // which lets one test body serve both codesets.
  return sjis_terminal ? sjis(utf8) : std::string(utf8);
}

// The result of a single run: `out` holds what that run added to the rig's output, not what
// earlier runs on the same rig left there.
struct Transcript {
  std::string out;
  RunOutcome outcome;
};

// One run_image on `path`, fed `script`; the rig keeps whatever input is left.
Transcript run_script(ShellRig& rig, const std::string& path, const std::string& script) {
  // The script is added behind any input still unread. A second run on the same rig therefore
  // reads what the first one left before it reaches its own script.
  rig.in.append(script);
  // The length before the run marks where this run's text begins. finish() is called before the
  // text is cut out, so anything it still writes counts as part of the run.
  const std::size_t before = rig.out.text.size();
  const RunOutcome outcome = run_image(rig.session, path);
  rig.console.finish();
  return {rig.out.text.substr(before), outcome};
}

// The root holds one file of 7 bytes, five letters plus CR and LF. The size, date and time given
// here reappear in kReadmeListing, so change the two together.
std::vector<std::uint8_t> disk_with_readme() {
  FatBuilder disk;
  disk.add_file(0, "README.TXT", "hello\r\n", dos_date(1995, 3, 3), dos_time(12, 34, 0));
  return disk.image();
}

// A second disk whose listing can't be mistaken for the first one's, which is how the tests tell
// which image is open. The year 2001 is listed as 01 and the 58 seconds are not shown, giving
// 01-12-24 23:59 in kNotesListing.
std::vector<std::uint8_t> disk_with_notes() {
  FatBuilder disk;
  disk.add_file(0, "NOTES.DOC", "abc", dos_date(2001, 12, 24), dos_time(23, 59, 58));
  return disk.image();
}

// Compared byte for byte, column padding and the closing empty line included. The text is UTF-8,
// so a test on a Shift-JIS terminal has to pass it through t() first.
constexpr const char* kReadmeListing =
    "README   TXT        7 95-03-03   12:34\n"
    "        1 個               7 バイトのファイルがあります\n\n";
constexpr const char* kNotesListing =
    "NOTES    DOC        3 01-12-24   23:59\n"
    "        1 個               3 バイトのファイルがあります\n\n";

// Runs each TEST_P below twice, with the parameter true for a Shift-JIS terminal and false for
// UTF-8. Texts with Japanese in them must go through t(); plain ASCII ones such as the prompts are
// the same bytes in both codesets.
class PromptCodeset : public ::testing::TestWithParam<bool> {
 protected:
  bool sjis_terminal() const { return GetParam(); }
  std::string t(std::string_view utf8) const { return in_codeset(GetParam(), utf8); }
  std::string pause() const { return t(kPauseText) + "\r\033[K"; }
};

// The lambda turns the parameter into the last part of the test's name, so a failure reads
// .../Utf8 or .../ShiftJis instead of a bare index. GoogleTest wants these names unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Codesets, PromptCodeset, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "ShiftJis" : "Utf8"; });

TEST_P(PromptCodeset, OpeningPrintsTheGeometryReportThenThePrompt) {
  ShellRig rig(sjis_terminal());
  rig.in.person_at_keys = true;  // pauses wait for a key
  rig.host.images["A.IMG"] = disk_with_readme();
  // With an empty script the input ends at the first prompt. The prompt is thus printed once and
  // the run ends as if "end" had been typed.
  const Transcript r = run_script(rig, "A.IMG", "");
  EXPECT_EQ(r.out, t(kReport2hd) + kPromptA);
  EXPECT_EQ(r.outcome, RunOutcome::ended);
}

TEST(PromptReport, ListsTheSixValuesInTheirOrder) {
  struct Case {
    const char* name;
    BuildGeometry geometry;
    const char* report;
  };
  // The last row has a different number for each reported value, so two swapped fields would show.
  // From {2048, 4, 3, 1, 64, 5, ...} the report takes 2048, 4, 3 and 1 in order, then 5 as the FAT
  // size before 64 as the root files. The 200 and 0xF8 are not printed. In the pc98 row, by
  // contrast, the copy number and the FAT size are both 2.
  const std::vector<Case> cases = {
      {"pc98 2hd", BuildGeometry::pc98_2hd(),
       "\n   sector size = 1024 Byte\n  crastor size = 1 sector\n  FAT location = 1 sector\n"
       "FAT copynumber = 2\n      FAT size = 2 sector\nMax root files = 192 files\n\n(help:コマンド説明)\n"},
      {"2dd 720k", BuildGeometry::dd_720k(),
       "\n   sector size = 512 Byte\n  crastor size = 2 sector\n  FAT location = 1 sector\n"
       "FAT copynumber = 2\n      FAT size = 3 sector\nMax root files = 112 files\n\n(help:コマンド説明)\n"},
      {"1.44m", BuildGeometry::hd_144m(),
       "\n   sector size = 512 Byte\n  crastor size = 1 sector\n  FAT location = 1 sector\n"
       "FAT copynumber = 2\n      FAT size = 9 sector\nMax root files = 224 files\n\n(help:コマンド説明)\n"},
      {"odd values", BuildGeometry{2048, 4, 3, 1, 64, 5, 200, 0xF8},
       "\n   sector size = 2048 Byte\n  crastor size = 4 sector\n  FAT location = 3 sector\n"
       "FAT copynumber = 1\n      FAT size = 5 sector\nMax root files = 64 files\n\n(help:コマンド説明)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellRig rig;
    rig.in.person_at_keys = true;  // pauses wait for a key
    // A disk without files is enough, since the report depends on the geometry alone.
    rig.host.images["A.IMG"] = FatBuilder(c.geometry).image();
    EXPECT_EQ(run_script(rig, "A.IMG", "").out, std::string(c.report) + kPromptA);
  }
}

TEST_P(PromptCodeset, HelpPrintsTheCommandListAndEndsWithThreeLineEnds) {
  ShellRig rig(sjis_terminal());
  rig.in.person_at_keys = true;  // pauses wait for a key
  rig.host.images["A.IMG"] = disk_with_readme();
  const Transcript r = run_script(rig, "A.IMG", "help\nend\n");
  EXPECT_EQ(r.out, t(kReport2hd) + kPromptA + t(kHelpText) + "\n" + kPromptA);
  // The comparison above takes its text from kHelpText. This one cuts off the final prompt and
  // pins the tail independently: the last help line and exactly the line ends that follow it.
  const std::string before_prompt = r.out.substr(0, r.out.size() - kPromptA.size());
  EXPECT_TRUE(before_prompt.ends_with(t("（この文章）\n\n\n"))) << before_prompt;
}

// The Shift-JIS codeset gets the program's own texts as exactly these bytes.
TEST(PromptShiftJis, ProgramTextsArriveAsTheirCodePage932Bytes) {
  // The expected texts below are spelled out as bytes rather than built with sjis(), so a mistake
  // in that helper can't hide the same mistake in the program's output.
  ShellRig rig(true);
  rig.in.person_at_keys = true;  // pauses wait for a key
  FatBuilder disk;
  disk.add_file(0, "EMPTY.TXT", "");
  rig.host.images["A.IMG"] = disk.image();
  // The cat of an empty file is there to bring up the pause, and the final x is the key that
  // answers it. The input then ends at the next prompt.
  const std::string out = run_script(rig, "A.IMG", "help\ncat empty.txt\nx").out;
  const std::string report_help = "(help:\x83\x52\x83\x7d\x83\x93\x83\x68\x90\xe0\x96\xbe)\n";
  const std::string pause =
      "\x8f\x80\x94\xf5\x82\xaa\x8f\x6f\x97\x88\x82\xbd\x82\xe7\x82\xc7\x82\xea\x82\xa9\x83\x4c\x81\x5b\x82\xf0"
      "\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2...\r\033[K";
  // Half-width katakana stay single bytes; the ideographic space is 0x81 0x40.
  const std::string host_line =
      "\n. \xbc\xaa\xd9\xba\xcf\xdd\xc4\xde    "
      "\x83\x56\x83\x46\x83\x8b\x82\xcc\x83\x52\x83\x7d\x83\x93\x83\x68\x82\xcc\x8e\xc0\x8d\x73\n";
  // A hex escape takes in every hex digit that follows it. The p may stand directly after \x40
  // because it is not one; a letter from a to f there would need the literal split in two.
  const std::string option_line =
      "\n\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40  \x81\x40p\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93";
  // Searched for rather than compared whole: this test is about the bytes of four chosen texts,
  // while their order and surroundings are checked by the tests that compare full output.
  EXPECT_NE(out.find(report_help), std::string::npos);
  EXPECT_NE(out.find(pause), std::string::npos);
  EXPECT_NE(out.find(host_line), std::string::npos);
  EXPECT_NE(out.find(option_line), std::string::npos);
}

TEST(PromptDispatch, EachTypedLineRunsTheFirstMatchingCommandOrNothing) {
  // The name is padded on the left to twelve characters, the length of a full 8.3 name, so
  // README.TXT gets two spaces inside the quotes.
  const std::string heading =
      "\n+------------------------------------------------------------+\n"
      "|                       \"  README.TXT\"                       |\n"
      "+------------------------------------------------------------+\n";
  // After a key is pressed, the carriage return and ESC [ K wipe the pause text from the
  // terminal's line. The captured output still holds both the text and the wipe.
  const std::string shown = heading + "hello\r\n" + kPauseText + "\r\033[K";
  const std::string P = kPromptA;
  struct Case {
    const char* name;
    std::string script;
    // What follows the geometry report: one prompt for each line read, plus one where the input
    // runs out. Six unknown lines thus give seven prompts, while "close" or "end" stops at the
    // prompt it was typed on.
    std::string after_report;
    // The commands handed to the host, in order. The dot needs a space after it, then further
    // blanks are skipped and the rest is kept with its trailing spaces. A dot with only blanks
    // behind it still sends one empty command, which differs from sending none.
    std::vector<std::string> commands;
    RunOutcome outcome;
  };
  // The rows fix how lines match. "dir" matches as a prefix, so "directory" lists too, but a
  // leading space defeats it. "close", "end", "help" and "open" must be the whole line, and "cd",
  // "cat", "type" and "copy" need their space. The "help" after a closing command shows that
  // nothing more is read. The NUL row passes its length, 6, because a plain literal would be cut
  // at the NUL.
  const std::vector<Case> cases = {
      {"close", "close\nhelp\n", P, {}, RunOutcome::closed},
      {"CLOSE folds", "CLOSE\nhelp\n", P, {}, RunOutcome::closed},
      {"close with a trailing space is ignored", "close \n", P + P, {}, RunOutcome::ended},
      {"end", "end\nhelp\n", P, {}, RunOutcome::ended},
      {"END folds", "END\nhelp\n", P, {}, RunOutcome::ended},
      {"end with a trailing space is ignored", "end \nhelp\n", P + P + kHelpText + "\n" + P, {}, RunOutcome::ended},
      {"empty line", "\n", P + P, {}, RunOutcome::ended},
      {"unknown words",
       "help me\nclosed\nends\nopen X.IMG\n dir\nhelpx\n",
       P + P + P + P + P + P + P,
       {},
       RunOutcome::ended},
      {"command words without their space", "cd\ncat\ntype\ncopy\n", P + P + P + P + P, {}, RunOutcome::ended},
      {"dir", "dir\n", P + kReadmeListing + P, {}, RunOutcome::ended},
      {"directory", "directory\n", P + kReadmeListing + P, {}, RunOutcome::ended},
      {"DIR /P", "DIR /P\n", P + kReadmeListing + P, {}, RunOutcome::ended},
      {"cat", "cat readme.txt\nx", P + shown + P, {}, RunOutcome::ended},
      {"type", "type README.TXT\nx", P + shown + P, {}, RunOutcome::ended},
      {".dir is ignored", ".dir\n", P + P, {}, RunOutcome::ended},
      {"a tab right after the dot is ignored", ".\tdir\n", P + P, {}, RunOutcome::ended},
      {". echo hi", ". echo hi\n", P + P, {"echo hi"}, RunOutcome::ended},
      {"spaces and tabs are skipped", ". \t  dir\n", P + P, {"dir"}, RunOutcome::ended},
      {"the rest goes as typed", ".   ls  -l  \n", P + P, {"ls  -l  "}, RunOutcome::ended},
      {"dot and space alone", ". \n", P + P, {""}, RunOutcome::ended},
      {"dot and blanks alone", ". \t \n", P + P, {""}, RunOutcome::ended},
      {"host text is not converted", ". echo 日本語\n", P + P, {"echo 日本語"}, RunOutcome::ended},
      {"two host commands", ". a\n. b\nend\n. c\n", P + P + P, {"a", "b"}, RunOutcome::ended},
      {"a very long line", std::string(100000, 'x') + "\n", P + P, {}, RunOutcome::ended},
      {"a line with NUL and 0xFF bytes", std::string("d\0ir\xff\n", 6), P + P, {}, RunOutcome::ended},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellRig rig;
    rig.in.person_at_keys = true;  // pauses wait for a key
    rig.host.images["A.IMG"] = disk_with_readme();
    const Transcript r = run_script(rig, "A.IMG", c.script);
    EXPECT_EQ(r.out, kReport2hd + c.after_report);
    EXPECT_EQ(rig.host.commands, c.commands);
    EXPECT_EQ(r.outcome, c.outcome);
  }
}

TEST(PromptDispatch, CloseAndEndLeaveTheRestOfTheInputForTheNextImage) {
  ShellRig rig;
  rig.in.person_at_keys = true;  // pauses wait for a key
  rig.host.images["A.IMG"] = disk_with_readme();
  rig.host.images["B.IMG"] = disk_with_notes();
  // The first run takes just the CLOSE line. The second adds no script and lives on what is left:
  // "dir" lists B.IMG, "end" stops it, and "help" is not reached, so no help text appears in its
  // output.
  const Transcript first = run_script(rig, "A.IMG", "CLOSE\ndir\nend\nhelp\n");
  EXPECT_EQ(first.outcome, RunOutcome::closed);
  EXPECT_EQ(first.out, kReport2hd + kPromptA);
  EXPECT_FALSE(rig.session.file_system);
  const Transcript second = run_script(rig, "B.IMG", "");
  EXPECT_EQ(second.outcome, RunOutcome::ended);
  EXPECT_EQ(second.out, kReport2hd + kPromptB + kNotesListing + kPromptB);
  EXPECT_FALSE(rig.session.file_system);
}

TEST(PromptDispatch, EndOfInputActsAsEndAndClosesTheImage) {
  ShellRig rig;
  rig.in.person_at_keys = true;  // pauses wait for a key
  rig.host.images["A.IMG"] = disk_with_readme();
  const Transcript r = run_script(rig, "A.IMG", "dir");  // no line end before the input ends
  EXPECT_EQ(r.outcome, RunOutcome::ended);
  // The unfinished "dir" is carried out like a complete line. The end of the input is noticed at
  // the following prompt, hence the second prompt in the text.
  EXPECT_EQ(r.out, kReport2hd + kPromptA + kReadmeListing + kPromptA);
  EXPECT_FALSE(rig.session.file_system);
}

TEST(PromptWithoutImage, ImageCommandsSayPleaseOpenFileAndNothingElse) {
  ShellRig rig;
  rig.in.person_at_keys = true;  // pauses wait for a key
  const std::string P = kNoFilePrompt;
  // The rig has no image named A.IMG, so opening fails and the loop goes on without one. "cd ",
  // "cat " and "type " with nothing after the space still count as image commands and get the
  // message; the bare words added further down do not.
  const std::vector<std::string> image_commands = {"dir",   "dir /p", "directory", "cd ",   "cd bin", "cd ..",
                                                   "cat x", "cat ",   "type *.*",  "type ", "copy x", "copy * out"};
  std::string script;
  std::string expected = "can't open A.IMG\n" + P;
  for (const auto& line : image_commands) {
    script += line + "\n";
    expected += kNoImage + P;
  }
  // Lines that match no command stay silent, and help needs no image.
  script += "cd\ncat\nhelp\n";
  // The two lone prompts belong to "cd" and "cat". "close" then ends the run with `closed` though
  // no image is open, and the "help" behind it adds nothing.
  expected += P + P + kHelpText + "\n" + P;
  const Transcript r = run_script(rig, "A.IMG", script + "close\nhelp\n");
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.outcome, RunOutcome::closed);
}

TEST(PromptWithoutImage, EndWorksWithNothingToClose) {
  ShellRig rig;
  rig.in.person_at_keys = true;  // pauses wait for a key
  const Transcript r = run_script(rig, "A.IMG", "end\nhelp\n");
  EXPECT_EQ(r.out, "can't open A.IMG\n" + kNoFilePrompt);
  EXPECT_EQ(r.outcome, RunOutcome::ended);
}

TEST_P(PromptCodeset, OpenThatFailsLeavesNoFileAndTheNextOpenSucceeds) {
  ShellRig rig(sjis_terminal());
  rig.in.person_at_keys = true;  // pauses wait for a key
  rig.host.images["A.IMG"] = disk_with_readme();
  rig.host.images["B.IMG"] = disk_with_notes();
  // The line after "open" is the answer to "File name:", not a command. A name that can't be
  // opened costs the image that was open: the prompt turns to "no file>" and "dir" is refused
  // until B.IMG opens.
  const Transcript r = run_script(rig, "A.IMG", "open\nNOPE.IMG\ndir\nopen\nB.IMG\ndir\nend\n");
  const std::string hint = t(kOpenHint) + "\n";
  EXPECT_EQ(r.out, t(kReport2hd) + kPromptA +                                           //
                       hint + "File name:" + "can't open NOPE.IMG\n" + kNoFilePrompt +  //
                       kNoImage + kNoFilePrompt +                                       //
                       hint + "File name:" + t(kReport2hd) + kPromptB +                 //
                       t(kNotesListing) + kPromptB);
  EXPECT_EQ(r.outcome, RunOutcome::ended);
  EXPECT_TRUE(rig.host.commands.empty());
}

TEST_P(PromptCodeset, OpenChooserListsHostFilesAndAsksAgainWithoutRepeatingTheHint) {
  ShellRig rig(sjis_terminal());
  rig.in.person_at_keys = true;  // pauses wait for a key
  rig.host.images["A.IMG"] = disk_with_readme();
  rig.host.images["B.IMG"] = disk_with_notes();
  rig.host.listings["*"] = {"A.IMG", "B.IMG", "SUB/"};
  rig.host.listings["*.DCU"] = {"X.DCU"};
  // A "?" alone lists the pattern "*", and text after it is the pattern itself. Each listing is
  // followed by "File name:" again, without the hint, until an answer names an image.
  const Transcript r = run_script(rig, "A.IMG", "open\n?\n?*.DCU\nB.IMG\nend\n");
  EXPECT_EQ(r.out, t(kReport2hd) + kPromptA + t(kOpenHint) + "\n" +  //
                       "File name:" + "A.IMG  B.IMG  SUB/\n" +       //
                       "File name:" + "X.DCU\n" +                    //
                       "File name:" + t(kReport2hd) + kPromptB);
  EXPECT_EQ(rig.host.listed_patterns, (std::vector<std::string>{"*", "*.DCU"}));
  // The chooser lists natively: nothing reaches the command interpreter.
  EXPECT_TRUE(rig.host.commands.empty());
}

TEST(PromptOpen, ChooserPatternAndAnswerReachTheHostAsTyped) {
  ShellRig rig;  // UTF-8 terminal: host names stay UTF-8
  rig.host.images["A.IMG"] = disk_with_readme();
  rig.host.images["ディスク.IMG"] = disk_with_notes();
  rig.host.listings["ディ*"] = {"ディスク.IMG"};
  // The Japanese name has to survive three ways: as a pattern passed to the host, as the path to
  // open, and as the text of the prompt.
  const Transcript r = run_script(rig, "A.IMG", "open\n?ディ*\nディスク.IMG\ndir\n");
  EXPECT_EQ(rig.host.listed_patterns, (std::vector<std::string>{"ディ*"}));
  EXPECT_EQ(r.out, kReport2hd + kPromptA + kOpenHint + "\n" + "File name:" + "ディスク.IMG\n" +
                       "File name:" + kReport2hd + "ディスク.IMG\\>" + kNotesListing + "ディスク.IMG\\>");
}

// An empty answer gives up: the image that was open stays open, at the
// directory the prompt was in.
TEST(PromptOpen, AnEmptyAnswerKeepsTheImageThatWasOpen) {
  ShellRig rig;
  FatBuilder disk;
  const auto sub = disk.add_dir(0, "SUB");
  disk.add_file(sub, "IN.TXT", "in");
  rig.host.images["A.IMG"] = disk.image();
  // The empty line answers the chooser. The prompt returns as A.IMG\SUB\> with no new report, and
  // the "cd .." that follows moves up to the root, showing that both the image and its directory
  // still work.
  const Transcript r = run_script(rig, "A.IMG", "cd SUB\nopen\n\ncd ..\n");
  EXPECT_EQ(r.out,
            kReport2hd + kPromptA + "A.IMG\\SUB\\>" + kOpenHint + "\n" + "File name:" + "A.IMG\\SUB\\>" + kPromptA);
}

TEST(PromptOpen, TheNewImageStartsAtItsRoot) {
  ShellRig rig;
  rig.in.person_at_keys = true;  // pauses wait for a key
  FatBuilder a;
  const auto sub = a.add_dir(0, "SUB");
  a.add_file(sub, "INSUB.TXT", "x");
  rig.host.images["A.IMG"] = a.image();
  rig.host.images["B.IMG"] = disk_with_notes();
  // The working directory must not carry over, as SUB does not exist on B.IMG. The closing "cd .."
  // at the new root stays there and prints no message.
  const Transcript r = run_script(rig, "A.IMG", "cd sub\nopen\nB.IMG\ndir\ncd ..\n");
  EXPECT_EQ(r.out, kReport2hd + kPromptA + "A.IMG\\SUB\\>" + kOpenHint + "\n" + "File name:" + kReport2hd + kPromptB +
                       kNotesListing + kPromptB + kPromptB);
}

TEST(PromptOpen, TheEndOfInputAtTheChooserEndsTheRun) {
  ShellRig rig;
  rig.in.person_at_keys = true;  // pauses wait for a key
  rig.host.images["A.IMG"] = disk_with_readme();
  const Transcript r = run_script(rig, "A.IMG", "open\n");
  EXPECT_EQ(r.outcome, RunOutcome::ended);
  // The chooser takes the end of input as giving up, so the old prompt is printed once more. The
  // loop then meets the end of input there itself and closes the image.
  EXPECT_EQ(r.out, kReport2hd + kPromptA + kOpenHint + "\n" + "File name:" + kPromptA);
  EXPECT_FALSE(rig.session.file_system);
}

// HOME set to `value` (unset for nullptr) while it lives, then as it was.
class HomeIs {
 public:
  // nullptr and "" are different cases: the first removes HOME, the second leaves it set but
  // empty. The old value is copied before the change because the pointer from getenv may not
  // outlive a setenv.
  explicit HomeIs(const char* value) {
    if (const char* old = std::getenv("HOME")) saved_ = old;
    if (value != nullptr) {
      setenv("HOME", value, 1);
    } else {
      unsetenv("HOME");
    }
  }
  ~HomeIs() {
    // An empty optional means HOME was not set at first, so it is removed again rather than left
    // as an empty string. The environment belongs to the whole process, so leaving it changed
    // would reach the tests that run later.
    if (saved_) {
      setenv("HOME", saved_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  // A copy would put HOME back a second time, at a moment that has nothing to do with the
  // original's scope.
  HomeIs(const HomeIs&) = delete;
  HomeIs& operator=(const HomeIs&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST(PromptHome, ATildeCopyDestinationIsUnderHomeAndTheDashEDestinationIsNot) {
  struct Row {
    const char* home;
    bool extract;  // the text is the -e destination, not typed after copy
    std::string text;
    std::string copied;  // where README.TXT went
  };
  // A "~" is replaced when it is the whole first part of the path and HOME has a value. So
  // "~/out/~" changes its first tilde alone, and "~me", "~~", "./~" and "a/~" stay as typed. With
  // HOME unset or empty, "~/out" stays too, as does any -e destination.
  const Row rows[] = {
      {"/h/me", false, "~", "/h/me/README.TXT"},         {"/h/me", false, "~/", "/h/me/README.TXT"},
      {"/h/me", false, "~/out", "/h/me/out/README.TXT"}, {"/h/me", false, "~/out/~", "/h/me/out/~/README.TXT"},
      {"/h/me", false, "~me/out", "~me/out/README.TXT"}, {"/h/me", false, "a/~", "a/~/README.TXT"},
      {"/h/me", false, "~~", "~~/README.TXT"},           {"/h/me", false, "./~", "./~/README.TXT"},
      {nullptr, false, "~/out", "~/out/README.TXT"},     {"", false, "~", "~/README.TXT"},
      {"/h/me", true, "~/out", "~/out/README.TXT"},      {"/h/me", true, "~", "~/README.TXT"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.home ? row.home : "(unset)") + (row.extract ? " -e" : " copy ") + row.text);
    const HomeIs home(row.home);
    Options options;
    options.opt_extract = row.extract;
    options.extract_dest = row.text;
    ShellRig rig(false, options);
    rig.in.person_at_keys = true;  // pauses wait for a key
    rig.host.images["A.IMG"] = disk_with_readme();
    // For -e the script is empty, because the run copies the files by itself from the options;
    // otherwise the copy is typed at the prompt.
    run_script(rig, "A.IMG", row.extract ? "" : "copy *.TXT " + row.text + "\nend\n");
    std::vector<std::string> paths;
    // Collecting every path written, instead of looking up the expected one, also catches a file
    // that landed in a second place. The files go to the rig's tree in memory, not to the real
    // disk.
    for (const auto& [path, file] : rig.host.tree.files) paths.push_back(path);
    EXPECT_EQ(paths, std::vector<std::string>{row.copied});
  }
}

TEST(PromptHome, ATildeOpenAnswerIsUnderHomeAndAChooserPatternIsNot) {
  struct Row {
    const char* home;
    std::string answer;
    std::string after;  // what follows "File name:"
  };
  // The prompt shows the path after the tilde was replaced, and so does the message for "~" alone,
  // which names /h/me. Answers that are not expanded come back in the message exactly as typed.
  const std::string opened = kReport2hd + std::string("/h/me/B.IMG\\>");
  const Row rows[] = {
      {"/h/me", "~/B.IMG", opened},
      {"/h/me", "~", "can't open /h/me\n" + kNoFilePrompt},
      {"/h/me", "~me/B.IMG", "can't open ~me/B.IMG\n" + kNoFilePrompt},
      {"/h/me", "x/~/B.IMG", "can't open x/~/B.IMG\n" + kNoFilePrompt},
      {nullptr, "~/B.IMG", "can't open ~/B.IMG\n" + kNoFilePrompt},
      {"", "~/B.IMG", "can't open ~/B.IMG\n" + kNoFilePrompt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.home ? row.home : "(unset)") + " " + row.answer);
    const HomeIs home(row.home);
    ShellRig rig;
    rig.in.person_at_keys = true;  // pauses wait for a key
    rig.host.images["A.IMG"] = disk_with_readme();
    rig.host.images["/h/me/B.IMG"] = disk_with_notes();
    const Transcript r = run_script(rig, "A.IMG", "open\n?~/*\n" + row.answer + "\n");
    EXPECT_EQ(r.out, kReport2hd + kPromptA + kOpenHint + "\n" + "File name:" + "File name:" + row.after);
    EXPECT_EQ(rig.host.listed_patterns, std::vector<std::string>{"~/*"});
  }
}

}  // namespace
}  // namespace brv::testing
