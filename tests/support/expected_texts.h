/*
 * Holds the texts the tests compare with the program's output, in Japanese and English, and one
 * function that formats the geometry report for other disks. The Japanese and English constants
 * come in pairs, except that the Japanese report hint is written into the reports themselves.
 * Whitespace and line ends are part of each value.
 */
#pragma once
#include <cstdio>
#include <string>

// The program's own texts as a UTF-8 terminal receives them: the tests
// expect them byte for byte (in a Shift-JIS locale, as sjis() of these).
namespace brv::testing {

// Adjacent literals join into one string, so the places where the source lines break mean nothing;
// the spaces at their ends do count.
inline constexpr const char* kUsage =
    "\n使い方: brv [option] filename ...\n\noptions: -h  使い方の表示（この画面）\n         -e[コピー先]\n             "
    "指定されたディスクイメージファイル内のファイルを全て\n             "
    "コピー先にコピー。コピー先を省略するとカレントディレ\n             クトリにコピーされる  例、-e/tmp/out/\n        "
    " -2  強制2HDモード\n         -d  強制DCUモード\n         -n  既存のファイルを上書きしない\n         -pN "
    "複数のディスクや区画を含むイメージのN番目だけを扱う\n         --help     使い方を表示して終了\n         --version "
    " バージョンを表示して終了\n\n例: brv disk.hdm\n    brv -e/tmp/out/ '*.hdm'\n";

inline constexpr const char* kUsageEnglish =
    "\nUsage: brv [option] filename ...\n\noptions: -h  show this usage\n         -e[destination]\n             copy "
    "every file of the disk images to the destination;\n             without one, to the current directory  e.g. "
    "-e/tmp/out/\n         -2  force 2HD mode\n         -d  force DCU mode\n         -n  never overwrite a file "
    "already there\n         -pN take only the Nth disk or partition of an image holding several\n         --help     "
    "show this usage and exit\n         --version  show the version and exit\n\ne.g. brv disk.hdm\n     brv "
    "-e/tmp/out/ '*.hdm'\n";

// The same text as geometry_report(1024, 1, 1, 2, 2, 192), written out in full so that it does not
// depend on the formatter.
inline constexpr const char* kReport2hd =
    "\n   sector size = 1024 Byte\n  crastor size = 1 sector\n  FAT location = 1 sector\n"
    "FAT copynumber = 2\n      FAT size = 2 sector\nMax root files = 192 files\n\n(help:コマンド説明)\n";

// The geometry report of any six values.
inline std::string geometry_report(int bps, int spc, int reserved, int fats, int spf, int root) {
  // The fixed text takes under 150 bytes and six 32-bit numbers at most 66, sign included, so 300
  // leaves room to spare.
  char text[300];
  std::snprintf(text, sizeof text,
                "\n   sector size = %d Byte\n  crastor size = %d sector\n  FAT location = %d sector\n"
                "FAT copynumber = %d\n      FAT size = %d sector\nMax root files = %d files\n\n",
                bps, spc, reserved, fats, spf, root);
  // The hint is added outside the buffer, so its multi-byte characters take no part in the size
  // above.
  return std::string(text) + "(help:コマンド説明)\n";
}

// Full-width spaces and half-width katakana are deliberate parts of the value: an editor that
// normalises them changes the expected bytes.
inline constexpr const char* kHelpText =
    "\n------- Commands -------\nclose         今操作しているディスクイメージファイルを閉じる\nopen          "
    "ディスクイメージファイルを開く\ndir [/p]      ディスクイメージファイル内のファイルリスト表示\n　　　　　  "
    "　pオプションで１画面ごとにキー入力待ち\ncd dirname    ディスクイメージファイル内のディレクトリ移動\n            "
    "（\\は使用不可）  使用例. >cd ..  >cd bin\ncopy filename [コピー先]\n              "
    "ディスクイメージファイル内のファイルをコピー先にコピー（ワイル\n              "
    "ドカード使用可）　コピー先を省略するとカレントディレクトリにな\n              る\ncat filename  "
    "ファイルの内容を表示（ワイルドカード使用可）\ntype filename 'cat'と同じ\nend           プログラムの終了\n. "
    "ｼｪﾙｺﾏﾝﾄﾞ    シェルのコマンドの実行\nhelp          コマンドの説明（この文章）\n\n";

// This hint and the pause text carry no line end, so a test that expects one has to add it.
inline constexpr const char* kOpenHint = "?filenameでファイルの検索（ワイルドカード使用可）";

inline constexpr const char* kPauseText = "準備が出来たらどれかキーを押してください...";

inline constexpr const char* kHelpTextEnglish =
    "\n------- Commands -------\nclose         close the disk image in use\nopen          open a disk image\ndir [/p]  "
    "    list the files of the disk image's directory\n              with /p, wait for a key after each screen\ncd "
    "dirname    change the directory inside the disk image\n              (not with \\)  e.g. >cd ..  >cd bin\ncopy "
    "filename [destination]\n              copy files of the disk image to the destination (wildcards\n              "
    "allowed); without a destination, to the current directory\ncat filename  show a file's contents (wildcards "
    "allowed)\ntype filename the same as 'cat'\nend           end the program\n. command     run a shell command\nhelp "
    "         describe the commands (this text)\n\n";
inline constexpr const char* kPauseTextEnglish = "Press any key when ready...";
inline constexpr const char* kOpenHintEnglish = "?filename lists the files that match (wildcards allowed)";
// Unlike the other two English hints this one ends its line, as the Japanese hint in the report
// does.
inline constexpr const char* kReportHintEnglish = "(help: the commands)\n";

}  // namespace brv::testing
