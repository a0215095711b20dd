// The real binary on a pseudo-terminal: a pause takes one whole key however
// many bytes it sends, the next line is read as typed, and a signal ends a
// wait for a key or a line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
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

namespace brv::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(5);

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

  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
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

  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type("dir /p\n");
  ASSERT_TRUE(run.until(t(kPauseText))) << run.raw_output();
  ASSERT_TRUE(run.wait_for_mode(true));
  run.type(c.with_next_line ? c.key + "help\n" : c.key);
  ASSERT_TRUE(run.until("\r\033[K")) << run.raw_output();
  const auto listed = run.until("A.IMG\\>");
  ASSERT_TRUE(listed) << run.raw_output();
  EXPECT_EQ(*listed, rest);
  EXPECT_TRUE(run.line_mode_with_echo());

  // Typed after the pause, the line is echoed; typed in one-key mode, not.
  if (!c.with_next_line) run.type("help\n");
  const auto helped = run.until("A.IMG\\>");
  ASSERT_TRUE(helped) << "the next command did not run as typed:\n" << run.raw_output();
  EXPECT_EQ(*helped, (c.with_next_line ? "" : "help\n") + t(kHelpText) + "\n");

  run.type("end\n");
  const int status = run.wait_end();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PauseKey,
    ::testing::Values(KeyCase{"ArrowUp", kUtf8, "\033[A", false},
                      KeyCase{"ArrowUpWithTheNextLine", kUtf8, "\033[A", true},
                      KeyCase{"ArrowDownInApplicationMode", kUtf8, "\033OB", false},
                      KeyCase{"ArrowDownInApplicationModeWithTheNextLine", kUtf8, "\033OB", true},
                      KeyCase{"CtrlRightWithParameters", kUtf8, "\033[1;5C", true},
                      KeyCase{"F5", kUtf8, "\033[15~", true},
                      KeyCase{"LoneEsc", kUtf8, "\033", false},
                      KeyCase{"AltX", kUtf8, "\033x", true},
                      KeyCase{"AltArrowUp", kUtf8, "\033\033[A", true},
                      KeyCase{"HiraganaA", kUtf8, "あ", false},
                      KeyCase{"HiraganaAWithTheNextLine", kUtf8, "あ", true},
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
  const std::string clear = "\x1B[2J";       // clears the screen
  const std::string title = "\x1B]0;\x07";   // retitles the window
  const std::uint16_t sub = disk.add_dir(0, "\x1B[H");
  disk.add_file(sub, "IN.TXT", "in");
  disk.add_raw_entry(0, make_entry(clear + ".TXT", 0x20, 0, 0, 0, 0));
  disk.add_raw_entry(0, make_entry(title + "\r.TXT", 0x20, 0, 0, 0, 0));
  const std::string dir = make_temp_dir();
  write_file(dir + "/A.IMG", disk.image());
  const std::string script = "dir\ncat *.TXT\n \n \ncopy * out\ncd \x1B\nend\n";

  PtyRun run({"A.IMG"}, kUtf8, dir);
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  for (const char* line : {"dir\n", "copy * out\n", "cd \x1B\n"}) {
    run.type(line);
    ASSERT_TRUE(run.until("\\>")) << run.raw_output();
  }
  run.type("end\n");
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

TEST(PtySignal, CtrlCAtAPauseEndsTheRunBySigintAndPutsTheTerminalBack) {
  std::string rest;
  const std::string dir = folder_with_many_files(rest, false);
  PtyRun run({"A.IMG"}, kUtf8, dir);
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type("dir /p\n");
  ASSERT_TRUE(run.until(kPauseText)) << run.raw_output();
  ASSERT_TRUE(run.wait_for_mode(true));
  run.type("\x03");
  const int status = run.wait_end();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << "\n" << run.raw_output();
  EXPECT_TRUE(run.line_mode_with_echo());
}

TEST(PtySignal, SigtermAtThePromptEndsTheRunBySigterm) {
  std::string rest;
  const std::string dir = folder_with_many_files(rest, false);
  PtyRun run({"A.IMG"}, kUtf8, dir);
  ASSERT_TRUE(run.until("A.IMG\\>")) << run.raw_output();
  run.type("di");  // half a line, which the terminal holds back
  kill(run.pid(), SIGTERM);
  const int status = run.wait_end();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << "\n" << run.raw_output();
}

}  // namespace
}  // namespace brv::testing
