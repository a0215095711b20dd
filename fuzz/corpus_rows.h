#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The regression rows of the fuzz targets, built in code: hostile and
// damaged images for walk_image() and extract_image(), and abusive typed
// input for type_lines(). The corpus replay runs every row; make_corpus
// writes the small ones out as fuzzing seeds.
namespace brv::fuzz {

struct CorpusRow {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<CorpusRow> image_rows();
// The rows of the containers, each group in a file of its own (rows_*.cpp):
// hostile headers and track tables.
void add_floppy_container_rows(std::vector<CorpusRow>& rows);  // FDI, DIM, FDD
void add_d88_nfd_rows(std::vector<CorpusRow>& rows);
void add_dcu_and_dump_rows(std::vector<CorpusRow>& rows);  // DCU by content, dumps without a BPB
void add_fat_width_rows(std::vector<CorpusRow>& rows);     // FAT16 and FAT32 volumes
void add_hard_disk_rows(std::vector<CorpusRow>& rows);     // hard-disk containers, partition tables, long names
// A script whose first byte is even runs on a UTF-8 terminal, odd on a
// Shift-JIS one (see type_lines()): rows start with "\n" or "\r\n" to choose.
std::vector<CorpusRow> prompt_rows();

}  // namespace brv::fuzz
