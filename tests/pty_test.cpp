// The real binary on a pseudo-terminal: a pause takes one whole key however
// many bytes it sends, the next line is read as typed, and a signal ends a
// wait for a key or a line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"
#include "tests/support/wide_fat_builder.h"

namespace brv::testing {
namespace {

using Clock = std::chrono::steady_clock;
// The longest any one wait may take. Every wait ends as soon as what it
// waits for has come, so only a failing run takes this long; a loaded
// machine may take seconds to start brv or to answer a key.
constexpr auto kPatience = std::chrono::seconds(60);

const std::vector<std::string> kUtf8 = {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8"};
const std::vector<std::string> kShiftJis = {"LC_ALL=ja_JP.SJIS"};

// brv on the slave side of a pseudo-terminal, as its controlling terminal
// and its three standard descriptors. The test types on the master side and
// keeps the slave open to see the terminal's mode.
class PtyRun {
 public:
  PtyRun(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& cwd) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    BrvCommand command(args, env);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave_) != 0) _exit(125);
      signal(SIGPIPE, SIG_DFL);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execve(BRV_BINARY, command.argv(), command.envp());
      _exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("fork");
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  ~PtyRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Reads until the output after what was already waited for holds `text`
  // (with the terminal's "\r\n" for every "\n" taken as "\n"). Returns what
  // came before it, or nullopt when it does not come in time.
  std::optional<std::string> until(const std::string& text) {
    const auto deadline = Clock::now() + kPatience;
    for (;;) {
      const std::string seen = normalized().substr(consumed_);
      const std::size_t at = seen.find(text);
      if (at != std::string::npos) {
        consumed_ += at + text.size();
        return seen.substr(0, at);
      }
      if (!read_some(deadline)) return std::nullopt;
    }
  }

  // Waits until brv has the terminal in its one-key mode (or, `raw` false,
  // back in line mode).
  bool wait_for_mode(bool raw) {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      struct termios mode {};
      if (tcgetattr(slave_, &mode) == 0 && ((mode.c_lflag & ICANON) == 0) == raw) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  bool line_mode_with_echo() {
    struct termios mode {};
    return tcgetattr(slave_, &mode) == 0 && (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
  }

  // What a shell does to the terminal while a job it stopped waits.
  void set_line_mode() {
    struct termios mode {};
    ASSERT_EQ(tcgetattr(slave_, &mode), 0);
    mode.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &mode), 0);
  }

  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Types `keys` once the line editor has the terminal. Its prompt can be
  // out before it takes the terminal out of line mode, and keys that come
  // before that are the terminal's: echoed by it, and Ctrl-D or Ctrl-V
  // acted on there instead of by the editor.
  void type_to_editor(const std::string& keys) {
    ASSERT_TRUE(wait_for_mode(true)) << "the line editor did not take the terminal\n" << output_;
    type(keys);
  }

  // Waits until brv is asleep (as /proc has it) having gone to sleep more
  // than `after` times; how many times it has, or nullopt when it is not
  // asleep in time. Asleep in a read, it has taken all that woke it.
  std::optional<unsigned long> wait_asleep(std::optional<unsigned long> after = std::nullopt) {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      bool asleep = false;
      unsigned long count = 0;
      if (std::FILE* status = std::fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r")) {
        char line[256];
        char state = 0;
        while (std::fgets(line, sizeof line, status) != nullptr) {
          if (std::sscanf(line, "State: %c", &state) == 1) asleep = state == 'S';
          std::sscanf(line, "voluntary_ctxt_switches: %lu", &count);
        }
        std::fclose(status);
      }
      if (asleep && (!after || count > *after)) return count;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
  }

  // The wait status once brv has ended, reading its output meanwhile; -1
  // when it has not ended in time (it is then killed).
  int wait_end() {
    const auto deadline = Clock::now() + kPatience;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      if (Clock::now() >= deadline) return -1;
      read_some(Clock::now() + std::chrono::milliseconds(10));
    }
  }

