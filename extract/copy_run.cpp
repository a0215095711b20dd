#include "extract/copy_run.h"

#include <algorithm>

namespace brv {
namespace {

// Bytes that stand together on the volume and go together into the file.
struct Piece {
  std::uint64_t from = 0;  // on the volume
  std::uint64_t to = 0;    // in the file
  std::uint64_t length = 0;
};

// Writes a piece from where the disk holds it: the image file, memory, or
// zeros, which stay a hole.
void put(const Volume& volume, const Piece& piece, HostFile& file, RunCopy& run) {
  for (std::uint64_t done = 0; done < piece.length && run.written;) {
    const Stretch s = volume.locate(piece.from + done, piece.length - done);
    const std::uint64_t n = std::min(s.length, piece.length - done);
    if (s.kind == Stretch::Kind::none || n == 0) {
      run.beyond_image = true;
      return;
    }
    if (s.kind == Stretch::Kind::file) {
      const Result<std::uint64_t> copied = file.copy_from(*s.file, s.file_offset, n, piece.to + done);
      if (!copied) run.written = copied.error();
      // The image file has become shorter since it was opened: the rest of
      // the piece stays a hole.
      if (copied && *copied < n) {
        run.beyond_image = true;
        return;
      }
    } else if (s.kind == Stretch::Kind::memory) {
      run.written = file.write_at(piece.to + done, {s.memory, static_cast<std::size_t>(n)});
    }
    done += n;
  }
}

}  // namespace

RunCopy copy_run(const ImageState& image, std::span<const Cluster> chain, std::uint32_t first_index,
                 std::uint32_t cluster_count, std::uint64_t bytes, HostFile& file, std::uint64_t offset) {
  RunCopy run;
  const DiskGeometry& g = image.geometry();
  const std::uint32_t size = g.cluster_size();
  const std::uint64_t end = std::min<std::uint64_t>(chain.size(), std::uint64_t{first_index} + cluster_count);
  Piece piece;
  for (std::uint64_t k = first_index; k < end && run.written; ++k) {
    const Cluster c = chain[k];
    const std::uint64_t at = (k - first_index) * size;
    const std::uint32_t held = image.cluster_held(c);
    // Only the bytes the file takes count: the slack after its end may lie
    // past the end of an image that was cut right after the file.
    const std::uint64_t want = at < bytes ? std::min<std::uint64_t>(size, bytes - at) : 0;
    if (held < want) run.beyond_image = true;
    if (image.cluster_has_read_error(c)) run.read_error = true;
    ++run.clusters;
    const std::uint64_t present = std::min<std::uint64_t>(want, held);
    if (present == 0) continue;
    const std::uint64_t from = g.cluster_offset(c);
    if (piece.length > 0 && piece.from + piece.length == from && piece.to + piece.length == offset + at) {
      piece.length += present;
      continue;
    }
    if (piece.length > 0) put(image.volume(), piece, file, run);
    piece = {from, offset + at, present};
  }
  if (piece.length > 0 && run.written) put(image.volume(), piece, file, run);
  return run;
}

}  // namespace brv
