#include "shell/session.h"

#include <algorithm>

#include "disk/containers.h"
#include "disk/detect.h"
#include "image/open_image.h"
#include "shell/image_volumes.h"

namespace brv {
namespace {

constexpr const char* kReport =
    "\n   sector size = %d Byte\n  crastor size = %d sector\n  FAT location = %d sector\n"
    "FAT copynumber = %d\n      FAT size = %d sector\nMax root files = %d files\n\n";
// A PC-98 table keeps 16 bytes of name.
constexpr std::size_t kNameColumns = 16;

void print_geometry_report(Console& console, const DiskGeometry& g) {
  console.printf(kReport, g.bytes_per_sector, g.sectors_per_cluster, g.reserved_sectors, g.fat_count,
                 g.sectors_per_fat, g.root_entries);
  console.print_text(console.text(TextId::report_help_hint));
}

std::string_view scheme_title(PartitionScheme scheme) {
  return scheme == PartitionScheme::pc98 ? "PC-98 partition table:\n" : "PC/AT partition table:\n";
}

// The table of a partitioned disk, one line a volume: its number in the
// image, name, system, size and state.
void print_volume_table(Console& console, const std::vector<ImageVolume>& volumes, const ImageVolume& one) {
  console.print(scheme_title(one.scheme));
  for (std::size_t i = one.first_of_disk; i < one.first_of_disk + one.of_disk; ++i) {
    const FoundVolume& v = volumes[i].found;
    console.printf("%4zu  ", i + 1);
    console.print_name(v.name);
    if (v.name.size() < kNameColumns) console.print(std::string(kNameColumns - v.name.size(), ' '));
    const double mib = static_cast<double>(v.sector_count) * v.sector_size / (1024.0 * 1024.0);
    console.printf("  %-10s%10.1f MiB", v.type.c_str(), mib);
    if (one.scheme == PartitionScheme::pc98) {
      console.print(v.active ? "  active" : "  sleeping");
    } else if (v.active) {
      console.print("  active");
    }
    console.print("\n");
  }
}

// "Disk N of M: NAME" for a disk of several, "Volume N of M: NAME" for a
// volume of a partitioned disk.
void print_place(Console& console, const ImageVolume& one, std::size_t index, std::size_t volumes,
                 std::size_t disks) {
  if (disks > 1 && one.scheme == PartitionScheme::none) {
    console.printf("Disk %zu of %zu", one.disk_index + 1, disks);
    if (!one.disk->name.empty()) {
      console.print(": ");
      console.print_name(one.disk->name);
    }
    console.print("\n");
  }
  if (one.scheme != PartitionScheme::none) {
    console.printf("Volume %zu of %zu", index + 1, volumes);
    if (!one.found.name.empty()) {
      console.print(": ");
      console.print_name(one.found.name);
    }
    console.print("\n");
  }
}

// Opens volume `index` of the image and reports it; false when it cannot be
// used. `opening` gets the number of volumes and whether this one was
// skipped as no FAT volume.
bool open_and_report(Session& session, const std::string& path, std::size_t index, bool list_volumes,
                     ImageOpening& opening) {
  Console& console = session.console;
  auto file = session.host.open(path);
  if (!file) {
    console.print("can't open ");
    console.print_host_name(path);
    console.print("\n");
    return false;
  }
  const Result<OpenedContainer> container = open_container(std::move(file), path, {session.options.opt_force_dcu});
  if (!container) {
    console.print_line("error");
    return false;
  }
  if (container->format == &kDcuFormat) console.print_line("This file is DCUfile");
  for (const Message& note : container->notes) console.print_text_line(message_text(note, console.language()));
  const std::vector<DiskInImage>& disks = container->disks;
  const std::vector<ImageVolume> volumes = image_volumes(disks);
  opening.volumes = volumes.size();
  if (index >= volumes.size()) {
    const bool partitioned = std::any_of(volumes.begin(), volumes.end(),
                                         [](const ImageVolume& v) { return v.scheme != PartitionScheme::none; });
    console.print_host_name(path);
    console.printf(": no %s %zu in this image, which holds %zu\n", partitioned ? "volume" : "disk", index + 1,
                   volumes.size());
    return false;
  }
  const ImageVolume& one = volumes[index];
  if (list_volumes && one.scheme != PartitionScheme::none) print_volume_table(console, volumes, one);
  print_place(console, one, index, volumes.size(), disks.size());
  if (!one.found.fat) {
    console.print("not a FAT volume (" + one.found.type + "): skipped\n");
    opening.skipped = true;
    return false;
  }
  ImageOpen opened = open_image(one.found.volume, session.options.opt_force_2hd);
  if (opened.refusal == OpenRefusal::not_fat) {
    console.print_host_name(path);
    if (one.scheme == PartitionScheme::none) {
      console.print(": not a FAT disk image\n");
    } else {
      console.printf(": volume %zu holds no FAT file system\n", index + 1);
    }
    return false;
  }
  if (!opened.image) {
    console.print_line("error");
    return false;
  }
  session.image = std::move(*opened.image);
  print_geometry_report(console, session.image.geometry());
  if (!opened.note.empty()) console.print_text_line(opened.note);
  if (one.disk->description) console.print_text_line(description_text(*one.disk->description, console.language()));
  if (!one.disk->notes.empty()) console.print_text_line(notes_text(one.disk->notes, console.language()));
  return true;
}

}  // namespace

ImageOpening open_session_image(Session& session, const std::string& path, std::size_t index,
                                bool list_volumes) {
  session.image.close();
  session.cwd.set_no_file();
  ImageOpening opening;
  if (open_and_report(session, path, index, list_volumes, opening)) {
    session.cwd.set_image(path);
  } else if (!opening.skipped) {
    session.had_failure = true;
  }
  return opening;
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
