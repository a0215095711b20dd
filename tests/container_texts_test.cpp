// The words of the containers' values: a disk's line and the notes and
// refusals of disk/, in English (the words brv has always printed) and in
// Japanese.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/texts.h"

namespace brv::testing {
namespace {

// A row gives container, variant, media, cylinders, heads, sectors and sector size. An empty
// variant or media drops out of the line together with its brackets or comma. English takes the
// singular for a count of 1, which the THD row pins, while the Japanese words stay the same. The
// last row has no cylinders and no sectors, and the geometry gives way to "no sectors" although 2
// heads are set.
TEST(ContainerTexts, TheDiskLineInBothLanguages) {
  const struct {
    DiskDescription d;
    const char* english;
    const char* japanese;
  } rows[] = {
      {{"D88", "", "2HD", 77, 2, 8, 1024},
       "D88 image, 2HD, 77 cylinders × 2 heads × 8 sectors of 1024 bytes",
       "D88 イメージ、2HD、77 シリンダ × 2 ヘッド × 8 セクタ × 1024 バイト"},
      {{"NFD", "r1", "", 77, 2, 8, 1024},
       "NFD image (r1), 77 cylinders × 2 heads × 8 sectors of 1024 bytes",
       "NFD イメージ (r1)、77 シリンダ × 2 ヘッド × 8 セクタ × 1024 バイト"},
      {{"THD", "", "", 1, 1, 1, 256},
       "THD image, 1 cylinder × 1 head × 1 sector of 256 bytes",
       "THD イメージ、1 シリンダ × 1 ヘッド × 1 セクタ × 256 バイト"},
      {{"D88", "", "2DD", 0, 2, 0, 0}, "D88 image, 2DD, no sectors", "D88 イメージ、2DD、セクタなし"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(description_text(row.d, Language::english), row.english);
    EXPECT_EQ(description_text(row.d, Language::japanese), row.japanese);
  }
}

// Every note and refusal of disk/ has words in both languages; a refusal
// names its container in either.
TEST(ContainerTexts, EveryNoteInBothLanguages) {
  // The braces inside a message are the numbers its text is filled from, and the string after them
  // is the container named in front. Some numbers are reworded: 64u << 20 bytes print as 64 MiB,
  // media 0x11 stays in hexadecimal, and disk type 4 becomes "a differencing disk". Others only
  // choose the wording: {500, 816, 1} adds "and part of sector 500", the first sector not whole
  // when counting from 0, and a last 1 in mbr_logicals_not_read puts "at least" before the count.
  const struct {
    Message m;
    const char* english;
  } rows[] = {
      {{MessageId::container_header_cut, 0, {}, "FDD"}, "FDD image not read: the file ends inside its header"},
      {{MessageId::container_too_large, 0, {64u << 20}, "NFD"},
       "NFD image not read: its disk would hold more than 64 MiB"},
      {{MessageId::container_unread, 0, {}, "NFD"}, "NFD image not read: the file could not be read whole"},
      {{MessageId::container_no_sectors, 0, {}, "FDD"}, "FDD image not read: it holds no sectors"},
      {{MessageId::container_media_unknown, 0, {0x11}, "DIM"},
       "DIM image not read: media 0x11 holds no disk brv reads"},
      {{MessageId::container_vhd_not_fixed, 0, {4}, "VHD"},
       "VHD image not read: a differencing disk, which brv does not read"},
      {{MessageId::container_out_of_memory, 0, {}, "D88"},
       "D88 image not read: brv could not get the memory to read it"},
      {{MessageId::container_out_of_memory, 0, {}, {}}, "image not read: brv could not get the memory to read it"},
      {{MessageId::d88_disks_not_read, 0, {936, 64}, {}},
       "936 more disks of the file were not read: brv reads the first 64"},
      {{MessageId::hdi_data_size_off, 0, {418304, 417792}, {}},
       "the header gives 418304 bytes of data, the file holds 417792; read as its geometry says"},
      {{MessageId::slh_size_off, 0, {409088, 417792}, {}},
       "the header gives a size of 409088 bytes, its geometry 417792; read as the geometry says"},
      {{MessageId::vhd_checksum_wrong, 0, {}, {}}, "the footer's checksum does not add up"},
      {{MessageId::disk_cut_short, 0, {500, 816, 1}, {}},
       "the file holds 500 of the disk's 816 sectors and part of sector 500; the rest is not in the image"},
      {{MessageId::disk_cut_short, 0, {815, 816, 0}, {}},
       "the file holds 815 of the disk's 816 sectors; the rest is not in the image"},
      {{MessageId::d88_disk_cut_short, 0, {41600, 1281968}, {}},
       "the file holds 41600 of the disk's 1281968 bytes; the rest is not in the image"},
      {{MessageId::mbr_logicals_not_read, 0, {6, 64, 0}, {}},
       "6 more logical partitions of the extended partition were not read: brv reads the first 64"},
      {{MessageId::mbr_logicals_not_read, 0, {65536, 64, 1}, {}},
       "at least 65536 more logical partitions of the extended partition were not read: brv reads the first 64"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.english);
    // The English is compared word for word; the Japanese is only held to the checks below, so its
    // wording may change without touching this table.
    EXPECT_EQ(message_text(row.m, Language::english), row.english);
    const std::string japanese = message_text(row.m, Language::japanese);
    EXPECT_FALSE(japanese.empty());
    // Text equal to the English would mean that the message has no Japanese words of its own.
    EXPECT_NE(japanese, row.english);
    // Messages without a container name leave the subject empty and have no prefix to look for.
    if (!row.m.subject.empty()) {
      EXPECT_TRUE(japanese.starts_with(row.m.subject + " ")) << japanese;
    }
  }
}

// Why a PC-98 table's entry is not read, or where it was cut: the entry's
// number and the rule, in both languages; the English is ASCII, as every
// note is printed in it whatever the codeset.
TEST(ContainerTexts, PartitionTableNotesInBothLanguages) {
  // The first number is the entry, except in pc98_table_rejected, where it is the head count. For
  // a head or sector outside the disk, the second number tells start (0) from end (1): {1, 1, 200,
  // 8} reads "entry 1 ends on head 200". Heads and sectors count from 0, so head 8 is already past
  // 8 heads, and 17 sectors are numbered 0 to 16.
  const struct {
    Message m;
    const char* english;
  } rows[] = {
      {{MessageId::pc98_entry_overlaps, 0, {2, 1}, {}},
       "PC-98 partition table: entry 2 overlaps entry 1 and is not read"},
      {{MessageId::pc98_entry_head_outside, 0, {3, 0, 8, 8}, {}},
       "PC-98 partition table: entry 3 starts on head 8, past the disk's 8 heads, and is not read"},
      {{MessageId::pc98_entry_head_outside, 0, {1, 1, 200, 8}, {}},
       "PC-98 partition table: entry 1 ends on head 200, past the disk's 8 heads, and is not read"},
      {{MessageId::pc98_entry_sector_outside, 0, {2, 0, 17, 17}, {}},
       "PC-98 partition table: entry 2 starts in sector 17 of a track, which holds sectors 0 to 16, and is not read"},
      {{MessageId::pc98_entry_in_cylinder_0, 0, {2}, {}},
       "PC-98 partition table: entry 2 starts in cylinder 0, which holds the IPL and the table, and is not read"},
      {{MessageId::pc98_entry_ends_first, 0, {4}, {}},
       "PC-98 partition table: entry 4 ends before it starts and is not read"},
      {{MessageId::pc98_entry_past_disk, 0, {2, 40, 5}, {}},
       "PC-98 partition table: entry 2 starts in cylinder 40, past the disk's end in cylinder 5, and is not read"},
      {{MessageId::pc98_entry_cut, 0, {1, 9, 2}, {}},
       "PC-98 partition table: entry 1 ends in cylinder 9, past the disk's end in cylinder 2: read up to the disk's "
       "end"},
      {{MessageId::pc98_table_rejected, 0, {8, 17, 512}, {}},
       "PC-98 partition table not read: no entry holds together under 8 heads x 17 sectors of 512 bytes"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.english);
    EXPECT_EQ(message_text(row.m, Language::english), row.english);
    // note_text takes no language and has to give the same English as message_text.
    EXPECT_EQ(note_text(row.m), row.english);
    // The cast matters where char is signed: a byte such as 0xC3 would then be negative and pass
    // as less than 0x80. This is also why the geometry here is written with the letter x and not
    // with the × of the disk line.
    for (const char c : std::string(row.english)) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    const std::string japanese = message_text(row.m, Language::japanese);
    EXPECT_TRUE(japanese.starts_with("PC-98 パーティションテーブル")) << japanese;
    EXPECT_NE(japanese.find(std::to_string(row.m.numbers[0])), std::string::npos) << japanese;
  }
}

// The two notes tell of one loss from two sides: 816 sectors of 512 bytes are 417792 bytes, and
// the 417280 in the file are 815 sectors. They are joined by "; " in the order of the list, with
// nothing after the last.
TEST(ContainerTexts, NotesOfOneDiskShareALine) {
  const std::vector<Message> notes = {{MessageId::hdi_data_size_off, 0, {417792, 417280}, {}},
                                      {MessageId::disk_cut_short, 0, {815, 816, 0}, {}}};
  EXPECT_EQ(notes_text(notes, Language::english),
            "the header gives 417792 bytes of data, the file holds 417280; read as its geometry says; "
            "the file holds 815 of the disk's 816 sectors; the rest is not in the image");
  // No notes give an empty text, with no separator left over.
  EXPECT_EQ(notes_text({}, Language::english), "");
}

}  // namespace
}  // namespace brv::testing
