// What `-e` leaves in a destination where things stand in the way: the image
// itself, a FIFO, a hard link to a file elsewhere. The real binary, the real
// file system.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

const std::vector<std::string> kUtf8 = {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8"};

struct Row {
  const char* what;
  // What stands under the name OTHER.TXT in the destination before the run.
  void (*prepare)(const std::string& dir);
  std::string message;  // the line about OTHER.TXT
  int status;
};

TEST(WriteOut, WhatStandsInTheWayIsLeftAsItIs) {
  const Row rows[] = {
      {"a FIFO", [](const std::string& d) { ASSERT_EQ(mkfifo((d + "/OTHER.TXT").c_str(), 0600), 0); },
       "\"OTHER.TXT\" ./OTHER.TXT is not a regular file; not copied.\n", 1},
      {"a hard link to a file outside",
       [](const std::string& d) {
         write_text(d + "/../outside.txt", "outside");
         ASSERT_EQ(link((d + "/../outside.txt").c_str(), (d + "/OTHER.TXT").c_str()), 0);
       },
       "\"OTHER.TXT\" \n", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string root = make_temp_dir();
    const std::string dir = root + "/work";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    FatBuilder disk;
    disk.add_file(0, "OTHER.TXT", "from the image");
    disk.add_file(0, "NEXT.TXT", "next");
    write_file(root + "/DISK.IMG", disk.image());
    row.prepare(dir);
    const ProcessResult r = run_brv({"-e", "../DISK.IMG"}, "", kUtf8, dir);
    EXPECT_EQ(r.status, row.status) << r.out << r.err;
    EXPECT_NE(r.out.find(row.message), std::string::npos) << r.out;
    EXPECT_EQ(read_all(dir + "/NEXT.TXT"), "next");
    if (std::string(row.what) == "a hard link to a file outside") {
      EXPECT_EQ(read_all(dir + "/OTHER.TXT"), "from the image");
      EXPECT_EQ(read_all(root + "/outside.txt"), "outside");
    }
  }
}

// -n: files already in the destination stay as they are, each one said.
TEST(WriteOut, NeverOverwriteKeepsExistingFiles) {
  const std::string dir = make_temp_dir();
  FatBuilder disk;
  disk.add_file(0, "OLD.TXT", "from the image");
  disk.add_file(0, "NEW.TXT", "new");
  write_file(dir + "/DISK.IMG", disk.image());
  for (const std::string option : {"-n", "-N"}) {
    SCOPED_TRACE(option);
    const std::string out = "out" + option;
    ASSERT_EQ(mkdir((dir + "/" + out).c_str(), 0755), 0);
    write_text(dir + "/" + out + "/OLD.TXT", "was here");
    const ProcessResult r = run_brv({option, "-e" + out, "DISK.IMG"}, "", kUtf8, dir);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("\"OLD.TXT\" " + out + "/OLD.TXT exists; kept.\n"), std::string::npos) << r.out;
    EXPECT_EQ(read_all(dir + "/" + out + "/OLD.TXT"), "was here");
    EXPECT_EQ(read_all(dir + "/" + out + "/NEW.TXT"), "new");
    EXPECT_NE(r.err.find("brv: 1 files copied, 0 damaged, 1 not copied\n"), std::string::npos) << r.err;
  }
}

// The image's own directory as the destination, and the disk holding a file
// of the image's name: the image is never written over.
TEST(WriteOut, TheImageItselfIsNeverWrittenOver) {
  const std::string dir = make_temp_dir();
  FatBuilder disk;
  disk.add_file(0, "SELF.HDM", "a file that bears the image's name");
  disk.add_file(0, "NEXT.TXT", "next");
  const std::vector<std::uint8_t> bytes = disk.image();
  write_file(dir + "/SELF.HDM", bytes);
  const ProcessResult r = run_brv({"-e", "SELF.HDM"}, "", kUtf8, dir);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("\"SELF.HDM\" ./SELF.HDM is an image being read; not copied.\n"), std::string::npos) << r.out;
  const std::string after = read_all(dir + "/SELF.HDM");
  EXPECT_EQ(after, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(read_all(dir + "/NEXT.TXT"), "next");
}

}  // namespace
}  // namespace brv::testing
