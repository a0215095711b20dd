#include "shell/session.h"

#include "disk/containers.h"
#include "image/file_system.h"

namespace brv {
namespace {

constexpr const char* kReport =
    "\n   sector size = %u Byte\n  crastor size = %u sector\n  FAT location = %u sector\n"
    "FAT copynumber = %u\n      FAT size = %u sector\nMax root files = %u files\n\n";
// A PC-98 table keeps 16 bytes of name.
constexpr std::size_t kNameColumns = 16;

void print_geometry_report(Console& console, const GeometryReport& g) {
  console.printf(kReport, unsigned{g.sector_size}, unsigned{g.cluster_size}, unsigned{g.fat_location},
                 unsigned{g.fat_copies}, static_cast<unsigned>(g.fat_size), unsigned{g.max_root_files});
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
    if (v.rejected) {
      // An entry that breaks a rule has no size to give; the note said why.
      console.printf("  %-10s%14s", v.type.c_str(), "");
      // In English as "active" and "sleeping" are, so that one listing
      // speaks one language.
      console.print("  rejected");
      console.print("\n");
      continue;
    }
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
void print_place(Console& console, const OpenedImage& image, const ImageVolume& one, std::size_t index) {
  const DiskInImage& disk = image.disk_of(one);
  if (image.disks.size() > 1 && one.scheme == PartitionScheme::none) {
    console.printf("Disk %zu of %zu", one.disk_index + 1, image.disks.size());
    if (!disk.name.empty()) {
      console.print(": ");
      console.print_name(disk.name);
    }
    console.print("\n");
  }
  if (one.scheme != PartitionScheme::none) {
    console.printf("Volume %zu of %zu", index + 1, image.volumes.size());
    if (!one.found.name.empty()) {
      console.print(": ");
      console.print_name(one.found.name);
    }
    console.print("\n");
  }
}

// Whether the file was read as a DCU image, which the user is told.
bool read_as_dcu(const OpenedImage& image) { return image.format == &kDcuFormat; }

// Volume `index` of `image`, reported, and opened as the session's image.
VolumeChoice choose_and_report(Session& session, const OpenedImage& image, std::size_t index, bool list_table) {
  Console& console = session.console;
  if (index >= image.volumes.size()) {
    console.print_host_name(image.path);
    console.printf(": no %s %zu in this image, which holds %zu\n", image.partitioned() ? "volume" : "disk", index + 1,
                   image.volumes.size());
    return VolumeChoice::failed;
  }
  const ImageVolume& one = image.volumes[index];
  if (list_table && one.scheme != PartitionScheme::none) print_volume_table(console, image.volumes, one);
  print_place(console, image, one, index);
  if (one.found.rejected) {
    // Passed over like a volume of another system, but the table was
    // broken, which the run's status tells.
    console.print_text_line(note_text(*one.found.rejected));
    session.had_failure = true;
    return VolumeChoice::skipped;
  }
  if (!one.found.fat) {
    console.print("not a FAT volume (" + one.found.type + "): skipped\n");
    return VolumeChoice::skipped;
  }
  Result<std::unique_ptr<FileSystem>> opened = open_file_system(one.found.volume, session.options.opt_force_2hd);
  if (!opened && opened.error().id == MessageId::no_file_system) {
    console.print_host_name(image.path);
    if (one.scheme == PartitionScheme::none) {
      console.print(": not a FAT disk image\n");
    } else {
      console.printf(": volume %zu holds no FAT file system\n", index + 1);
    }
    return VolumeChoice::failed;
  }
  if (!opened) {
    // "error" stays the first line, as scripts look for it; the reason follows.
    console.print_line("error");
    console.print_text_line(note_text(opened.error()));
    return VolumeChoice::failed;
  }
  session.file_system = std::move(*opened);
  print_geometry_report(console, session.file_system->geometry_report());
  if (const auto note = session.file_system->opening_note()) console.print_text_line(note_text(*note));
  const DiskInImage& disk = image.disk_of(one);
  if (disk.description) console.print_text_line(description_text(*disk.description, Language::english));
  if (!disk.notes.empty()) console.print_text_line(notes_text(disk.notes, Language::english));
  return VolumeChoice::opened;
}

}  // namespace

std::shared_ptr<const OpenedImage> load_image_file(Session& session, const std::string& path) {
  Console& console = session.console;
  session.file_system.reset();
  session.cwd.set_no_file();
  session.opened.reset();
  auto opened_file = session.host.open(path);
  if (!opened_file) {
    console.print("can't open ");
    console.print_host_name(path);
    console.print("\n");
    session.had_failure = true;
    return nullptr;
  }
  Result<OpenedImage> read =
      open_image_file(std::move(opened_file).value(), path, DiskOptions{session.options.opt_force_dcu},
                      [](const Volume& v) { return holds_boot_sector(v); });
  if (!read) {
    if (read.error().id == MessageId::container_out_of_memory) console.print_text_line(note_text(read.error()));
    console.print_line("error");
    session.had_failure = true;
    return nullptr;
  }
  if (read_as_dcu(*read)) console.print_line("This file is DCUfile");
  for (const Message& note : read->notes) console.print_text_line(note_text(note));
  session.opened = std::make_shared<const OpenedImage>(std::move(read).value());
  return session.opened;
}

VolumeChoice choose_volume(Session& session, std::shared_ptr<const OpenedImage> image, std::size_t index,
                           bool list_table) {
  session.file_system.reset();
  session.cwd.set_no_file();
  session.opened = std::move(image);
  const VolumeChoice choice = choose_and_report(session, *session.opened, index, list_table);
  if (choice == VolumeChoice::opened) session.cwd.set_image(session.opened->path);
  if (choice == VolumeChoice::failed) session.had_failure = true;
  return choice;
}

VolumeChoice open_new_image(Session& session, const std::string& path, std::size_t index) {
  session.host.protect(path);
  std::shared_ptr<const OpenedImage> image = load_image_file(session, path);
  if (!image) return VolumeChoice::failed;
  return choose_volume(session, std::move(image), index, true);
}

std::size_t chosen_volume(const Session& session) {
  return session.options.opt_volume == 0 ? 0 : session.options.opt_volume - 1;
}

bool require_open_image(Session& session) {
  if (session.file_system) return true;
  session.console.print_line("Please open file\n");
  return false;
}

}  // namespace brv