  pid_t pid() const { return pid_; }
  const std::string& raw_output() const { return output_; }

 private:
  // False when nothing more came by `deadline`.
  bool read_some(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  std::string normalized() const {
    std::string text;
    for (std::size_t i = 0; i < output_.size(); ++i)
      if (!(output_[i] == '\r' && i + 1 < output_.size() && output_[i + 1] == '\n')) text.push_back(output_[i]);
    return text;
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  std::size_t consumed_ = 0;
};

constexpr int kFiles = 25;

// A.IMG with kFiles empty files, so that `dir /p` pauses once, after the
// 20th; `rest` gets the listing after the pause and its trailer.
std::string folder_with_many_files(std::string& rest, bool sjis_terminal) {
  FatBuilder disk;
  for (int i = 1; i <= kFiles; ++i) {
    char name[16], line[64];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    std::snprintf(line, sizeof line, "F%02d      TXT        0 80-00-00   00:00\n", i);
    disk.add_raw_entry(0, make_entry(name, 0x20, 0, 0, 0, 0));
    if (i > 20) rest += line;
  }
  const std::string trailer = "       25 個               0 バイトのファイルがあります\n\n";
  rest += sjis_terminal ? sjis(trailer) : trailer;
  const std::string dir = make_temp_dir();
  write_file(dir + "/A.IMG", disk.image());
  return dir;
}

struct KeyCase {
  const char* name;
  std::vector<std::string> env;
  std::string key;
  // The next command is typed right behind the key, in one write, instead
  // of after the pause has ended.
  bool with_next_line;
};

class PauseKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PauseKey, TakesTheWholeKeyAndTheNextCommandRunsAsTyped) {
  const KeyCase& c = GetParam();
  const bool sj = c.env == kShiftJis;
  const auto t = [sj](std::string_view utf8) { return sj ? sjis(utf8) : std::string(utf8); };
  std::string rest;
  const std::string dir = folder_with_many_files(rest, sj);
  PtyRun run({"A.IMG"}, c.env, dir);

  // No Shift-JIS locale to edit in: lines as the terminal gives them.
  const bool edited = !sj;
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  if (edited) {
    run.type_to_editor("dir /p\n");
  } else {
    run.type("dir /p\n");
  }
  ASSERT_TRUE(run.until(t(kPauseText))) << run.raw_output();
  ASSERT_TRUE(run.wait_for_mode(true));
  run.type(c.with_next_line ? c.key + "help\n" : c.key);
  ASSERT_TRUE(run.until("\r\033[K")) << run.raw_output();
  const auto listed = run.until("A.IMG\\>");
  ASSERT_TRUE(listed) << run.raw_output();
  EXPECT_EQ(*listed, rest);

  // Typed in one-key mode or after the pause, the line reaches the prompt
  // whole; the line editor shows it as it takes it.
  if (!c.with_next_line) {
    if (edited) {
      run.type_to_editor("help\n");
    } else {
      run.type("help\n");
    }
  }
  const auto helped = run.until("A.IMG\\>");
  ASSERT_TRUE(helped) << "the next command did not run as typed:\n" << run.raw_output();
  EXPECT_EQ(*helped, (c.with_next_line && !edited ? "" : "help\n") + t(kHelpText) + "\n");

