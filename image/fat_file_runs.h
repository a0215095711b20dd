#pragma once
#include <cstdint>

#include "image/file_system.h"
#include "image/image_state.h"

namespace brv {

// The runs of the first `bytes` bytes of a chain's data, from position
// `first` of the chain: clusters that follow each other on the disk join
// one run, up to kRunBytes (and never fewer than one cluster), while the
// image holds each of them whole; a cluster it holds only in part ends its
// run. Only the bytes the file takes count, so the slack after its end may
// lie past the end of an image cut right after the file.
class FatFileRuns final : public FileRuns {
 public:
  FatFileRuns(const ImageState& fat, ImageState::Chain chain, std::uint64_t bytes, std::size_t first = 0);
  std::optional<FileRun> next() override;

 private:
  const ImageState& fat_;
  ImageState::Chain chain_;
  std::uint64_t left_;  // bytes of the file not yet in a run
  std::size_t at_;      // the chain position of the next run
  std::uint32_t most_;  // clusters in one run at most
};

}  // namespace brv
