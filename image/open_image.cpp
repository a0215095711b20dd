#include "image/open_image.h"

#include <array>

#include "match/match_pattern.h"

namespace brv {
namespace {

constexpr const char* kReport =
    "\n   sector size = %d Byte\n  crastor size = %d sector\n  FAT location = %d sector\n"
    "FAT copynumber = %d\n      FAT size = %d sector\nMax root files = %d files\n\n";
constexpr std::string_view kReportHelp = "(help:コマンド説明)\n";

}  // namespace

bool path_is_dcu(const std::string& path, bool force_dcu) {
  if (force_dcu) return true;
  if (path.size() < 3) return false;
  const std::string_view tail = std::string_view(path).substr(path.size() - 3);
  return match_pattern(tail, "dcp") || match_pattern(tail, "dcu");
}

bool open_image(ImageState& image, const std::string& path, const ImageOptions& options,
                ImageOpener& opener, Console& console) {
  image.close();
  const bool dcu = path_is_dcu(path, options.force_dcu);
  auto file = opener.open(path);
  if (!file) {
    console.print("can't open ");
    console.print_host(path);
    console.print("\n");
    return false;
  }
  if (dcu) console.print_line("This file is DCUfile");

  SectorSource disk(std::move(file), dcu ? kDcuHeaderSize : 0);
  std::array<std::uint8_t, 24> boot{};
  disk.read(0, boot);

  DiskGeometry g;
  if (options.force_2hd) {
    g = DiskGeometry::fixed_2hd();
  } else {
    g = DiskGeometry::from_boot_record(boot);
    if ((g.bytes_per_sector & 0x1FFu) != 0) {
      console.print_line("error");
      return false;
    }
  }
  image.attach(std::move(disk), g, dcu);

  console.printf(kReport, g.bytes_per_sector, g.sectors_per_cluster, g.reserved_sectors, g.fat_count,
                 g.sectors_per_fat, g.root_entries);
  console.print_text(kReportHelp);
  return true;
}

}  // namespace brv
