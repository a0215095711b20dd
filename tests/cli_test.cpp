// The real binary: banner, usage, options, the image arguments and their
// expansion, exit statuses, and whole runs through a pipe in both codesets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/d88_builder.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

namespace fs = std::filesystem;

// What `dir` prints for readme_disk(): 7 is the length of "hello\r\n", and the date and time are
// the ones given there, so the two must change together.
constexpr const char* kReadmeListing =
    "README   TXT        7 95-03-03   12:34\n"
    "        1 個               7 バイトのファイルがあります\n\n";

// LC_ALL sets the codeset and LANGUAGE the language of the texts. The first entry serves as the
// trace label where a test loops over environments, so LC_ALL stays in front.
const std::vector<std::string> kUtf8 = {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8"};

// Whether `err` is the summary of an -e run that copied its files whole,
// however many.
bool is_whole_summary(const std::string& err) {
  const std::string head = "brv: ", tail = " files copied, 0 damaged, 0 not copied\n";
  // The size test does two jobs. It refuses an empty count, and it refuses "brv: files copied,
  // ...", where the head and the tail both match by sharing one space; the subtraction below would
  // then wrap around and take the rest of the string as the count.
  if (!err.starts_with(head) || !err.ends_with(tail) || err.size() <= head.size() + tail.size()) return false;
  const std::string count = err.substr(head.size(), err.size() - head.size() - tail.size());
  // Digits alone may remain: "brv: 12 files copied, ..." leaves "12", while a second line before
  // the summary would leave letters here and fail.
  return count.find_first_not_of("0123456789") == std::string::npos;
}
// No LANGUAGE here: the tests expect the Japanese texts from this locale by itself, as Shift-JIS
// bytes, and so pass their expected UTF-8 texts through sjis() when they compare the environment
// with this one.
const std::vector<std::string> kShiftJis = {"LC_ALL=ja_JP.SJIS"};

std::string heading(const std::string& path) { return "\nbrv : " + path + "\n\n"; }

std::vector<std::uint8_t> readme_disk(bool dcu = false) {
  FatBuilder disk;
  disk.add_file(0, "README.TXT", "hello\r\n", dos_date(1995, 3, 3), dos_time(12, 34, 0));
  return disk.image(dcu);
}

// A second disk that can be told from readme_disk() by its listing: 3 bytes, 01-12-24 and 23:59.
// The 58 seconds do not show in a listing.
std::vector<std::uint8_t> notes_disk() {
  FatBuilder disk;
  disk.add_file(0, "NOTES.DOC", "abc", dos_date(2001, 12, 24), dos_time(23, 59, 58));
  return disk.image();
}

// Checks the banner at the start of `out`: the bell, the first box as fixed
// text, and two framed boxes whose middle lines are ASCII filling them
// exactly. Returns what follows the banner's line end.
std::string after_banner(const std::string& out) {
  const std::string box2_edge = "              +---------------------------------+";
  const std::string box3_edge = "                               +------------------------------+";
  const std::vector<std::string> top = {
      "\a#=================================#", "H                                 H",
      "H         << Brevanto >>          H",   "H                        Ver1.1   H",
      "#=================================#",   box2_edge,
  };
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Twelve lines make the banner: the six of `top`, then the second box's middle and lower edge,
  // then the third box's edge, two middle lines and edge. `at` ends up just after the twelfth line
  // end, where the returned rest begins.
  while (lines.size() < 12) {
    const std::size_t end = out.find('\n', at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the banner is cut short:\n" << out;
      // The empty rest makes a caller's comparison with real output fail as well, and the fixed
      // indexes into `lines` below are not reached with too few lines.
      return "";
    }
    lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(lines[i], top[i]) << "banner line " << i + 1;
  const auto expect_middle = [](const std::string& line, std::size_t indent, std::size_t width) {
    // An ASSERT returns from this lambda alone, which is why the lambda returns nothing and why a
    // bad line does not stop the checks of the others. It also guards the indexing below. For the
    // second box the length is 14 + 33 + 2 = 49, the 2 being the frame's bars.
    ASSERT_EQ(line.size(), indent + width + 2) << line;
    EXPECT_EQ(line.substr(0, indent), std::string(indent, ' ')) << line;
    EXPECT_EQ(line[indent], '|') << line;
    EXPECT_EQ(line.back(), '|') << line;
    const std::string text = line.substr(indent + 1, width);
    // Bytes of 0x80 and above fail on either kind of char: as negative numbers they are below
    // 0x20, as positive ones above 0x7E.
    for (char c : text) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "not plain ASCII: " << line;
    EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << "the box holds no text";
  };
  expect_middle(lines[6], 14, 33);
  EXPECT_EQ(lines[7], box2_edge);
  EXPECT_EQ(lines[8], box3_edge);
  expect_middle(lines[9], 31, 30);
  expect_middle(lines[10], 31, 30);
  EXPECT_EQ(lines[11], box3_edge);
  return out.substr(at);
}

// A fresh folder with the named images in it.
std::string folder_with(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files) {
  // The tests run the binary with this folder as its working directory, so images are given by
  // bare names and headings and prompts show those same bare names, whatever the temporary path
  // is.
  const std::string dir = make_temp_dir();
  for (const auto& [name, bytes] : files) write_file(dir + "/" + name, bytes);
  return dir;
}

// The paths of the headings, in the order they came.
std::vector<std::string> headings_in(const std::string& out) {
  std::vector<std::string> paths;
  // The space before the colon keeps this mark apart from notes such as "brv: NOPE.IMG: ...", so a
  // note is not counted as a heading.
  const std::string mark = "\nbrv : ";
  for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
    const std::size_t start = at + mark.size();
    // The path runs to the end of its line: "\nbrv : A.IMG\n" gives "A.IMG". If the output stops
    // inside a heading, find() gives npos and substr() takes whatever is left.
    paths.push_back(out.substr(start, out.find('\n', start) - start));
  }
  return paths;
}

// What one standard descriptor of the binary is.
enum class Stream { piped, closed, dev_full, broken_pipe };

// Tables of cases name the leading members alone, as in {Stream::piped, Stream::dev_full}; the
// rest keep their defaults, so standard error is then piped and SIGPIPE is not blocked.
struct Streams {
  Stream in = Stream::piped, out = Stream::piped, err = Stream::piped;
  bool sigpipe_blocked = false;  // a write to a broken pipe then only fails with EPIPE
};

// Runs the binary with its descriptors 0, 1 and 2 set up as `streams` says,
// and SIGPIPE at its default as a shell leaves it (or blocked): piped input
// comes from `input`, piped output is collected.
ProcessResult run_brv_on(const std::vector<std::string>& args, Streams streams, const std::string& input,
                         const std::string& cwd, const std::vector<std::string>& env = kUtf8) {
  // "Piped" streams are really files in a folder of their own. The parent reads them after the
  // child has ended, and a real pipe could fill up before that and block both for good. The folder
  // is apart from `cwd`, so the files do not show up when a test lists what a run wrote.
  const std::string capture = make_temp_dir();
  write_text(capture + "/in", input);
  // Gives the descriptor to put in place, or -1 for a stream that the child is to close.
  const auto source = [&](Stream s, const std::string& name) {
    int fd = -1;
    if (s == Stream::piped)
      fd = name == "in" ? open((capture + "/in").c_str(), O_RDONLY | O_CLOEXEC)
                        : open((capture + "/" + name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // On Linux every write to this device fails with ENOSPC, which stands in for a full disk.
    if (s == Stream::dev_full) fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (s == Stream::broken_pipe) {
      int p[2];
      if (pipe2(p, O_CLOEXEC) != 0) return -1;
      // With its reader closed before the fork, the pipe is broken from the binary's first write
      // on, so the outcome does not hang on timing.
      close(p[0]);
      fd = p[1];
    }
    if (fd < 0) return fd;
    // Above 2, whatever this process has open there.
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return high;
  };
  const int fds[3] = {source(streams.in, "in"), source(streams.out, "out"), source(streams.err, "err")};
  // Argument and environment arrays are put together before fork(), which leaves the child little
  // to do but system calls until execve().
  BrvCommand command(args, env);
  const pid_t pid = fork();
  if (pid == 0) {
    // The sources are numbered 10 or higher, so filling 0, 1 and 2 in turn cannot overwrite one
    // that is still needed. dup2() leaves close-on-exec off on its copy: the three targets survive
    // execve(), the high numbers do not.
    for (int target = 0; target < 3; ++target) {
      if (fds[target] >= 0) {
        dup2(fds[target], target);
      } else {
        close(target);
      }
    }
    // An ignored signal stays ignored across execve(), so a test runner that ignores SIGPIPE would
    // otherwise turn the expected death by signal into a plain failed write.
    signal(SIGPIPE, SIG_DFL);
    if (streams.sigpipe_blocked) {
      sigset_t pipe_only;
      sigemptyset(&pipe_only);
      sigaddset(&pipe_only, SIGPIPE);
      // The signal mask is kept across execve() too, so the binary starts with SIGPIPE held back.
      sigprocmask(SIG_BLOCK, &pipe_only, nullptr);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(BRV_BINARY, command.argv(), command.envp());
    // _exit() skips the exit handlers and stdio buffers copied from the test process, which would
    // otherwise run or be written twice. As in a shell, 127 tells that the program could not be
    // started; 126 above tells of a failed chdir().
    _exit(127);
  }
  for (const int fd : fds)
    if (fd >= 0) close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  ProcessResult r;
  // Follows the shell's rule for a death by signal: SIGPIPE is 13 on Linux, so such a run gives
  // 128 + 13 = 141, which cannot be mistaken for the statuses 0, 1 and 2 expected elsewhere.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (streams.out == Stream::piped) r.out = read_all(capture + "/out");
  if (streams.err == Stream::piped) r.err = read_all(capture + "/err");
  std::error_code ec;
  fs::remove_all(capture, ec);
  return r;
}

// Every regular file under `root`, by its path below it, with its bytes.
std::map<std::string, std::string> files_under(const std::string& root) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  // Directories themselves leave no entry, so a test may make an empty `out` and still expect the
  // image alone. With the error code, a root that cannot be read gives an empty map and no
  // exception.
  for (const auto& e : fs::recursive_directory_iterator(root, ec))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = read_all(e.path().string());
  return files;
}

TEST(CliBanner, ComesFirstInEitherCodesetAndEndsWithALineEnd) {
  for (const auto& env : {kUtf8, kShiftJis}) {
    SCOPED_TRACE(env[0]);
    const ProcessResult r = run_brv({}, "", env);
    EXPECT_TRUE(r.out.starts_with("\a#===")) << r.out;
    // after_banner() has already taken the line end of the last box line, so the one found here is
    // the blank line that opens the usage text.
    EXPECT_TRUE(after_banner(r.out).starts_with("\n")) << r.out;
  }
}

TEST(CliUsage, IsShownWithoutAnImageOrWithDashHAndNothingIsOpened) {
  const std::string dir = folder_with({{"A.IMG", readme_disk()}});
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Status 2 means that no image was named, whatever other options stand there; -h and -H make it
  // 0, and they win over an image on either side of them.
  const std::vector<Case> cases = {
      {{}, 2},
      {{"-h"}, 0},
      {{"-H"}, 0},
      {{"-e"}, 2},
      {{"-x"}, 2},
      {{"-e", "-2", "-d"}, 2},
      {{"-n"}, 2},
      {{"-h", "A.IMG"}, 0},
      {{"-H", "A.IMG"}, 0},
      {{"A.IMG", "-h"}, 0},
  };
  for (const auto& env : {kUtf8, kShiftJis}) {
    for (const auto& c : cases) {
      std::string name = env[0];
      for (const auto& a : c.args) name += " " + a;
      SCOPED_TRACE(name);
      // No input: the usage text ends the run before any is read.
      const ProcessResult r = run_brv(c.args, "", env, dir);
      EXPECT_EQ(r.status, c.status);
      const std::string usage = env == kShiftJis ? sjis(kUsage) : std::string(kUsage);
      // Comparing everything after the banner also proves that A.IMG was not opened, since its
      // heading would show up here.
      EXPECT_EQ(after_banner(r.out), usage + "\n");
      EXPECT_EQ(r.err, "");
    }
  }
}

// open() hands out the lowest free number. With 0 or 1 closed, the image file could land there,
// and the prompt would then read the image's bytes as commands, or the program's output would be
// written into a file it had opened.
TEST(CliStreams, ClosedStandardDescriptorsAreNeitherReadNorWrittenAsFiles) {
  struct Case {
    const char* name;
    Streams streams;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"stdin closed at the prompt", {Stream::closed, Stream::piped, Stream::piped}, {"A.IMG"}},
      {"stdin and stdout closed, -e", {Stream::closed, Stream::closed, Stream::piped}, {"-eout", "A.IMG"}},
      {"stdout closed, -e", {Stream::piped, Stream::closed, Stream::piped}, {"-eout", "A.IMG"}},
      {"all three closed, -e", {Stream::closed, Stream::closed, Stream::closed}, {"-eout", "A.IMG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, as the -e runs leave an `out` that would otherwise show in the
    // next case's list of files.
    const std::string dir = folder_with({{"A.IMG", readme_disk()}});
    const ProcessResult r = run_brv_on(c.args, c.streams, "", dir);
    // A standard output closed from the start is not a failed write: the status stays 0, unlike
    // with the full device in the next test.
    EXPECT_EQ(r.status, 0);
    if (c.streams.out == Stream::piped) {
      // The prompt meets the end of input at once, not the image's bytes.
      EXPECT_EQ(after_banner(r.out), heading("A.IMG") + kReport2hd + "A.IMG\\>");
    }
    const bool extracts = c.args[0] == "-eout";
    if (c.streams.err == Stream::piped) {
      // With -e the summary alone; how many files it counts is the extractor's matter.
      EXPECT_TRUE(extracts ? is_whole_summary(r.err) : r.err.empty()) << r.err;
    }
    EXPECT_EQ(files_under(dir), extracts ? (std::map<std::string, std::string>{{"A.IMG", read_all(dir + "/A.IMG")},
                                                                               {"out/README.TXT", "hello\r\n"}})
                                         : (std::map<std::string, std::string>{{"A.IMG", read_all(dir + "/A.IMG")}}));
  }
}

TEST(CliStreams, AFailedWriteOfStandardOutputIsReportedOnceAndMakesTheStatusOne) {
  const std::string full = "brv: can't write standard output: No space left on device\n";
  struct Case {
    const char* name;
    Streams streams;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string err;
  };
  // The failed write turns the 0 of `end`, of the end of input and of -h into 1, but leaves the 2
  // of a missing argument as it is. A missing image is noted before the write error. Death by
  // SIGPIPE leaves no note at all, and with the signal blocked the same pipe gives an ordinary
  // error.
  const std::vector<Case> cases = {
      {"full, then end", {Stream::piped, Stream::dev_full}, {"A.IMG"}, "dir\nend\n", 1, full},
      {"full, then the end of input", {Stream::piped, Stream::dev_full}, {"A.IMG"}, "", 1, full},
      {"full, the usage of -h", {Stream::piped, Stream::dev_full}, {"-h"}, "", 1, full},
      {"full, the usage for lack of an image", {Stream::piped, Stream::dev_full}, {}, "", 2, full},
      {"full, and a missing image",
       {Stream::piped, Stream::dev_full},
       {"NOPE.IMG", "A.IMG"},
       "close\n",
       1,
       "brv: NOPE.IMG: no such image file\n" + full},
      {"a closed pipe ends the run by SIGPIPE",
       {Stream::piped, Stream::broken_pipe},
       {"A.IMG"},
       "dir\ndir\n",
       128 + SIGPIPE,
       ""},
      {"a closed pipe with SIGPIPE blocked is a failed write",
       {Stream::piped, Stream::broken_pipe, Stream::piped, true},
       {"A.IMG"},
       "dir\nend\n",
       1,
       "brv: can't write standard output: Broken pipe\n"},
  };
  // One folder does for every case, because none of them extracts and the image is merely read.
  const std::string dir = folder_with({{"A.IMG", readme_disk()}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = run_brv_on(c.args, c.streams, c.input, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(CliExtract, ExitStatusAndTheSummaryOnStandardError) {
  // An empty FAT disk, spoilt below in its sector size field at bytes 11 and 12, low byte first:
  // 100 + 0 * 256 = 100.
  std::vector<std::uint8_t> bad = FatBuilder().image();
  bad[11] = 100;  // 100-byte sectors: the image does not open
  bad[12] = 0;
  const std::string dir =
      folder_with({{"EMPTY.IMG", FatBuilder().image()}, {"BAD.IMG", bad}, {"A.IMG", readme_disk()}});
  // The summary comes with every -e run in the table, even when no image could be opened, so a
  // script can rely on finding it.
  const std::string none = "brv: 0 files copied, 0 damaged, 0 not copied\n";
  const std::string missing = "brv: NOPE.IMG: no such image file\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Streams streams;
    int status;
    std::string err;
  };
  // Standard error has a fixed order: missing images, then the summary, then a failure of standard
  // output. The closed pipe shows the same, as the summary is already out when SIGPIPE ends the
  // run. The last two cases show that a bad image counts as a failure with -e but not at the
  // prompt, while a missing one counts in both.
  const std::vector<Case> cases = {
      {"an empty image copies whole", {"-eout", "EMPTY.IMG"}, {}, 0, none},
      {"an image that does not open", {"-eout", "BAD.IMG"}, {}, 1, none},
      {"then one that does", {"-eout", "BAD.IMG", "EMPTY.IMG"}, {}, 1, none},
      {"a missing image", {"-eout", "NOPE.IMG", "EMPTY.IMG"}, {}, 1, missing + none},
      {"only a missing image", {"-eout", "NOPE.IMG"}, {}, 1, missing + none},
      {"standard output full",
       {"-eout", "EMPTY.IMG"},
       {Stream::piped, Stream::dev_full},
       1,
       none + "brv: can't write standard output: No space left on device\n"},
      {"standard output a closed pipe",
       {"-eout", "EMPTY.IMG"},
       {Stream::piped, Stream::broken_pipe},
       128 + SIGPIPE,
       none},
      {"without -e an image that does not open is 0", {"BAD.IMG"}, {}, 0, ""},
      {"without -e a missing image is 1", {"NOPE.IMG", "A.IMG"}, {}, 1, missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // -e reads no input; at the prompt, "close" ends the last image.
    const ProcessResult r = run_brv_on(c.args, c.streams, "close\n", dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(CliRun, OneImageFromBannerToTheEndOfInput) {
  const std::string dir = folder_with({{"A.IMG", readme_disk()}});
  for (const auto& env : {kUtf8, kShiftJis}) {
    SCOPED_TRACE(env[0]);
    const bool sj = env == kShiftJis;
    const auto t = [sj](std::string_view utf8) { return sj ? sjis(utf8) : std::string(utf8); };
    const ProcessResult r = run_brv({"A.IMG"}, "help\ndir\n", env, dir);
    EXPECT_EQ(r.status, 0);
    // Piped input is not echoed, so each answer follows directly on its prompt. The last prompt
    // meets the end of input, and run_prompt() adds a line end there for a terminal alone, so the
    // output stops right after the '>'.
    EXPECT_EQ(after_banner(r.out), heading("A.IMG") + t(kReport2hd) + "A.IMG\\>" + t(kHelpText) + "\n" + "A.IMG\\>" +
                                       t(kReadmeListing) + "A.IMG\\>");
    EXPECT_EQ(r.err, "");
  }
}

// A disk of twenty empty files, so that `dir /p` pauses once, at the end
// of its listing, which goes into `listing`.
std::vector<std::uint8_t> twenty_files(std::string& listing) {
  FatBuilder disk;
  for (int i = 1; i <= 20; ++i) {
    char name[16], line[64];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    std::snprintf(line, sizeof line, "F%02d      TXT        0 80-00-00   00:00\n", i);
    // The zero date and time decode to year 1980 + 0, month 0 and day 0, which is why the expected
    // line shows 80-00-00 and 00:00.
    disk.add_raw_entry(0, make_entry(name, 0x20, 0, 0, 0, 0));
    // Appends, so the caller has to pass an empty string to get just the twenty lines.
    listing += line;
  }
  return disk.image();
}

// Nobody waits at a pipe: a pause writes nothing and reads nothing, so the
// next line of the script is the next command.
TEST(CliRun, FromAPipePausesAreSkippedWhole) {
  std::string listing;
  const std::string dir = folder_with({{"A.IMG", twenty_files(listing)}});
  const std::string trailer = "       20 個               0 バイトのファイルがあります\n\n";
  // The second `dir` is the probe: a pause that took a key from the pipe would swallow its first
  // letter, and the second listing would be missing.
  const ProcessResult r = run_brv({"A.IMG"}, "dir /p\ndir\n", kUtf8, dir);
  EXPECT_EQ(after_banner(r.out), heading("A.IMG") + kReport2hd + "A.IMG\\>" + listing + trailer + "A.IMG\\>" + listing +
                                     trailer + "A.IMG\\>");
  // Nor may a skipped pause leave a terminal control sequence in the output; 033 is the escape
  // character that starts one.
  EXPECT_EQ(r.out.find('\033'), std::string::npos);
}

TEST(CliRun, CrLfLineEndsAreTakenAsLineEnds) {
  const std::string dir = folder_with({{"A.IMG", readme_disk()}, {"B.IMG", notes_disk()}});
  // Each of the three commands has to be recognized without its '\r': `dir` lists, `close` moves
  // on to B.IMG, and `end` stops there. The exact comparison below would also catch a stray '\r'
  // in the output.
  const ProcessResult r = run_brv({"A.IMG", "B.IMG"}, "dir\r\nclose\r\nend\r\n", kUtf8, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), heading("A.IMG") + kReport2hd + "A.IMG\\>" + kReadmeListing + "A.IMG\\>" +
                                     heading("B.IMG") + kReport2hd + "B.IMG\\>");
}

TEST(CliArguments, ExitStatusesAndWhichImagesAreHandled) {
  const std::string dir = folder_with({{"A.IMG", readme_disk()}, {"B.IMG", notes_disk()}});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> handled;
    int status;
    std::vector<std::string> missing;  // arguments the note on standard error names
  };
  // A missing argument makes the status 1 when the run gets through its images by `close`, but
  // `end` and the end of input give 0 regardless. Those two also stop the run, so B.IMG gets no
  // heading after them; after `close` it does.
  const std::vector<Case> cases = {
      {"end", {"A.IMG"}, "end\n", {"A.IMG"}, 0, {}},
      {"end of input", {"A.IMG"}, "", {"A.IMG"}, 0, {}},
      {"close after the last image", {"A.IMG"}, "close\n", {"A.IMG"}, 0, {}},
      {"close moves to the next image", {"A.IMG", "B.IMG"}, "close\n", {"A.IMG", "B.IMG"}, 0, {}},
      {"end stops the run", {"A.IMG", "B.IMG"}, "end\nclose\n", {"A.IMG"}, 0, {}},
      {"arguments in the order given", {"B.IMG", "A.IMG"}, "close\nclose\n", {"B.IMG", "A.IMG"}, 0, {}},
      {"a missing image, then a good one", {"NOPE.IMG", "A.IMG"}, "close\n", {"A.IMG"}, 1, {"NOPE.IMG"}},
      {"a good image, then a missing one", {"A.IMG", "NOPE.IMG"}, "close\n", {"A.IMG"}, 1, {"NOPE.IMG"}},
      {"end is 0 even after a missing image", {"NOPE.IMG", "A.IMG"}, "end\n", {"A.IMG"}, 0, {"NOPE.IMG"}},
      {"so is the end of input", {"NOPE.IMG", "A.IMG"}, "", {"A.IMG"}, 0, {"NOPE.IMG"}},
      {"the end of input stops the run", {"A.IMG", "B.IMG"}, "dir\n", {"A.IMG"}, 0, {}},
      {"only a missing image", {"NOPE.IMG"}, "", {}, 1, {"NOPE.IMG"}},
      {"a pattern that matches nothing", {"*.XYZ", "B.IMG"}, "close\n", {"B.IMG"}, 1, {"*.XYZ"}},
      {"an unknown option is ignored", {"-x", "A.IMG"}, "close\n", {"A.IMG"}, 0, {}},
      {"-hx is no -h", {"-hx", "A.IMG"}, "close\n", {"A.IMG"}, 0, {}},
      {"options after the image", {"A.IMG", "-x"}, "close\n", {"A.IMG"}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = run_brv(c.args, c.input, kUtf8, dir);
    EXPECT_EQ(r.status, c.status);
    const std::string rest = after_banner(r.out);
    EXPECT_EQ(headings_in(rest), c.handled);
    for (const auto& m : c.missing) {
      EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
      // The note belongs on standard error alone, so that output sent to a file holds just what
      // the images gave.
      EXPECT_EQ(rest.find(m), std::string::npos) << "nothing on standard output for " << m;
    }
    // One line on standard error for each argument that named no image.
    EXPECT_EQ(static_cast<std::size_t>(std::count(r.err.begin(), r.err.end(), '\n')), c.missing.size()) << r.err;
    // With no image left to handle there is no prompt either: the banner is the whole output.
    if (c.handled.empty()) {
      EXPECT_EQ(rest, "");
    }
  }
}

TEST(CliArguments, WithDashEADirectoryArgumentStopsTheRunBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // The advice repeats the argument as typed, so "out/" turns into "-eout/". A directory stops the
  // run even when -e already has its destination attached. With -h the usage wins, and without -e
  // the directory is just an argument that is no image: it is noted, and A.IMG is still opened.
  const std::vector<Case> cases = {
      {{"-e", "out", "A.IMG"}, 2, "brv: out is a directory; give the destination of -e as -eout\n"},
      {{"A.IMG", "-E", "out/"}, 2, "brv: out/ is a directory; give the destination of -e as -eout/\n"},
      {{"-e", "./out", "NOPE.IMG"}, 2, "brv: ./out is a directory; give the destination of -e as -e./out\n"},
      {{"-eout", "A.IMG", "out"}, 2, "brv: out is a directory; give the destination of -e as -eout\n"},
      {{"-h", "-e", "out", "A.IMG"}, 0, ""},
      {{"out", "A.IMG"}, 1, "brv: out: not a regular file\n"},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const auto& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    const std::string dir = folder_with({{"A.IMG", readme_disk()}});
    // The directory has to exist beforehand, since it is what makes the word after -e an error;
    // being empty, it does not show in files_under().
    ASSERT_EQ(mkdir((dir + "/out").c_str(), 0755), 0);
    const ProcessResult r = run_brv(c.args, "close\n", kUtf8, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    // Status 2 marks the runs stopped before any image, which therefore print the banner and
    // nothing more, not even a heading.
    if (c.status == 2) {
      EXPECT_EQ(after_banner(r.out), "");
    }
    EXPECT_EQ(files_under(dir), (std::map<std::string, std::string>{{"A.IMG", read_all(dir + "/A.IMG")}}));
  }
}

TEST(CliArguments, AQuotedPatternIsExpandedSortedAndOnlyRegularFilesAreHandled) {
  const std::string dir = make_temp_dir();
  ASSERT_EQ(mkdir((dir + "/imgs").c_str(), 0755), 0);
  // Written out of order to show the sorting. The hidden .H.IMG and notes.txt are there to be left
  // out by *.IMG, as is the directory D.IMG made below, whose name does match.
  for (const std::string name : {"C.IMG", "A.IMG", "B.IMG", ".H.IMG", "notes.txt"})
    write_file(dir + "/imgs/" + name, readme_disk());
  ASSERT_EQ(mkdir((dir + "/imgs/D.IMG").c_str(), 0755), 0);
  // More lines than any case needs: an image handled by mistake then shows as one heading too
  // many, where the end of input would have stopped the run and hidden it.
  const std::string closes = "close\nclose\nclose\nclose\nclose\n";
  {
    const ProcessResult r = run_brv({"imgs/*.IMG"}, closes, kUtf8, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(headings_in(after_banner(r.out)), (std::vector<std::string>{"imgs/A.IMG", "imgs/B.IMG", "imgs/C.IMG"}));
    EXPECT_EQ(r.err, "");
  }
  {
    // Sorting works within one pattern: [CB] gives B before C, but A.IMG, named in a later
    // argument, still comes after both.
    const ProcessResult r = run_brv({"imgs/[CB].IMG", "imgs/A.IMG"}, closes, kUtf8, dir);
    EXPECT_EQ(headings_in(after_banner(r.out)), (std::vector<std::string>{"imgs/B.IMG", "imgs/C.IMG", "imgs/A.IMG"}));
  }
  {
    const ProcessResult r = run_brv({"imgs/?.IMG"}, closes, kUtf8, dir);
    EXPECT_EQ(headings_in(after_banner(r.out)), (std::vector<std::string>{"imgs/A.IMG", "imgs/B.IMG", "imgs/C.IMG"}));
  }
  {
    SCOPED_TRACE("a directory named on its own");
    // Named outright, a directory gets a note and the status 1; when a pattern matches it along
    // with images, as in the first case, it is dropped without a word.
    const ProcessResult r = run_brv({"imgs/D.IMG", "imgs/A.IMG"}, closes, kUtf8, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(headings_in(after_banner(r.out)), (std::vector<std::string>{"imgs/A.IMG"}));
    EXPECT_EQ(r.err, "brv: imgs/D.IMG: not a regular file\n");
  }
  {
    SCOPED_TRACE("a pattern that matches only a directory");
    const ProcessResult r = run_brv({"imgs/D*"}, "", kUtf8, dir);  // nothing reads any input
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(after_banner(r.out), "");
    EXPECT_EQ(r.err, "brv: imgs/D*: no such image file\n");
  }
}

TEST(CliArguments, AnArgumentThatIsNoRegularFileIsSaidToBeOneAndAMissingOneMissing) {
  const std::string dir = folder_with({{"A.IMG", readme_disk()}});
  // Opening a FIFO that has no writer blocks, so a binary that opened its argument before looking
  // at its type would hang here.
  ASSERT_EQ(mkfifo((dir + "/PIPE.IMG").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir + "/DIR.IMG").c_str(), 0755), 0);
  ASSERT_EQ(symlink("DIR.IMG", (dir + "/LINK.IMG").c_str()), 0);
  // Links are judged by what they lead to: LINK.IMG counts as the directory it names, and this
  // one, whose target does not exist, as missing.
  ASSERT_EQ(symlink("GONE.IMG", (dir + "/DANGLING.IMG").c_str()), 0);
  struct Case {
    std::string argument;
    std::string err;
  };
  // DIR* does match DIR.IMG, but a pattern keeps regular files alone, so it ends up with nothing
  // and is reported as missing, not as "not a regular file".
  const std::vector<Case> cases = {
      {"PIPE.IMG", "brv: PIPE.IMG: not a regular file\n"},
      {"DIR.IMG", "brv: DIR.IMG: not a regular file\n"},
      {"DIR.IMG/", "brv: DIR.IMG/: not a regular file\n"},
      {"LINK.IMG", "brv: LINK.IMG: not a regular file\n"},
      {"/dev/null", "brv: /dev/null: not a regular file\n"},
      {"NOPE.IMG", "brv: NOPE.IMG: no such image file\n"},
      {"NOPE/A.IMG", "brv: NOPE/A.IMG: no such image file\n"},
      {"DANGLING.IMG", "brv: DANGLING.IMG: no such image file\n"},
      {"*.XYZ", "brv: *.XYZ: no such image file\n"},
      {"DIR*", "brv: DIR*: no such image file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    {
      // Alone: nothing is opened and no input is read, not even from the FIFO.
      const ProcessResult r = run_brv({c.argument}, "", kUtf8, dir);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(after_banner(r.out), "");
    }
    {
      // A bad argument does not keep the next one from being opened, but the status remembers it
      // after `close`.
      const ProcessResult r = run_brv({c.argument, "A.IMG"}, "close\n", kUtf8, dir);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(headings_in(after_banner(r.out)), (std::vector<std::string>{"A.IMG"}));
    }
  }
}

// An image holding a file named like a later image argument, extracted
// into the folder that holds both: every image the run names is protected
// from the start, whichever name or pattern reaches it, so the later image
// is read whole, never replaced by the earlier one's file first.
TEST(CliArguments, ALaterImageIsNeverWrittenOverBeforeItIsRead) {
  FatBuilder holder;
  // The bytes are no disk on purpose: were this file ever copied over the real B.IMG, opening that
  // image later would print "not a FAT disk image", which is looked for below.
  holder.add_file(0, "B.IMG", "not a disk", dos_date(1990, 1, 1), dos_time(1, 1, 0));
  const std::vector<std::uint8_t> b = readme_disk();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
  };
  // In the last case B.IMG is not an argument: `open` protects it through open_new_image(), and it
  // has to stay protected after A.IMG has taken its place, which is when `copy * .` tries to write
  // a file of that name.
  const std::vector<Case> cases = {
      {"named as it is", {"-e./", "A.IMG", "B.IMG"}, ""},
      {"named through a link", {"-e./", "A.IMG", "LINK.IMG"}, ""},
      {"named by a pattern", {"-e./", "[AB].IMG"}, ""},
      {"opened at the prompt", {"C.IMG"}, "open\nB.IMG\nopen\nA.IMG\ncopy * .\nend\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = folder_with({{"A.IMG", holder.image()}, {"B.IMG", b}, {"C.IMG", readme_disk()}});
    fs::create_symlink("B.IMG", dir + "/LINK.IMG");
    const ProcessResult r = run_brv(c.args, c.input, kUtf8, dir);
    EXPECT_NE(r.out.find("B.IMG is an image being read; not copied.\n"), std::string::npos) << r.out;
    EXPECT_EQ(read_all(dir + "/B.IMG"), std::string(b.begin(), b.end()));
    // These are the -e runs. The refused copy makes their status 1, and README.TXT, which exists
    // in the real B.IMG alone, proves that this image was still read and extracted afterwards. The
    // prompt case copies from A.IMG and so has no README.TXT to look for.
    if (c.input.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(read_all(dir + "/README.TXT"), "hello\r\n") << r.out;
      EXPECT_EQ(r.out.find("not a FAT disk image"), std::string::npos) << r.out;
    }
  }
}

// The destination the user names may be a link, and is followed; the
// directory N that brv adds below it for volume N of several is made as the
// tree's own directories are: a link standing there is refused, and no file
// of that volume lands where it points.
TEST(CliArguments, AVolumeDirectoryThatIsALinkIsNotFollowed) {
  std::vector<std::uint8_t> two = d88_image(readme_disk());
  const std::vector<std::uint8_t> second = d88_image(readme_disk());
  // Two D88 disks one after the other make a single file of two disks, and so an image of two
  // volumes, which -e writes under 1/ and 2/.
  two.insert(two.end(), second.begin(), second.end());
  const std::string dir = folder_with({{"TWO.D88", two}});
  fs::create_directory(dir + "/elsewhere");
  fs::create_directory(dir + "/out");
  // A link's target is taken from the directory that holds the link, hence "../elsewhere" inside
  // `out` and plain "elsewhere" for the link beside it.
  fs::create_directory_symlink("../elsewhere", dir + "/out/1");
  fs::create_directory_symlink("elsewhere", dir + "/linked");
  {
    const ProcessResult r = run_brv({"-eout/", "TWO.D88"}, "", kUtf8, dir);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("out/1 is a symbolic link; not followed.\n"), std::string::npos) << r.out;
    // This has to come before the second run, which fills `elsewhere` on purpose.
    EXPECT_TRUE(fs::is_empty(dir + "/elsewhere")) << r.out;
    // The refusal costs volume 1 alone: the run goes on to volume 2 and reports the loss through
    // its status of 1.
    EXPECT_EQ(read_all(dir + "/out/2/README.TXT"), "hello\r\n") << r.out;
  }
  {
    SCOPED_TRACE("a destination named through a link is the user's word");
    // Here `1` and `2` do not exist yet below the link's target, so they are made as real
    // directories there and nothing is refused.
    const ProcessResult r = run_brv({"-elinked/", "TWO.D88"}, "", kUtf8, dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_all(dir + "/elsewhere/1/README.TXT"), "hello\r\n") << r.out;
    EXPECT_EQ(read_all(dir + "/elsewhere/2/README.TXT"), "hello\r\n") << r.out;
  }
}

TEST(CliOptions, DashTwoGivesTheFixed2hdGeometryOverADamagedBootSector) {
  FatBuilder disk;
  disk.add_file(0, "README.TXT", "hello\r\n", dos_date(1995, 3, 3), dos_time(12, 34, 0));
  // A reference into the builder, so the damage done below goes into both images made from it, the
  // plain one and the DCU one.
  auto& b = disk.bytes();
  // The sector size is stored low byte first: 0x03E8 is 1000, which is no power of two and so no
  // valid size.
  b[11] = 0xE8;  // 1000-byte sectors
  b[12] = 0x03;
  // Bytes 13 to 23 are the rest of the basic parameter block, from the sectors per cluster to the
  // sectors per FAT, so nothing usable about the geometry is left.
  for (std::size_t i = 13; i < 24; ++i) b[i] = 0xFF;
  std::vector<std::uint8_t> dcu = disk.image(true);
  const std::string dir = folder_with({{"BAD.IMG", disk.image()}, {"BAD.DCU", dcu}});
  {
    SCOPED_TRACE("without -2 the size and the first FAT byte name the 2HD disk");
    const ProcessResult r = run_brv({"BAD.IMG"}, "dir\n", kUtf8, dir);
    EXPECT_EQ(after_banner(r.out), heading("BAD.IMG") + kReport2hd +
                                       "No parameter block in the boot sector: read as a 2HD disk (1024-byte "
                                       "sectors, 8 per track, 77 cylinders)\n" +
                                       "BAD.IMG\\>" + kReadmeListing + "BAD.IMG\\>");
  }
  {
    // The disk opens with and without -2 and lists the same file; what tells the runs apart is the
    // note about the parameter block, which is absent here because the geometry was asked for.
    const ProcessResult r = run_brv({"-2", "BAD.IMG"}, "dir\n", kUtf8, dir);
    EXPECT_EQ(after_banner(r.out), heading("BAD.IMG") + kReport2hd + "BAD.IMG\\>" + kReadmeListing + "BAD.IMG\\>");
  }
  {
    SCOPED_TRACE("-2 still skips the header of a DCU image");
    const ProcessResult r = run_brv({"BAD.DCU", "-2"}, "dir\n", kUtf8, dir);
    EXPECT_EQ(after_banner(r.out), heading("BAD.DCU") + "This file is DCUfile\n" + kReport2hd + "BAD.DCU\\>" +
                                       kReadmeListing + "BAD.DCU\\>");
  }
}

TEST(CliOptions, DcuImagesAreKnownByTheLastThreeCharactersOrByDashD) {
  const std::vector<std::uint8_t> dcu = readme_disk(true);
  // The same DCU bytes under every name, so that the name or the option alone can make the
  // difference.
  const std::string dir = folder_with(
      {{"DISK.DCU", dcu}, {"disk.dcp", dcu}, {"Disk.Dcu", dcu}, {"OLDDCU", dcu}, {"DISK.DC", dcu}, {"DISK.FDI", dcu}});
  struct Case {
    std::vector<std::string> args;
    std::string path;
    bool dcu;
  };
  // Case does not matter and no dot is needed, as OLDDCU shows. DISK.DC ends in ".DC" and is taken
  // as plain until -d or -D says otherwise, before or after the image.
  const std::vector<Case> cases = {
      {{"DISK.DCU"}, "DISK.DCU", true},     {{"disk.dcp"}, "disk.dcp", true},       {{"Disk.Dcu"}, "Disk.Dcu", true},
      {{"OLDDCU"}, "OLDDCU", true},         {{"DISK.DC"}, "DISK.DC", false},        {{"DISK.FDI"}, "DISK.FDI", false},
      {{"-d", "DISK.DC"}, "DISK.DC", true}, {{"DISK.FDI", "-D"}, "DISK.FDI", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (c.args.size() > 1 ? " with -d" : ""));
    const ProcessResult r = run_brv(c.args, "dir\n", kUtf8, dir);
    const std::string prompt = c.path + "\\>";
    // Read as a plain image, the zero header is no FAT disk.
    const std::string expected =
        c.dcu ? "This file is DCUfile\n" + std::string(kReport2hd) + prompt + kReadmeListing + prompt
              : c.path + ": not a FAT disk image\nno file>Please open file\n\nno file>";
    // When the image does not open, the prompt still comes, as "no file>", and `dir` is turned
    // away by require_open_image(). The text there ends in a line end of its own and the printed
    // line adds another, hence the blank line.
    EXPECT_EQ(after_banner(r.out), heading(c.path) + expected);
  }
}

TEST(CliRun, TheBundledSampleOpensAsPlainAndAsDcu) {
  for (const std::string name : {"SAMPLE.IMG", "SAMPLE.DCU"}) {
    SCOPED_TRACE(name);
    const ProcessResult r = run_brv({name}, "dir\n", kUtf8, BRV_SAMPLES);
    const std::string rest = after_banner(r.out);
    const std::string open = heading(name) + (name.ends_with("DCU") ? "This file is DCUfile\n" : "") + kReport2hd;
    // An ASSERT, because the searches below would say little about a listing that had not even
    // opened.
    ASSERT_TRUE(rest.starts_with(open + name + "\\>")) << rest;
    EXPECT_NE(rest.find("README   TXT "), std::string::npos);
    EXPECT_NE(rest.find("日本語   TXT "), std::string::npos);
    // The Shift-JIS bytes of this name begin with 0x83 0x5C, and 0x5C alone is a backslash; the
    // name must come out whole, not cut or converted at that byte.
    EXPECT_NE(rest.find("ソフト       <DIR>    "), std::string::npos);
    EXPECT_TRUE(rest.ends_with("バイトのファイルがあります\n\n" + name + "\\>")) << rest;
  }
}

TEST(CliRun, HostNamesShowAsTheHostNamesThem) {
  const std::string dir = folder_with({{"ディスク.IMG", readme_disk()}});
  for (const auto& env : {kUtf8, kShiftJis}) {
    SCOPED_TRACE(env[0]);
    const ProcessResult r = run_brv({"ディスク.IMG"}, "", env, dir);
    const std::string report = env == kShiftJis ? sjis(kReport2hd) : std::string(kReport2hd);
    // The report is converted for a Shift-JIS terminal but the path is not: the heading and the
    // prompt carry the file name's own bytes in both environments, here those of this UTF-8
    // source.
    EXPECT_EQ(after_banner(r.out), heading("ディスク.IMG") + report + "ディスク.IMG\\>");
  }
}

TEST(CliRun, AHostCommandRunsAfterPendingOutputIsWrittenAndGetsTheTextAsTyped) {
  const std::string dir = folder_with({{"A.IMG", readme_disk()}});
  {
    // The shell writes straight to the shared descriptor, so without the flush in command_host()
    // its "hi" would come before the prompt that is still buffered. The second command has spaces
    // and a tab to skip, and quotes that must reach the shell intact to give "one|two|".
    const ProcessResult r = run_brv({"A.IMG"}, ". echo hi\n.  \t printf '%s|' one two\nend\n", kUtf8, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after_banner(r.out),
              heading("A.IMG") + kReport2hd + "A.IMG\\>" + "hi\n" + "A.IMG\\>" + "one|two|" + "A.IMG\\>");
  }
  {
    SCOPED_TRACE("typed UTF-8 reaches the shell unconverted");
    const ProcessResult r = run_brv({"A.IMG"}, ". echo 日本語\n", kUtf8, dir);
    EXPECT_EQ(after_banner(r.out), heading("A.IMG") + kReport2hd + "A.IMG\\>" + "日本語\n" + "A.IMG\\>");
  }
  {
    // From a pipe the interactive shell finds no input left for it and ends.
    SCOPED_TRACE("a dot and a space alone start the shell and come back");
    const ProcessResult r =
        run_brv({"A.IMG"}, ". \ndir\n", {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8", "SHELL=/bin/sh"}, dir);
    EXPECT_EQ(r.status, 0);
    // Two prompts in a row show that the shell printed nothing, and the listing after them that
    // the `dir` line was still there for brv to read.
    EXPECT_EQ(after_banner(r.out),
              heading("A.IMG") + kReport2hd + "A.IMG\\>" + "A.IMG\\>" + kReadmeListing + "A.IMG\\>");
  }
  {
    SCOPED_TRACE(".dir is no host command");
    // The dot must stand apart from the text. Without the space the line matches no command, and
    // run_prompt() just gives the next prompt.
    const ProcessResult r = run_brv({"A.IMG"}, ".echo hi\n", kUtf8, dir);
    EXPECT_EQ(after_banner(r.out), heading("A.IMG") + kReport2hd + "A.IMG\\>" + "A.IMG\\>");
  }
}

TEST(CliRun, OpenChooserListsTheHostFolderAndOpensTheAnswer) {
  const std::string dir = folder_with({{"A.IMG", readme_disk()}, {"B.IMG", notes_disk()}});
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  for (const auto& env : {kUtf8, kShiftJis}) {
    SCOPED_TRACE(env[0]);
    const auto t = [&](std::string_view utf8) { return env == kShiftJis ? sjis(utf8) : std::string(utf8); };
    // The chooser keeps asking after each list, so both '?' lines and NOPE are answers to the
    // first `open`. A lone '?' has an empty pattern and lists everything. NOPE ends the chooser,
    // and the second `open` starts a new one.
    const ProcessResult r = run_brv({"A.IMG"}, "open\n?*.IMG\n?\nNOPE\nopen\nB.IMG\ndir\nend\n", env, dir);
    EXPECT_EQ(r.status, 0);
    // In the lists the widest name has 5 columns, which with the gap of 2 makes 7: A.IMG is padded
    // by two blanks and the last name by none. "no file>" after NOPE shows that A.IMG was closed
    // before the new file was tried. An image opened this way gets its report but no heading.
    EXPECT_EQ(after_banner(r.out), heading("A.IMG") + t(kReport2hd) + "A.IMG\\>" +              //
                                       t(kOpenHint) + "\n" + "File name:" + "A.IMG  B.IMG\n" +  //
                                       "File name:" + "A.IMG  B.IMG  sub/\n" +                  //
                                       "File name:" + "can't open NOPE\n" + "no file>" +        //
                                       t(kOpenHint) + "\n" + "File name:" + t(kReport2hd) + "B.IMG\\>" +
                                       "NOTES    DOC        3 01-12-24   23:59\n" +
                                       t("        1 個               3 バイトのファイルがあります\n\n") + "B.IMG\\>");
  }
}

TEST(CliCodeset, TheFirstNonEmptyLocaleVariableDecides) {
  const std::string dir = folder_with({{"A.IMG", readme_disk()}});
  struct Case {
    std::vector<std::string> env;
    bool sjis_terminal;
  };
  // LC_ALL goes before LC_CTYPE and that before LANG; an empty LC_ALL counts as unset, so LC_CTYPE
  // decides in that case. Several spellings name Shift-JIS, with or without a language in front.
  // Any other codeset, EUC included, and no variable at all leave the texts in UTF-8.
  const std::vector<Case> cases = {
      {{"LC_ALL=ja_JP.SJIS"}, true},
      {{"LC_ALL=ja_JP.Shift_JIS"}, true},
      {{"LC_ALL=ja_JP.shift-jis"}, true},
      {{"LC_ALL=CP932"}, true},
      {{"LC_ALL=ja_JP.Windows-31J"}, true},
      {{"LC_ALL=ja_JP.MSKANJI"}, true},
      {{"LC_ALL=", "LC_CTYPE=ja_JP.SJIS", "LANG=C.UTF-8"}, true},
      {{"LANG=ja_JP.SJIS"}, true},
      {{"LC_ALL=C.UTF-8", "LANG=ja_JP.SJIS"}, false},
      {{"LC_CTYPE=ja_JP.UTF-8", "LANG=ja_JP.SJIS"}, false},
      {{"LANG=ja_JP.eucJP"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const auto& e : c.env) name += e + " ";
    SCOPED_TRACE(name);
    // LANGUAGE chooses the Japanese texts and leaves the codeset alone.
    std::vector<std::string> env = c.env;
    env.push_back("LANGUAGE=ja_JP.UTF-8");
    const ProcessResult r = run_brv({"A.IMG"}, "", env, dir);
    EXPECT_EQ(after_banner(r.out),
              heading("A.IMG") + (c.sjis_terminal ? sjis(kReport2hd) : std::string(kReport2hd)) + "A.IMG\\>");
  }
}

}  // namespace
}  // namespace brv::testing
