#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "driver/options.h"
#include "host/host.h"
#include "shell/session.h"

namespace brv::testing {

// Everything written to standard output, as bytes: a pipe, or a terminal
// when `terminal` is set.
class StringSink : public OutputSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  bool is_terminal() const override { return terminal; }
  std::string text;
  bool terminal = false;
};

// A script: lines and pause keys come from the same bytes. It stands for a
// pipe, where pauses are skipped, or, with `person_at_keys` set, for a
// person typing, whose pauses each take a key.
class ScriptInput : public InputSource {
 public:
  explicit ScriptInput(std::string script = "") : script_(std::move(script)) {}
  std::optional<std::string> read_line() override;
  int read_key() override;
  bool pauses_wait() const override { return person_at_keys; }
  void append(const std::string& more) { script_ += more; }
  bool person_at_keys = false;

 private:
  std::string script_;
  std::size_t at_ = 0;
};

// An in-memory host tree: records every directory and file the extractor
// makes, with the bytes, size and times each file got (as the DOS date and
// time words they stand for, to compare with what the image builder wrote).
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
  std::uint16_t date = 0, time = 0;
  bool finished = false;
};

struct MemoryTree {
  std::map<std::string, MemoryFile> files;                              // path -> file
  std::map<std::string, std::pair<std::uint16_t, std::uint16_t>> dirs;  // path -> date, time
  std::vector<std::string> blocked;  // paths where the host refuses (a file in the way, say)
};

std::unique_ptr<HostDir> memory_destination(MemoryTree& tree, const std::string& prefix,
                                            Existing existing = Existing::replace);

// A host that serves images from memory, counts how often each is opened,
// lists fixed names and records the commands it is asked to run.
class FakeHost : public Host {
 public:
  Result<std::shared_ptr<const ImageFile>> open(const std::string& path) override;
  void protect(const std::string& path) override { protected_paths.push_back(path); }
  void run_command(const std::string& text) override { commands.push_back(text); }
  std::vector<std::string> list_files(const std::string& pattern) override;
  int terminal_columns() override { return columns; }
  std::unique_ptr<HostDir> destination(const std::string& prefix, Existing existing) override;

  std::map<std::string, std::vector<std::uint8_t>> images;
  std::map<std::string, int> opens;                          // path -> how many times open() was asked for it
  std::map<std::string, std::vector<std::string>> listings;  // pattern -> names
  std::vector<std::string> commands;
  std::vector<std::string> listed_patterns;
  std::vector<std::string> protected_paths;  // in the order protect() was asked
  MemoryTree tree;
  int columns = 80;
};

// A session on fake streams and a fake host, in either codeset.
struct ShellRig {
  explicit ShellRig(bool sjis = false, Options o = {});
  // Opens `path` (served by the fake host) and runs the prompt on `script`;
  // returns everything written after the open.
  std::string run(const std::string& path, const std::string& script);

  Options options;
  StringSink out;
  ScriptInput in;
  Console console;
  FakeHost host;
  Session session;
};

// Runs the real binary with `args`, feeding `input` on standard input, in
// the environment `env` (added to a clean one with PATH only).
struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};
// The binary's argument and environment vectors, as exec wants them: the
// environment is a clean one with PATH only, plus `env`.
class BrvCommand {
 public:
  BrvCommand(const std::vector<std::string>& args, const std::vector<std::string>& env);
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> args_, env_;
  std::vector<char*> argv_, envp_;
};

ProcessResult run_brv(const std::vector<std::string>& args, const std::string& input,
                      const std::vector<std::string>& env = {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8"},
                      const std::string& cwd = "");

// Runs `argv` (a program's path, then its arguments) with this process's
// environment, its output to /dev/null, and waits for it: its exit status,
// or -1 when it could not run or was ended by a signal.
int run_quiet(const std::vector<std::string>& argv);

// A fresh empty directory under the test's temporary folder, removed with
// all it holds when the test binary ends.
std::string make_temp_dir();

// Bytes from a text written as UTF-8 in the test source.
std::string sjis(std::string_view utf8);

}  // namespace brv::testing
