#include "extract/extract_files.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "console/spinner.h"
#include "extract/copy_run.h"
#include "extract/entry_match.h"
#include "host/interrupt.h"

namespace brv {
namespace {

// The host time of an entry: its stored time, as the calendar has it.
LocalTime local_time_of(const FileEntry& e) {
  const DosDateTime t = e.stamp.clamped();
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

// What became of a file's bytes.
struct BytesCopied {
  FileDamage damage = FileDamage::none;
  Result<void> written;  // ok, or why a write to the host file failed
};

class Extractor {
 public:
  Extractor(const FileSystem& fs, Console& console, CopyRecord& record, const std::string& image_path)
      : fs_(fs),
        console_(console),
        record_(record),
        image_index_(record.image_index(image_path)),
        walk_(record.next_walk()),
        claimed_(fs.unit_count()),
        file_claimed_(fs.unit_count()),
        write_bound_(2 * fs.volume().size()) {}

  // Copies what matches in one directory; tells how the directory itself
  // falls short.
  FileDamage walk(std::string_view pattern, DirectoryId dir, HostDir& dest, std::uint32_t node) {
    return fs_.walk(dir, [&](const FileEntry& e) {
      if (interrupting_signal() != 0) return WalkStep::stop;
      const std::string stored = e.short_name.up_to_spaces();
      if (!entry_matches(e, stored, pattern)) return WalkStep::next;
      const EntryName name = copy_name(e);
      if (e.is_directory) {
        if (!e.is_dot_entry) copy_directory(e, name, dir, dest, node);
      } else if (!e.is_volume_label) {
        copy_file(e, name, dest, node);
      }
      return WalkStep::next;
    });
  }

  // Claims the units of the directory a copy starts in.
  void start_in(DirectoryId dir) { claim_units(*fs_.directory_units(dir)); }

  // A directory the image holds only in part is copied as far as it goes
  // and reported.
  void note_damaged_directory(FileDamage damage, const EntryName& name) {
    if (damage == FileDamage::none) return;
    ++record_.damaged;
    record_.reported = true;
    if (name.cp932.empty()) {
      console_.print("--");
    } else {
      quote(name);
    }
    console_.print(" ");
    console_.print(note_text(damage_message(damage)));
    console_.print(name.cp932.empty() ? " --\n" : "\n");
  }

  bool ok() const { return ok_; }

  // The sub-directory `name` of `dest`, as a directory of the tree is made;
  // nothing when it cannot be, which is reported.
  std::unique_ptr<HostDir> directory_below(HostDir& dest, const std::string& name) {
    const EntryName entry(name);
    auto made = dest.make_directory(entry);
    if (made) return std::move(made).value();
    ++record_.not_copied;
    record_.reported = true;
    refused(dest, entry, made.error());
    return nullptr;
  }

 private:
  // "NAME", as the terminal may show it: the long name, when there is one.
  void quote(const EntryName& name) {
    console_.print("\"");
    if (name.long_name.empty()) {
      console_.print_name(name.cp932);
    } else {
      console_.print_long_name(name.long_name);
    }
    console_.print("\"");
  }

  // Something is reported and an entry is left out.
  void not_copied() {
    ++record_.not_copied;
    record_.reported = true;
  }

  void cant_write(const std::string& path, int error) {
    console_.print("can't write ");
    console_.print_host_name(path);
    if (error != 0) {
      console_.print(": ");
      console_.print_host(std::strerror(error));
    }
    console_.print(".\n");
    ok_ = false;
  }

  void refused(const HostDir& dest, const EntryName& name, const Message& why) {
    const std::string path = dest.path_of(name);
    const char* reason = nullptr;
    switch (why.id) {
      case MessageId::host_symlink: reason = " is a symbolic link; not followed.\n"; break;
      case MessageId::host_not_regular: reason = " is not a regular file; not copied.\n"; break;
      case MessageId::host_open_image: reason = " is an image being read; not copied.\n"; break;
      case MessageId::host_exists: reason = " exists; kept.\n"; break;
      case MessageId::host_not_a_directory:
        console_.print("can't make directory ");
        console_.print_host_name(path);
        console_.print(": a file is in the way.\n");
        ok_ = false;
        return;
      default: cant_write(path, why.error); return;
    }
    console_.print_host_name(path);
    console_.print(reason);
    if (why.id != MessageId::host_exists) ok_ = false;
  }

  // A directory's units are claimed by the first directory that reaches
  // them: each unit of the image is walked at most once in a copy, so the
  // entries visited never exceed what the image holds, however its
  // directories point into each other.
  bool units_free(const std::vector<std::uint32_t>& units) const {
    return std::none_of(units.begin(), units.end(), [&](std::uint32_t u) { return claimed_.contains(u); });
  }
  void claim_units(const std::vector<std::uint32_t>& units) {
    for (const std::uint32_t u : units) claimed_.insert(u);
  }

  // A directory refused is reported once, however many entries lead to it.
  void refuse_directory(DirectoryId dir, const EntryName& name, const char* why) {
    not_copied();
    if (!refused_dirs_.insert(dir).second) return;
    quote(name);
    console_.print(std::string(" ") + why + "\n");
  }

  void copy_directory(const FileEntry& e, const EntryName& name, DirectoryId parent, HostDir& dest,
                      std::uint32_t node) {
    const DirectoryId dir = e.directory;
    const bool loops =
        fs_.is_root(dir) || dir == parent || std::find(ancestors_.begin(), ancestors_.end(), dir) != ancestors_.end();
    if (loops) {
      refuse_directory(dir, name, "leads back to a directory above it; not copied.");
      return;
    }
    if (ancestors_.size() + 1 >= kMaxDepth) {
      refuse_directory(dir, name, "lies too deep; not copied.");
      return;
    }
    const std::string host_name = dest.host_name(name);
    // A sound disk gives every directory units of its own. Copying one
    // that another entry reached already would copy the same entries again,
    // and directories that share units level after level multiply the
    // work without end.
    const auto units = fs_.directory_units(dir);
    if (!units_free(*units)) {
      refuse_directory(dir, name, "shares its clusters with a directory copied before it; not copied.");
      return;
    }
    if (record_.claim(node, host_name, walk_, image_index_).same_walk) {
      not_copied();
      quote(name);
      console_.print(" has the same name as an entry before it; not copied.\n");
      return;
    }
    auto made = dest.make_directory(name);
    if (!made) {
      not_copied();
      refused(dest, name, made.error());
      return;
    }
    const auto sub = std::move(made).value();
    claim_units(*units);
    copy_tree(e, name, parent, *sub, record_.directory(node, host_name), dest);
  }

  // The tree of directory entry `e`, into `sub`, made for it in `dest`.
  void copy_tree(const FileEntry& e, const EntryName& name, DirectoryId parent, HostDir& sub, std::uint32_t node,
                 HostDir& dest) {
    ancestors_.push_back(parent);
    const FileDamage damage = walk("*", e.directory, sub, node);
    ancestors_.pop_back();
    note_damaged_directory(damage, name);
    if (const Result<void> timed = sub.set_times(local_time_of(e)); !timed) {
      record_.reported = true;
      cant_write(dest.path_of(name), timed.error().error);
    }
  }

  void copy_file(const FileEntry& e, const EntryName& name, HostDir& dest, std::uint32_t node) {
    quote(name);
    console_.print(" ");
    const std::string host_name = dest.host_name(name);
    const CopyRecord::Claim claim = record_.claim(node, host_name, walk_, image_index_);
    if (claim.same_walk) {
      not_copied();
      console_.print("has the same name as an entry before it; not copied.\n");
      return;
    }
    if (written_ >= write_bound_ && shares_units(e)) {
      not_copied();
      console_.print(note_text(Message{MessageId::file_cross_linked_bound, 0, {}, {}}));
      console_.print("\n");
      return;
    }
    auto created = dest.create_file(name);
    if (!created) {
      not_copied();
      refused(dest, name, created.error());
      return;
    }
    const auto file = std::move(created).value();
    const BytesCopied copied = copy_bytes(e, *file);
    finish_file(e, dest.path_of(name), *file, copied, claim);
  }

  // A sound disk gives every file units of its own. Files whose chains
  // join share the units after the join: each is copied and said to be
  // cross-linked, until the copy has written twice the volume's size; from
  // then on a file that shares units is not copied, so that thousands of
  // entries on one chain cannot multiply the output without end.
  bool shares_units(const FileEntry& e) const {
    const auto runs = fs_.file_runs(e);
    while (const std::optional<FileRun> run = runs->next())
      for (std::uint64_t u = run->first_unit, end = units_end(*run); u < end; ++u)
        if (file_claimed_.contains(u)) return true;
    return false;
  }
  std::uint64_t units_end(const FileRun& run) const {
    return std::min<std::uint64_t>(std::uint64_t{run.first_unit} + run.units, fs_.unit_count());
  }
  // Claims the run's units; whether a file before claimed one of them.
  bool claim_file_units(const FileRun& run) {
    bool shared = false;
    for (std::uint64_t u = run.first_unit, end = units_end(run); u < end; ++u) {
      shared = shared || file_claimed_.contains(u);
      file_claimed_.insert(u);
    }
    return shared;
  }

  // The file's bytes, run after run, with the spinner moving a step a unit;
  // an interrupt stops the copy between two runs.
  BytesCopied copy_bytes(const FileEntry& e, HostFile& file) {
    const auto runs = fs_.file_runs(e);
    BytesCopied copied;
    std::uint64_t offset = 0;
    int spinner = 0;
    bool shared = false;
    std::uint64_t held = 0;
    while (copied.written && interrupting_signal() == 0) {
      const std::optional<FileRun> run = runs->next();
      if (!run) break;
      const RunCopy copy = copy_run(fs_.volume(), *run, file, offset);
      spinner_steps(console_, spinner, run->units);
      copied.written = copy.written;
      if (claim_file_units(*run)) shared = true;
      if (run->read_error && copied.damage == FileDamage::none) copied.damage = FileDamage::read_error;
      if (copy.beyond_image || run->chain_not_in_image) copied.damage = FileDamage::not_in_image;
      offset += run->length;
      held += run->held;
    }
    spinner_end(console_, spinner);
    written_ += held;
    if (shared && (copied.damage == FileDamage::none || copied.damage == FileDamage::read_error))
      copied.damage = FileDamage::cross_linked;
    if (offset < e.size) copied.damage = FileDamage::chain_short;
    return copied;
  }

  // Ends the file's line and keeps the file, or gives it up: interrupted,
  // a write failed, or it cannot be finished.
  void finish_file(const FileEntry& e, const std::string& path, HostFile& file, const BytesCopied& copied,
                   const CopyRecord::Claim& claim) {
    if (interrupting_signal() != 0) {
      file.abandon();
      not_copied();
      console_.print(" interrupted; not copied.\n");
      return;
    }
    if (!copied.written) {
      const int error = copied.written.error().error;
      file.abandon();
      not_copied();
      console_.print("\n");
      cant_write(path, error);
      return;
    }
    if (copied.damage != FileDamage::none) {
      console_.print(" ");
      console_.print(note_text(damage_message(copied.damage)));
    }
    console_.print("\n");
    if (const Result<void> finished = file.finish(e.size, local_time_of(e)); !finished) {
      not_copied();
      cant_write(path, finished.error().error);
      return;
    }
    ++record_.copied;
    if (copied.damage != FileDamage::none) {
      ++record_.damaged;
      record_.reported = true;
    }
    if (claim.other_image) note_replaced(path, *claim.other_image);
  }

  void note_replaced(const std::string& path, std::uint32_t other_image) {
    record_.reported = true;
    console_.print_host_name(path);
    console_.print(" replaces the file copied from ");
    console_.print_host_name(record_.image_path(other_image));
    console_.print(".\n");
  }

  const FileSystem& fs_;
  Console& console_;
  CopyRecord& record_;
  std::uint32_t image_index_;
  std::uint32_t walk_;
  std::vector<DirectoryId> ancestors_;
  UnitSet claimed_;                     // directory units walked in this copy, by number
  UnitSet file_claimed_;                // file units copied in this copy, by number
  std::uint64_t written_ = 0;           // bytes of files this copy has written, not counting holes
  std::uint64_t write_bound_;           // past it, files that share units are not copied
  std::set<DirectoryId> refused_dirs_;  // the directories reported
  bool ok_ = true;
};

}  // namespace

bool extract_files(const FileSystem& fs, Console& console, std::string_view pattern, DirectoryId dir, HostDir& dest) {
  CopyRecord record;
  return extract_files(fs, console, pattern, dir, dest, record, "");
}

bool extract_files(const FileSystem& fs, Console& console, std::string_view pattern, DirectoryId dir, HostDir& dest,
                   CopyRecord& record, const std::string& image_path) {
  Extractor extractor(fs, console, record, image_path);
  extractor.start_in(dir);
  extractor.note_damaged_directory(extractor.walk(pattern, dir, dest, record.destination(dest.path_of(""))),
                                   EntryName(""));
  return extractor.ok();
}

bool extract_files_below(const FileSystem& fs, Console& console, std::string_view pattern, DirectoryId dir,
                         HostDir& dest, const std::string& below, CopyRecord& record, const std::string& image_path) {
  Extractor extractor(fs, console, record, image_path);
  const std::unique_ptr<HostDir> sub = extractor.directory_below(dest, below);
  if (!sub) return false;
  extractor.start_in(dir);
  extractor.note_damaged_directory(extractor.walk(pattern, dir, *sub, record.destination(sub->path_of(""))),
                                   EntryName(""));
  return extractor.ok();
}

}  // namespace brv
