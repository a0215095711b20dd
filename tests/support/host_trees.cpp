/*
 * Compares directory trees that the tool wrote to disk, and runs mtools programs in a fixed
 * environment. expect_extracts_as_the_raw_disk() extracts a raw image once, takes tree_of() the
 * result as the reference and holds each container's extraction against it. run_mtools() stands
 * apart: it starts one program, waits for it and gives back its exit status.
 */
#include "tests/support/host_trees.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"

namespace brv::testing {

namespace fs = std::filesystem;

bool have_mtools() { return access("/usr/bin/mcopy", X_OK) == 0 && access("/usr/sbin/mkfs.fat", X_OK) == 0; }

void set_mtime(const std::string& path, std::time_t t) {
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::map<std::string, TreeEntry> tree_of(const std::string& root) {
  std::map<std::string, TreeEntry> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    const bool dir = e.is_directory();
    // Only whole seconds are kept, so times of 10.2 and 10.9 compare equal, while 10.9 and 11.0 do
    // not.
    out[rel] = TreeEntry{dir ? "" : read_all(e.path().string()), dir, lstat_of(e.path().string()).st_mtim.tv_sec};
  }
  return out;
}

void expect_extracts_as_the_raw_disk(const std::vector<std::uint8_t>& raw, const std::vector<ContainerRow>& rows) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/RAW.HDM", raw);
  const ProcessResult from_raw = run_brv({"-e" + dir + "/raw", dir + "/RAW.HDM"}, "");
  ASSERT_EQ(from_raw.status, 0) << from_raw.err;
  const auto expected = tree_of(dir + "/raw");
  // Guards the reference: without a known count, an extraction that wrote nothing would match rows
  // that also wrote nothing.
  ASSERT_EQ(expected.size(), 3u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    write_file(dir + "/" + row.name, row.image);
    const std::string dest = dir + "/out-" + row.name;
    const ProcessResult r = run_brv({"-e" + dest, dir + "/" + row.name}, "", {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(help: the commands)\n" + row.description + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(tree_of(dest), expected);
  }
}

int run_mtools(const std::string& command, const std::vector<std::string>& args, const std::string& dir,
               const std::string& locale) {
  std::vector<std::string> all = {command};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv holds pointers into the strings of `all`, so that vector must not change from here until
  // the spawn.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC", "MTOOLS_SKIP_CHECK=1",
                                  "MTOOLSRC=" + dir + "/mtoolsrc", "LC_ALL=" + locale};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  write_text(dir + "/mtoolsrc", "");
  pid_t pid = 0;
  // -1 stands for a failed spawn and, below, for a program ended by a signal; real exit statuses
  // are 0 to 255.
  if (posix_spawnp(&pid, command.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace brv::testing
