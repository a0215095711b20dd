#include "shell/session.h"

#include "disk/detect.h"
#include "image/open_image.h"

namespace brv {
namespace {

constexpr const char* kReport =
    "\n   sector size = %d Byte\n  crastor size = %d sector\n  FAT location = %d sector\n"
    "FAT copynumber = %d\n      FAT size = %d sector\nMax root files = %d files\n\n";
constexpr std::string_view kReportHelp = "(help:コマンド説明)\n";

void print_geometry_report(Console& console, const DiskGeometry& g) {
  console.printf(kReport, g.bytes_per_sector, g.sectors_per_cluster, g.reserved_sectors, g.fat_count,
                 g.sectors_per_fat, g.root_entries);
  console.print_text(kReportHelp);
}

// Opens disk `index` of the image and reports it; false when it cannot be
// used. `count` gets the number of disks the image holds.
bool open_and_report(Session& session, const std::string& path, std::size_t index, std::size_t& count) {
  Console& console = session.console;
  count = 0;
  auto file = session.host.open(path);
  if (!file) {
    console.print("can't open ");
    console.print_host_name(path);
    console.print("\n");
    return false;
  }
  const Container container = detect(*file, path, DiskOptions{session.options.opt_force_dcu});
  if (container == Container::dcu) console.print_line("This file is DCUfile");
  const std::vector<DiskInImage> disks = open_disks(std::move(file), container);
  count = disks.size();
  if (disks.empty()) {
    console.print_line("error");
    return false;
  }
  if (index >= disks.size()) {
    console.print_host_name(path);
    console.printf(": no disk %zu in this image, which holds %zu\n", index + 1, disks.size());
    return false;
  }
  const DiskInImage& disk = disks[index];
  if (disks.size() > 1) {
    console.printf("Disk %zu of %zu", index + 1, disks.size());
    if (!disk.name.empty()) {
      console.print(": ");
      console.print_name(disk.name);
    }
    console.print("\n");
  }
  ImageOpen opened = open_image(Volume::whole(disk.disk), session.options.opt_force_2hd);
  if (opened.refusal == OpenRefusal::not_fat) {
    console.print_host_name(path);
    console.print(": not a FAT disk image\n");
    return false;
  }
  if (!opened.image) {
    console.print_line("error");
    return false;
  }
  session.image = std::move(*opened.image);
  print_geometry_report(console, session.image.geometry());
  if (!opened.note.empty()) console.print_text_line(opened.note);
  if (!disk.description.empty()) console.print_text_line(disk.description);
  return true;
}

}  // namespace

std::size_t open_session_image(Session& session, const std::string& path, std::size_t index) {
  session.image.close();
  session.cwd.set_no_file();
  std::size_t count = 0;
  if (open_and_report(session, path, index, count)) {
    session.cwd.set_image(path);
  } else {
    session.had_failure = true;
  }
  return count;
}

std::size_t chosen_disk(const Session& session) {
  return session.options.opt_volume == 0 ? 0 : session.options.opt_volume - 1;
}

bool require_open_image(Session& session) {
  if (session.image.is_open()) return true;
  session.console.print_line("Please open file\n");
  return false;
}

}  // namespace brv
