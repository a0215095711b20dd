/*
 * Copies one run of a volume into a host file, stretch by stretch, as the volume locates them. It
 * stops at the first write error or where the image holds no more.
 */
#include "extract/copy_run.h"

#include <algorithm>

namespace brv {

RunCopy copy_run(const Volume& volume, const FileRun& run, HostFile& file, std::uint64_t offset) {
  RunCopy copy;
  copy.beyond_image = run.held < run.length;
  // A run with nothing held skips the loop and writes nothing.
  for (std::uint64_t done = 0; done < run.held && copy.written;) {
    const Stretch s = volume.locate(run.volume_offset + done, run.held - done);
    const std::uint64_t n = std::min(s.length, run.held - done);
    if (s.kind == Stretch::Kind::none || n == 0) {
      copy.beyond_image = true;
      break;
    }
    if (s.kind == Stretch::Kind::file) {
      const Result<std::uint64_t> copied = file.copy_from(*s.file, s.file_offset, n, offset + done);
      if (!copied) copy.written = copied.error();
      // The image file has become shorter since it was opened: the rest of
      // the run stays a hole.
      if (copied && *copied < n) {
        copy.beyond_image = true;
        break;
      }
    } else if (s.kind == Stretch::Kind::memory) {
      copy.written = file.write_at(offset + done, {s.memory, static_cast<std::size_t>(n)});
    }
    // A stretch neither in a file nor in memory is counted but not written, so its range is left
    // untouched.
    done += n;
  }
  return copy;
}

}  // namespace brv
