#include "extract/extract_files.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "console/spinner.h"
#include "extract/copy_run.h"
#include "host/interrupt.h"
#include "image/dir_walk.h"
#include "extract/entry_match.h"
#include "image/file_damage.h"

namespace brv {
namespace {

// The host time of an entry: its stored time, as the calendar has it.
LocalTime local_time_of(const DirEntry& e) {
  const DosDateTime t = e.stamp.clamped();
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

class Extractor {
 public:
  Extractor(const ImageState& image, Console& console, CopyRecord& record, const std::string& image_path)
      : image_(image), console_(console), record_(record), image_index_(record.image_index(image_path)),
        walk_(record.next_walk()), claimed_(std::size_t{image.highest_data_cluster()} + 1) {}

  // Copies what matches in one directory; tells how the directory itself
  // falls short.
  FileDamage walk(std::string_view pattern, Cluster dir_cluster, HostDir& dest, std::uint32_t node) {
    return walk_directory(image_, dir_cluster, [&](const DirEntry& e) {
      if (interrupting_signal() != 0) return WalkStep::stop;
      const std::string stored = e.copy_name();
      if (!entry_matches(e, stored, pattern)) return WalkStep::next;
      const EntryName name(host_safe(stored), e.long_name);
      if (e.is_directory()) {
        if (!e.is_dot_entry()) copy_directory(e, name, dir_cluster, dest, node);
      } else if (!e.is_volume()) {
        copy_file(e, name, dest, node);
      }
      return WalkStep::next;
    });
  }

  // Claims the clusters of the directory a copy starts in.
  void start_in(Cluster dir_cluster) {
    claim_clusters(*image_.directory_clusters(dir_cluster));
  }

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
    console_.print(damage_text(damage));
    console_.print(name.cp932.empty() ? " --\n" : "\n");
  }

  bool ok() const { return ok_; }

 private:
  // A '/' or NUL byte cannot stand in a host name. Neither is ever the trail
  // byte of a Shift-JIS character, so replacing them splits no character.
  static std::string host_safe(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    return name;
  }

  static bool writable_name(const std::string& host_name) {
    return !host_name.empty() && host_name != "." && host_name != "..";
  }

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
      case MessageId::host_symlink:
        reason = " is a symbolic link; not followed.\n";
        break;
      case MessageId::host_not_regular:
        reason = " is not a regular file; not copied.\n";
        break;
      case MessageId::host_open_image:
        reason = " is an image being read; not copied.\n";
        break;
      case MessageId::host_exists:
        reason = " exists; kept.\n";
        break;
      case MessageId::host_not_a_directory:
        console_.print("can't make directory ");
        console_.print_host_name(path);
        console_.print(": a file is in the way.\n");
        ok_ = false;
        return;
      default:
        cant_write(path, why.error);
        return;
    }
    console_.print_host_name(path);
    console_.print(reason);
    if (why.id != MessageId::host_exists) ok_ = false;
  }

  // A directory's clusters are claimed by the first directory that reaches
  // them: each cluster of the image is walked at most once in a copy, so
  // the entries visited never exceed what the image holds, however its
  // directories point into each other.
  bool clusters_free(const std::vector<Cluster>& chain) const {
    return std::none_of(chain.begin(), chain.end(), [&](Cluster c) { return claimed_[c]; });
  }
  void claim_clusters(const std::vector<Cluster>& chain) {
    for (const Cluster c : chain) claimed_[c] = true;
  }

  // A directory refused is reported once, however many entries lead to it.
  void refuse_directory(Cluster first, const EntryName& name, const char* why) {
    not_copied();
    if (!refused_dirs_.insert(first).second) return;
    quote(name);
    console_.print(std::string(" ") + why + "\n");
  }

