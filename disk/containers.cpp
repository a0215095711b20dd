#include "disk/containers.h"

namespace brv {
namespace {

// Among candidates of one confidence the first listed wins: signatures at
// the start before a VHD's footer (which a disk image of another container
// may carry at its end), D88's track table before the Anex86 headers, and
// DCU's and THD's weaker signs after them.
constexpr const ContainerFormat* kTable[] = {
    &kNfdFormat, &kNhdFormat, &kFddFormat, &kVirtual98HddFormat, &kSlhFormat, &kDimFormat, &kVhdFormat,
    &kD88Format, &kFdiFormat, &kHdiFormat, &kDcuFormat,          &kThdFormat, &kRawFormat,
};

}  // namespace

std::span<const ContainerFormat* const> container_table() { return kTable; }

}  // namespace brv
