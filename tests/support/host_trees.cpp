#include "tests/support/host_trees.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "tests/support/test_data.h"

namespace brv::testing {

namespace fs = std::filesystem;

std::map<std::string, TreeEntry> tree_of(const std::string& root) {
  std::map<std::string, TreeEntry> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    const bool dir = e.is_directory();
    out[rel] = TreeEntry{dir ? "" : read_all(e.path().string()), dir, lstat_of(e.path().string()).st_mtim.tv_sec};
  }
  return out;
}

int run_mtools(const std::string& command, const std::vector<std::string>& args, const std::string& dir,
               const std::string& locale) {
  std::vector<std::string> all = {command};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC", "MTOOLS_SKIP_CHECK=1", "MTOOLSRC=" + dir + "/mtoolsrc",
                                  "LC_ALL=" + locale};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  write_text(dir + "/mtoolsrc", "");
  pid_t pid = 0;
  if (posix_spawnp(&pid, command.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace brv::testing