  if (edited) {
    run.type_to_editor("end\n");
  } else {
    run.type("end\n");
  }
  const int status = run.wait_end();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(run.line_mode_with_echo());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PauseKey,
    ::testing::Values(KeyCase{"ArrowUp", kUtf8, "\033[A", false},
                      KeyCase{"ArrowUpWithTheNextLine", kUtf8, "\033[A", true},
                      KeyCase{"ArrowDownInApplicationMode", kUtf8, "\033OB", false},
                      KeyCase{"ArrowDownInApplicationModeWithTheNextLine", kUtf8, "\033OB", true},
                      KeyCase{"CtrlRightWithParameters", kUtf8, "\033[1;5C", true},
                      KeyCase{"F5", kUtf8, "\033[15~", true}, KeyCase{"LoneEsc", kUtf8, "\033", false},
                      KeyCase{"AltX", kUtf8, "\033x", true}, KeyCase{"AltArrowUp", kUtf8, "\033\033[A", true},
                      KeyCase{"HiraganaA", kUtf8, "あ", false}, KeyCase{"HiraganaAWithTheNextLine", kUtf8, "あ", true},
                      KeyCase{"FourByteCharacter", kUtf8, "\xF0\x9F\x98\x80", true},
                      KeyCase{"PlainLetter", kUtf8, "x", true},
                      KeyCase{"ShiftJisHiraganaA", kShiftJis, "\x82\xA0", false},
                      KeyCase{"ShiftJisHiraganaAWithTheNextLine", kShiftJis, "\x82\xA0", true},
                      KeyCase{"ShiftJisKanjiWithTrailByte5C", kShiftJis, "\x83\x5C", true},
                      KeyCase{"ShiftJisHalfWidthKatakanaIsOneByte", kShiftJis, "\xB1", true}),
    [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

// Names with ESC and other control bytes reach a terminal as '?', in the
// listing, cat's heading, copy's lines and the prompt; through a pipe they
// go as stored.
TEST(PtyNames, ControlBytesOfNamesNeverReachTheTerminal) {
  FatBuilder disk;
  const std::string clear = "\x1B[2J";      // clears the screen
  const std::string title = "\x1B]0;\x07";  // retitles the window
  const std::uint16_t sub = disk.add_dir(0, "\x1B[H");
  disk.add_file(sub, "IN.TXT", "in");
  disk.add_raw_entry(0, make_entry(clear + ".TXT", 0x20, 0, 0, 0, 0));
  disk.add_raw_entry(0, make_entry(title + "\r.TXT", 0x20, 0, 0, 0, 0));
  const std::string dir = make_temp_dir();
  write_file(dir + "/A.IMG", disk.image());
  const std::string script = "dir\ncat *.TXT\n \n \ncopy * out\ncd \x1B\nend\n";

  PtyRun run({"A.IMG"}, kUtf8, dir);
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  // Ctrl-V makes the editor take the ESC as a character of the line.
  for (const char* line : {"dir\n", "copy * out\n", "cd \x16\x1B\n"}) {
    run.type_to_editor(line);
    ASSERT_TRUE(run.until("\\>")) << run.raw_output();
  }
  run.type_to_editor("end\n");
  ASSERT_EQ(run.wait_end(), 0) << run.raw_output();
  const std::string shown = run.raw_output();
  EXPECT_NE(shown.find("?[2J     TXT        0"), std::string::npos) << shown;
  EXPECT_NE(shown.find("?]0;??   TXT        0"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\"?[2J.TXT\" "), std::string::npos) << shown;
  EXPECT_NE(shown.find("A.IMG\\?[H\\>"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\x1B[2J"), std::string::npos);
  EXPECT_EQ(shown.find("\x1B]0;"), std::string::npos);
  EXPECT_EQ(shown.find("\x1B[H"), std::string::npos);

  // Through a pipe, the bytes as stored.
  const ProcessResult piped = run_brv({"A.IMG"}, script, kUtf8, dir);
  EXPECT_NE(piped.out.find(clear + "     TXT        0"), std::string::npos) << piped.out;
  EXPECT_NE(piped.out.find("\"" + clear + ".TXT\" "), std::string::npos) << piped.out;
}

TEST(PtySignal, SigtermAtThePromptEndsTheRunBySigterm) {
  std::string rest;
  const std::string dir = folder_with_many_files(rest, false);
  PtyRun run({"A.IMG"}, kUtf8, dir);
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type_to_editor("di");  // half a line, which the editor holds
  kill(run.pid(), SIGTERM);
  const int status = run.wait_end();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << "\n" << run.raw_output();
}

// A.IMG for the editing tests: directories ｶﾅ, 漢字 and DOCS, a file
// DOCS.TXT, a folder `outdir` beside it, and LONG.TXT of 30 lines, whose
// cat pauses after the 20th.
std::string editing_folder() {
  FatBuilder disk;
  disk.add_dir(0, sjis("ｶﾅ"));
  disk.add_dir(0, sjis("漢字"));
  disk.add_dir(0, "DOCS");
  disk.add_file(0, "DOCS.TXT", "docs text\n");
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\n";
  disk.add_file(0, "LONG.TXT", lines);
  const std::string dir = make_temp_dir();
  write_file(dir + "/A.IMG", disk.image());
  EXPECT_EQ(mkdir((dir + "/outdir").c_str(), 0755), 0);
  return dir;
}

void end_session(PtyRun& run) {
  run.type_to_editor("end\n");
  const int status = run.wait_end();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << run.raw_output();
  EXPECT_TRUE(run.line_mode_with_echo());
}

struct CompletionCase {
  const char* name;
  std::string typed;   // ends with the Enter that runs the completed line
  std::string shown;   // what comes after it: the next prompt, or the command's output
  std::string copied;  // a file the line copies, under the test's folder; "" for none
};

class TabCompletion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(TabCompletion, CompletesTheWordAndTheLineRuns) {
  const CompletionCase& c = GetParam();
  const std::string dir = editing_folder();
  PtyRun run({"A.IMG"}, kUtf8, dir);
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type_to_editor(c.typed);
  ASSERT_TRUE(run.until(c.shown)) << run.raw_output();
  if (!c.copied.empty()) {
    ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
    EXPECT_EQ(read_all(dir + "/" + c.copied), "docs text\n");
  }
  end_session(run);
}

INSTANTIATE_TEST_SUITE_P(
    Words, TabCompletion,
    ::testing::Values(CompletionCase{"HalfWidthKatakanaDirectory", "cd ｶ\t\n", "A.IMG\\ｶﾅ\\>", ""},
                      CompletionCase{"KanjiDirectory", "cd 漢\t\n", "A.IMG\\漢字\\>", ""},
                      // Lower case typed, the stored name put in: only the directory, not DOCS.TXT.
                      CompletionCase{"DirectoryOnlyAfterCd", "cd do\t\n", "A.IMG\\DOCS\\>", ""},
                      CompletionCase{"CommandWord", "he\t\n", "------- Commands -------", ""},
                      CompletionCase{"FileAfterCopyThenHostDirectory", "copy docs.t\tout\t\n", "\"DOCS.TXT\"",
                                     "outdir/DOCS.TXT"}),
    [](const ::testing::TestParamInfo<CompletionCase>& row) { return std::string(row.param.name); });

TEST(PtyEditing, SeveralWordsAreListedAndCtrlCGivesAFreshPrompt) {
  const std::string dir = editing_folder();
  PtyRun run({"A.IMG"}, kUtf8, dir);
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type_to_editor("c\t");
  ASSERT_TRUE(run.until("cat    cd     close  copy\n")) << run.raw_output();
  ASSERT_TRUE(run.until("A.IMG\\>c")) << "the line is shown again under the list\n" << run.raw_output();
  run.type_to_editor("\x03");
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type_to_editor("help\n");
  const auto helped = run.until("A.IMG\\>");
  ASSERT_TRUE(helped) << run.raw_output();
  EXPECT_NE(helped->find("------- Commands -------"), std::string::npos) << run.raw_output();
  // Ctrl-D on an empty line ends the session as `end` does; the terminal in
  // line mode would take it as its own end of input instead.
  run.type_to_editor("\x04");
  const int status = run.wait_end();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << run.raw_output();
}

TEST(PtyEditing, UpRecallsTheLineBeforeAndTheHistoryIsKeptAcrossSessions) {
  const std::string dir = editing_folder();
  const std::string home = make_temp_dir();
  const std::vector<std::string> env = {"LC_ALL=C.UTF-8", "HOME=" + home};
  {
    PtyRun run({"A.IMG"}, env, dir);
    ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
    run.type_to_editor("cd DOCS\n");
    ASSERT_TRUE(run.until("A.IMG\\DOCS\\>")) << run.raw_output();
    run.type_to_editor("cd ..\n");
    ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
    run.type_to_editor("\033[A\033[A\n");  // the line before the one before: cd DOCS
    ASSERT_TRUE(run.until("A.IMG\\DOCS\\>")) << run.raw_output();
    end_session(run);
  }
  const std::string saved = read_all(home + "/.local/state/brv/history");
  // libedit's own format, a space written as \040.
  EXPECT_NE(saved.find("cd\\040DOCS\n"), std::string::npos) << saved;
  {
    PtyRun run({"A.IMG"}, env, dir);
    ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
    run.type_to_editor("\033[A\033[A\n");  // end, then cd DOCS of the last session
    ASSERT_TRUE(run.until("A.IMG\\DOCS\\>")) << run.raw_output();
    end_session(run);
  }
}

TEST(PtyEditing, HistoryGoesUnderXdgStateHomeAndNeverFromAPipe) {
  const std::string dir = editing_folder();
  const std::string home = make_temp_dir();
  const std::string state = make_temp_dir();
  {
    PtyRun run({"A.IMG"}, {"LC_ALL=C.UTF-8", "HOME=" + home, "XDG_STATE_HOME=" + state}, dir);
    ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
    run.type_to_editor("help\n");
    ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
    end_session(run);
  }
  EXPECT_NE(read_all(state + "/brv/history").find("help\n"), std::string::npos);
  EXPECT_NE(access((home + "/.local").c_str(), F_OK), 0);

  const std::string piped_home = make_temp_dir();
  const ProcessResult piped = run_brv({"A.IMG"}, "help\nend\n", {"LC_ALL=C.UTF-8", "HOME=" + piped_home}, dir);
  EXPECT_EQ(piped.status, 0);
  EXPECT_NE(access((piped_home + "/.local").c_str(), F_OK), 0);
}

struct PauseStopCase {
  const char* name;
  std::string command;
  std::string not_shown;  // what would have come after the pause
};

class CtrlCAtAPause : public ::testing::TestWithParam<PauseStopCase> {};

TEST_P(CtrlCAtAPause, StopsTheCommandAndTheSessionGoesOn) {
  const PauseStopCase& c = GetParam();
  const std::string dir = editing_folder();
  PtyRun run({"A.IMG"}, kUtf8, dir);
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type_to_editor(c.command);
  ASSERT_TRUE(run.until(kPauseText)) << run.raw_output();
  ASSERT_TRUE(run.wait_for_mode(true));
  run.type("\x03");
  const auto after = run.until("A.IMG\\>");
  ASSERT_TRUE(after) << run.raw_output();
  EXPECT_EQ(after->find(c.not_shown), std::string::npos) << *after;
  run.type_to_editor("cd DOCS\n");
  ASSERT_TRUE(run.until("A.IMG\\DOCS\\>")) << run.raw_output();
  end_session(run);
}

INSTANTIATE_TEST_SUITE_P(Commands, CtrlCAtAPause,
                         ::testing::Values(PauseStopCase{"CatPage", "cat LONG.TXT\n", "line 21"},
                                           PauseStopCase{"CatEndOfAFileOfSeveral", "cat *.TXT\n", "LONG.TXT"}),
                         [](const ::testing::TestParamInfo<PauseStopCase>& row) {
                           return std::string(row.param.name);
                         });

// A dir /p with more than 20 entries, for its pause.
TEST(PtyEditing, CtrlCInADirPageStopsTheListing) {
  std::string rest;
  const std::string dir = folder_with_many_files(rest, false);
  PtyRun run({"A.IMG"}, kUtf8, dir);
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type_to_editor("dir /p\n");
  ASSERT_TRUE(run.until(kPauseText)) << run.raw_output();
  ASSERT_TRUE(run.wait_for_mode(true));
  run.type("\x03");
  const auto after = run.until("A.IMG\\>");
  ASSERT_TRUE(after) << run.raw_output();
  EXPECT_EQ(after->find("F21"), std::string::npos) << *after;
  run.type_to_editor("help\n");
  ASSERT_TRUE(run.until("------- Commands -------")) << run.raw_output();
  end_session(run);
}

TEST(PtyEditing, CtrlZAndFgAtAPauseLeaveThePauseWorking) {
  std::string rest;
  const std::string dir = folder_with_many_files(rest, false);
  PtyRun run({"A.IMG"}, kUtf8, dir);
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type_to_editor("dir /p\n");
  ASSERT_TRUE(run.until(kPauseText)) << run.raw_output();
  ASSERT_TRUE(run.wait_for_mode(true));
  // No shell watches this process group, so Ctrl-Z does not stop it: the
  // terminal is given back and taken again at once, and brv waits for the
  // key again.
  const std::optional<unsigned long> waiting = run.wait_asleep();
  ASSERT_TRUE(waiting) << "brv is not waiting for the key";
  run.type("\x1A");
  ASSERT_TRUE(run.wait_asleep(*waiting)) << "brv did not take the Ctrl-Z";
  ASSERT_TRUE(run.wait_for_mode(true));
  // Stopped from outside, with the terminal set to line mode meanwhile, as a
  // shell does; SIGCONT sets one-key mode again.
  kill(run.pid(), SIGSTOP);
  run.set_line_mode();
  kill(run.pid(), SIGCONT);
  ASSERT_TRUE(run.wait_for_mode(true));
  run.type("x");
  const auto listed = run.until("A.IMG\\>");
  ASSERT_TRUE(listed) << run.raw_output();
  EXPECT_NE(listed->find("F25"), std::string::npos) << *listed;
  end_session(run);
}

TEST(PtyEditing, CtrlCAtOpensQuestionKeepsTheImage) {
  const std::string dir = editing_folder();
  PtyRun run({"A.IMG"}, kUtf8, dir);
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type_to_editor("open\n");
  ASSERT_TRUE(run.until("File name:")) << run.raw_output();
  run.type_to_editor("\x03");
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type_to_editor("cd DOCS\n");
  ASSERT_TRUE(run.until("A.IMG\\DOCS\\>")) << run.raw_output();
  end_session(run);
}

// BIG.DAT: 60000 clusters of 512 bytes on a FAT16 volume that holds only a
// few of them, so the copy takes a step per cluster for long enough to be
// stopped in the middle.
TEST(PtyEditing, CtrlCDuringACopyRemovesTheFileAndTheSessionGoesOn) {
  WideLayout layout = WideLayout::fat16();
  layout.clusters = 65000;
  WideFatBuilder disk(layout);
  constexpr std::uint32_t kClusters = 60000;
  for (std::uint32_t c = 2; c < 2 + kClusters; ++c) disk.set_fat(c, c + 1 < 2 + kClusters ? c + 1 : 0xFFFF);
  disk.add_entry(0, make_wide_entry("BIG.DAT", 0x20, 2, kClusters * 512));
  const std::string dir = make_temp_dir();
  write_file(dir + "/A.IMG", disk.bytes());
  ASSERT_EQ(mkdir((dir + "/out").c_str(), 0755), 0);

  PtyRun run({"A.IMG"}, kUtf8, dir);
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type_to_editor("copy BIG.DAT out\n");
  ASSERT_TRUE(run.until("\"BIG.DAT\" ")) << run.raw_output();
  run.type("\x03");
  ASSERT_TRUE(run.until(" interrupted; not copied.\n")) << run.raw_output();
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  EXPECT_NE(access((dir + "/out/BIG.DAT").c_str(), F_OK), 0);
  run.type_to_editor("help\n");
  ASSERT_TRUE(run.until("------- Commands -------")) << run.raw_output();
  end_session(run);
}

}  // namespace
}  // namespace brv::testing