  void copy_directory(const DirEntry& e, const EntryName& name, Cluster dir_cluster, HostDir& dest,
                      std::uint32_t node) {
    const Cluster first = image_.first_cluster(e);
    const bool loops = is_root_directory(first) || first == dir_cluster ||
                       std::find(ancestors_.begin(), ancestors_.end(), first) != ancestors_.end();
    if (loops) {
      refuse_directory(first, name, "leads back to a directory above it; not copied.");
      return;
    }
    if (ancestors_.size() + 1 >= kMaxDepth) {
      refuse_directory(first, name, "lies too deep; not copied.");
      return;
    }
    const std::string host_name = dest.host_name(name);
    if (!writable_name(host_name)) {
      not_copied();
      cant_write(dest.path_of(name), 0);
      return;
    }
    // A sound disk gives every directory clusters of its own. Copying one
    // that another entry reached already would copy the same entries again,
    // and directories that share clusters level after level multiply the
    // work without end.
    const auto chain = image_.directory_clusters(first);
    if (!clusters_free(*chain)) {
      refuse_directory(first, name, "shares its clusters with a directory copied before it; not copied.");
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
    claim_clusters(*chain);
    ancestors_.push_back(dir_cluster);
    const FileDamage damage = walk("*", first, *sub, record_.directory(node, host_name));
    ancestors_.pop_back();
    note_damaged_directory(damage, name);
    if (const Result<void> timed = sub->set_times(local_time_of(e)); !timed) {
      record_.reported = true;
      cant_write(dest.path_of(name), timed.error().error);
    }
  }

  void copy_file(const DirEntry& e, const EntryName& name, HostDir& dest, std::uint32_t node) {
    quote(name);
    console_.print(" ");
    const std::string host_name = dest.host_name(name);
    if (!writable_name(host_name)) {
      not_copied();
      cant_write(dest.path_of(name), 0);
      return;
    }
    const CopyRecord::Claim claim = record_.claim(node, host_name, walk_, image_index_);
    if (claim.same_walk) {
      not_copied();
      console_.print("has the same name as an entry before it; not copied.\n");
      return;
    }
    auto created = dest.create_file(name);
    if (!created) {
      not_copied();
      refused(dest, name, created.error());
      return;
    }
    const auto file = std::move(created).value();
    const std::uint32_t cluster = image_.geometry().cluster_size();
    const auto chain = image_.file_chain(e);
    const std::uint32_t per_run = cluster == 0 ? 0 : std::max<std::uint32_t>(1, kRunBytes / cluster);
    std::uint64_t offset = 0;
    std::uint32_t left = e.size;
    std::uint32_t index = 0;
    int spinner = 0;
    Result<void> written;
    FileDamage damage = FileDamage::none;
    while (left > 0 && per_run > 0 && written && interrupting_signal() == 0) {
      const std::uint32_t needed = left / cluster + (left % cluster != 0 ? 1 : 0);
      const std::uint32_t wanted = std::min(per_run, needed);
      const RunCopy run = copy_run(image_, *chain, index, wanted, left, *file, offset);
      spinner_steps(console_, spinner, run.clusters);
      written = run.written;
      if (run.clusters == 0) break;
      if (run.read_error && damage == FileDamage::none) damage = FileDamage::read_error;
      if (run.beyond_image) damage = FileDamage::not_in_image;
      const std::uint32_t bytes = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(left, std::uint64_t{run.clusters} * cluster));
      offset += bytes;
      left -= bytes;
      index += run.clusters;
    }
    spinner_end(console_, spinner);
    const std::string path = dest.path_of(name);
    if (interrupting_signal() != 0) {
      file->abandon();
      not_copied();
      console_.print(" interrupted; not copied.\n");
      return;
    }
    if (!written) {
      const int error = written.error().error;
      file->abandon();
      not_copied();
      console_.print("\n");
      cant_write(path, error);
      return;
    }
    if (left > 0) damage = FileDamage::chain_short;
    if (damage != FileDamage::none) {
      console_.print(" ");
      console_.print(damage_text(damage));
    }
    console_.print("\n");
    if (const Result<void> finished = file->finish(e.size, local_time_of(e)); !finished) {
      not_copied();
      cant_write(path, finished.error().error);
      return;
    }
    ++record_.copied;
    if (damage != FileDamage::none) {
      ++record_.damaged;
      record_.reported = true;
    }
    if (claim.other_image) {
      record_.reported = true;
      console_.print_host_name(path);
      console_.print(" replaces the file copied from ");
      console_.print_host_name(record_.image_path(*claim.other_image));
      console_.print(".\n");
    }
  }

  const ImageState& image_;
  Console& console_;
  CopyRecord& record_;
  std::uint32_t image_index_;
  std::uint32_t walk_;
  std::vector<Cluster> ancestors_;
  std::vector<bool> claimed_;        // directory clusters walked in this copy, by number
  std::set<Cluster> refused_dirs_;   // first clusters of the directories reported
  bool ok_ = true;
};

}  // namespace

bool extract_files(const ImageState& image, Console& console, std::string_view pattern,
                   Cluster dir_cluster, HostDir& dest) {
  CopyRecord record;
  return extract_files(image, console, pattern, dir_cluster, dest, record, "");
}

bool extract_files(const ImageState& image, Console& console, std::string_view pattern,
                   Cluster dir_cluster, HostDir& dest, CopyRecord& record, const std::string& image_path) {
  Extractor extractor(image, console, record, image_path);
  extractor.start_in(dir_cluster);
  extractor.note_damaged_directory(extractor.walk(pattern, dir_cluster, dest, record.destination(dest.path_of(""))),
                                   EntryName(""));
  return extractor.ok();
}

}  // namespace brv
