// Builds the sample disk that `make demo` opens: a PC-98 2HD FAT12 disk
// (1024-byte sectors, 1232 of them) with a few dated text files, one with a
// Japanese name and Japanese contents, and a tree two levels deep. It writes
// SAMPLE.IMG (a plain sector dump) and SAMPLE.DCU (the same disk behind a
// 162-byte DCU header) into the folder it is given.
#include <cstdio>
#include <string>

#include "console/codec.h"
#include "tests/support/fat_builder.h"

using brv::utf8_to_cp932;
using brv::testing::dos_date;
using brv::testing::dos_time;
using brv::testing::FatBuilder;

namespace {

std::string readme() {
  std::string text =
      "Sample disk for brv\r\n"
      "===================\r\n"
      "\r\n"
      "This is a PC-9801 2HD disk: 1024-byte sectors, 77 tracks on\r\n"
      "two sides, 8 sectors a track, 1232 sectors in all.\r\n"
      "\r\n"
      "Try these at the prompt:\r\n"
      "  dir            list this directory\r\n"
      "  cd DOCS        go down into DOCS\r\n"
      "  cd ..          and back up\r\n"
      "  cat *.TXT      show the text files\r\n"
      "  copy * out     copy everything into ./out\r\n"
      "  help           all the commands\r\n"
      "  end            leave\r\n"
      "\r\n";
  for (int i = 1; i <= 10; ++i) text += "line " + std::to_string(i) + " of the long tail\r\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  FatBuilder disk;
  disk.add_volume_label("PC98 SAMPLE");
  disk.add_file(0, "README.TXT", readme(), dos_date(1995, 3, 3), dos_time(12, 34, 56));
  disk.add_file(0, utf8_to_cp932("日本語.TXT"),
                utf8_to_cp932("これは日本語のテキストです。\r\n"
                              "ＰＣ－９８０１のフロッピーディスクから読みました。\r\n"
                              "半角ｶﾀｶﾅも使えます。\r\n"),
                dos_date(1993, 11, 20), dos_time(9, 5, 0));
  disk.add_file(0, "MAKEFILE", "all:\r\n\tcl /AS hello.c\r\n", dos_date(1991, 7, 1), dos_time(18, 0, 0));
  const auto docs = disk.add_dir(0, "DOCS", dos_date(1994, 1, 15), dos_time(10, 0, 0));
  disk.add_file(docs, "MANUAL.DOC", "The manual of the sample disk.\r\n", dos_date(1994, 1, 15), dos_time(10, 2, 0));
  const auto sub = disk.add_dir(docs, "SUB", dos_date(1994, 2, 1), dos_time(8, 30, 0));
  disk.add_file(sub, "DEEP.TXT", "Two levels down.\r\n", dos_date(1994, 2, 1), dos_time(8, 31, 0));
  const auto soft = disk.add_dir(0, utf8_to_cp932("ソフト"), dos_date(1996, 5, 5), dos_time(15, 15, 0));
  disk.add_file(soft, "GAME.BAS", "10 PRINT \"HELLO\"\r\n20 GOTO 10\r\n", dos_date(1986, 4, 1), dos_time(0, 0, 0));

  brv::testing::write_file(dir + "/SAMPLE.IMG", disk.image(false));
  brv::testing::write_file(dir + "/SAMPLE.DCU", disk.image(true));
  return 0;
}
