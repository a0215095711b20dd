#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brv {

// What the copies of one run have done, kept across its images: counts for
// the summary, and which host names each copy wrote, so that a name written
// twice is noticed. Names are kept per host directory, never as whole
// paths, so the record grows with the entries copied and not with their
// depth.
class CopyRecord {
 public:
  std::uint64_t copied = 0;      // files written whole
  std::uint64_t damaged = 0;     // of those, files the image holds only in part
  std::uint64_t not_copied = 0;  // files and directories reported and not written
  // Something was reported: a damaged file, an entry not copied, a file of
  // an earlier image replaced. A copy is whole only without.
  bool reported = false;

  // A number for the image at `path`, the same for the same path.
  std::uint32_t image_index(const std::string& path);
  const std::string& image_path(std::uint32_t index) const { return images_[index]; }
  // A number for each copy (one walk over an image).
  std::uint32_t next_walk() { return walks_++; }

  // The host directory a copy writes into, by its prefix as typed, and the
  // sub-directory `name` of one.
  std::uint32_t destination(const std::string& prefix);
  std::uint32_t directory(std::uint32_t parent, const std::string& name);

  struct Claim {
    bool same_walk = false;                    // this copy wrote the name already
    std::optional<std::uint32_t> other_image;  // else the image whose copy wrote it last
  };
  // Notes that copy `walk` of image `image` writes `name` in directory `dir`,
  // and tells who wrote it before; a name this copy already wrote keeps its
  // first writer.
  Claim claim(std::uint32_t dir, const std::string& name, std::uint32_t walk, std::uint32_t image);

 private:
  struct Writer {
    std::uint32_t walk;
    std::uint32_t image;
  };
  std::vector<std::string> images_;
  std::map<std::string, std::uint32_t> destinations_;
  std::map<std::pair<std::uint32_t, std::string>, std::uint32_t> directories_;
  std::map<std::pair<std::uint32_t, std::string>, Writer> names_;
  std::uint32_t directory_count_ = 0;
  std::uint32_t walks_ = 0;
};

}  // namespace brv
