/*
 * Writes the program's fixed banner and its usage text to the console it is given.
 */
#include "driver/banner.h"

namespace brv {
namespace {

// Adjacent literals join into one string, with no line end after the last row. The leading \a is
// the bell character and takes no column on screen.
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

}  // namespace

void print_banner(Console& console) { console.print_line(kBanner); }

// Unlike the banner, this text is looked up in the console by its id.
void print_usage(Console& console) { console.print_text_line(console.text(TextId::usage)); }

}  // namespace brv
