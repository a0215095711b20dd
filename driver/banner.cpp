#include "driver/banner.h"

namespace brv {
namespace {

constexpr std::string_view kBanner =
    "\a#=================================#\n"
    "H                                 H\n"
    "H         << Brevanto >>          H\n"
    "H                        Ver1.1   H\n"
    "#=================================#\n"
    "              +---------------------------------+\n"
    "              |  PC-9801 disk image browser     |\n"
    "              +---------------------------------+\n"
    "                               +------------------------------+\n"
    "                               |  read-only FAT12/16/32       |\n"
    "                               |  floppies, hard disks, Linux |\n"
    "                               +------------------------------+";

constexpr std::string_view kUsage =
    "\n使い方: >BRV.EXE [option] filename\n\noptions: -h  使い方の表示（この画面）\n"
    "         -e[コピー先]\n"
    "             指定されたディスクイメージファイル内のファイルを全て\n"
    "             コピー先にコピー。コピー先を省略するとカレントディレ\n"
    "             クトリにコピーされる  例、-eD:\\soft\\ \n"
    "         -2  強制2HDモード\n"
    "         -d  強制DCUモード\n"
    "         -n  既存のファイルを上書きしない\n"
    "         -pN 複数のディスクや区画を含むイメージのN番目だけを扱う\n";

}  // namespace

void print_banner(Console& console) { console.print_line(kBanner); }

void print_usage(Console& console) { console.print_text_line(kUsage); }

}  // namespace brv
