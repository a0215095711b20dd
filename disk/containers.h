#pragma once
#include <span>

#include "disk/container_format.h"

namespace brv {

// Every container brv reads, one descriptor each, defined in its own file
// (disk/nfd.cpp, ...) and listed once in the table of disk/containers.cpp.
extern const ContainerFormat kNfdFormat;
extern const ContainerFormat kNhdFormat;
extern const ContainerFormat kFddFormat;
extern const ContainerFormat kVirtual98HddFormat;
extern const ContainerFormat kSlhFormat;
extern const ContainerFormat kDimFormat;
extern const ContainerFormat kVhdFormat;
extern const ContainerFormat kD88Format;
extern const ContainerFormat kFdiFormat;
extern const ContainerFormat kHdiFormat;
extern const ContainerFormat kDcuFormat;
extern const ContainerFormat kThdFormat;
extern const ContainerFormat kRawFormat;

// The table, in the order that breaks ties between equal confidences; the
// plain dump last.
std::span<const ContainerFormat* const> container_table();

}  // namespace brv
