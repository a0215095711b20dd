/*
 * Turns a Message, a list of them or a DiskDescription into English or Japanese words.
 * message_text switches on the kind and hands it to the helper for its family, which switches
 * again to pick the sentence and fill in the numbers and the subject. Helpers that switch on the
 * kind return an empty string for one they have no case for, so a new kind needs a case both in
 * message_text and in its helper. Several kinds give a number slot a meaning of their own, so a
 * case must read the slots as its MessageId comment lists them.
 */
#include <cstring>

#include "console/console.h"
#include "console/texts.h"

namespace brv {
namespace {

// With subject "2HD" and numbers 1024, 8 and 77 the English ends "read as a 2HD disk (1024-byte
// sectors, 8 per track, 77 cylinders)".
std::string standard_geometry_text(const Message& m, bool ja) {
  const std::string sector = std::to_string(m.numbers[0]);
  const std::string per_track = std::to_string(m.numbers[1]);
  const std::string cylinders = std::to_string(m.numbers[2]);
  if (ja)
    return "ブートセクタにパラメータブロックがありません: " + m.subject + "ディスク（" + sector +
           "バイトセクタ、1トラック" + per_track + "セクタ、" + cylinders + "シリンダ）として読みます";
  return "No parameter block in the boot sector: read as a " + m.subject + " disk (" + sector + "-byte sectors, " +
         per_track + " per track, " + cylinders + " cylinders)";
}

using ull = unsigned long long;

// "1 disk", "2 disks".
std::string count_of(std::uint64_t n, const char* one, const char* many) {
  // The cast makes the argument match %llu on platforms where uint64_t is unsigned long. Zero
  // takes the plural, as in "0 disks".
  return format_text("%llu %s", static_cast<ull>(n), n == 1 ? one : many);
}

// Why a container that knew the file could not read it.
std::string refusal_reason(const Message& m, bool ja) {
  // Gives only the clause after the colon; message_text puts the container's name in front of it.
  // A refusal kind without a case here would leave that sentence ending at its colon.
  switch (m.id) {
    case MessageId::container_header_cut:
      return ja ? "ヘッダの途中でファイルが終わっています" : "the file ends inside its header";
    // The limit arrives in bytes, and the shift by 20 makes it whole MiB, rounded down: 10485760
    // prints as 10.
    case MessageId::container_too_large:
      return format_text(ja ? "ディスクが %llu MiB を超えます" : "its disk would hold more than %llu MiB",
                         static_cast<ull>(m.numbers[0] >> 20));
    case MessageId::container_unread: return ja ? "ファイルを最後まで読めません" : "the file could not be read whole";
    case MessageId::container_no_sectors: return ja ? "セクタがひとつもありません" : "it holds no sectors";
    // Pads to two hexadecimal digits, so a media byte of 5 shows as 0x05.
    case MessageId::container_media_unknown:
      return format_text(
          ja ? "メディア 0x%02llX は読めるディスクではありません" : "media 0x%02llX holds no disk brv reads",
          static_cast<ull>(m.numbers[0]));
    case MessageId::container_out_of_memory:
      return ja ? "読むためのメモリを確保できません" : "brv could not get the memory to read it";
    case MessageId::container_vhd_not_fixed:
      // Only 4 gets the differencing words; any other number, 3 among them, falls to the dynamic
      // ones.
      if (m.numbers[0] == 4) return ja ? "差分ディスクは読めません" : "a differencing disk, which brv does not read";
      return ja ? "容量可変ディスクは読めません" : "a dynamic disk, which brv does not read";
    default: return {};
  }
}

// A file system's refusal or note, or how a file or directory falls short.
std::string file_system_text(const Message& m, bool ja) {
  // Apart from the sector size and the standard geometry, these are fixed phrases that name no
  // file or directory, so whoever prints them has to say which one is meant.
  switch (m.id) {
    case MessageId::fat_sector_size:
      return ja ? "ブートセクタのセクタサイズ（" + std::to_string(m.numbers[0]) + " バイト）が512の倍数ではありません"
                : "the boot sector's sector size, " + std::to_string(m.numbers[0]) + " bytes, is not a multiple of 512";
    case MessageId::no_file_system:
      return ja ? "ボリュームに読めるファイルシステムがありません" : "nothing on the volume reads as a file system";
    case MessageId::standard_geometry: return standard_geometry_text(m, ja);
    case MessageId::file_chain_short:
      return ja ? "破損: クラスタチェーンがファイルサイズより前で終わっています"
                : "damaged: the cluster chain ends before the file's size";
    case MessageId::file_not_in_image:
      return ja ? "破損: ファイルの一部がイメージにありません" : "damaged: part of the file is not in the image";
    case MessageId::file_read_error:
      return ja ? "破損: ファイルの一部が読み取りエラーのまま記録されています"
                : "damaged: part of the file was stored with read errors";
    case MessageId::directory_lost:
      return ja ? "破損: ディレクトリのクラスタがディスク上にありません"
                : "damaged: the directory has no cluster on the disk";
    case MessageId::directory_not_in_image:
      return ja ? "破損: ディレクトリの一部がイメージにありません"
                : "damaged: part of the directory is not in the image";
    case MessageId::directory_too_long:
      return ja ? "破損: ディレクトリが 65536 エントリを超えて続いています。残りは読んでいません"
                : "damaged: the directory runs on past 65536 entries; the rest is not read";
    default: return {};
  }
}

// FAT damage and the refusals of impossible FAT layouts.
std::string fat_damage_text(const Message& m, bool ja) {
  // The first two kinds share an order of numbers: the sector where an area ends or starts, then
  // the sector count in the boot sector. Both languages keep that order, so one argument list
  // serves both formats.
  switch (m.id) {
    case MessageId::fat_area_past_volume:
      return format_text(ja ? "ブートセクタの FAT 領域がセクタ %llu まで続き、数えられた %llu セクタを超えています"
                            : "the boot sector's FATs end at sector %llu, past the %llu sectors it counts",
                         static_cast<ull>(m.numbers[0]), static_cast<ull>(m.numbers[1]));
    case MessageId::fat_no_data_area:
      return format_text(ja ? "ブートセクタのデータ領域がセクタ %llu から始まり、数えられた %llu "
                              "セクタの中にクラスタがひとつもありません"
                            : "the boot sector's data area starts at sector %llu and holds no cluster in the %llu "
                              "sectors it counts",
                         static_cast<ull>(m.numbers[0]), static_cast<ull>(m.numbers[1]));
    case MessageId::directory_read_error:
      return ja ? "破損: ディレクトリの一部が読み取りエラーのまま記録されています"
                : "damaged: part of the directory was stored with read errors";
    case MessageId::file_cross_linked:
      return ja ? "破損: 先にコピーしたファイルとクラスタを共有しています"
                : "damaged: it shares clusters with a file copied before it";
    // Unlike its neighbours this is the rest of a sentence: it opens with the verb (in Japanese
    // with the particle は) and brings its own full stop. It has to be printed directly after the
    // file's name, and a separator added behind it would double the punctuation.
    case MessageId::file_cross_linked_bound:
      return ja ? "は先にコピーしたファイルとクラスタを共有しています。ボリュームの2倍の量を書いたので、コピーしません"
                  "。"
                : "shares clusters with a file copied before it, and twice the volume's size is written; not "
                  "copied.";
    default: return {};
  }
}

// A note on how a container was read.
std::string container_note_text(const Message& m, bool ja) {
  switch (m.id) {
    // numbers[0] counts the disks left out and numbers[1] those that are read; Japanese needs no
    // plural, so a single format does there.
    case MessageId::d88_disks_not_read:
      if (ja)
        return format_text("このファイルの残りのディスク %llu 枚は読んでいません（読むのは最初の %llu 枚まで）",
                           static_cast<ull>(m.numbers[0]), static_cast<ull>(m.numbers[1]));
      // Noun and verb both follow the count: numbers 1 and 4 give "1 more disk of the file was not
      // read: brv reads the first 4", while 2 gives "2 more disks of the file were not read".
      return count_of(m.numbers[0], "more disk", "more disks") + " of the file " +
             (m.numbers[0] == 1 ? "was" : "were") + " not read: brv reads the first " + std::to_string(m.numbers[1]);
    case MessageId::hdi_data_size_off:
      return format_text(
          ja ? "ヘッダのデータサイズは %llu バイト、ファイルにあるのは %llu バイトです。ジオメトリのとおりに読みます"
             : "the header gives %llu bytes of data, the file holds %llu; read as its geometry says",
          static_cast<ull>(m.numbers[0]), static_cast<ull>(m.numbers[1]));
    case MessageId::slh_size_off:
      return format_text(
          ja ? "ヘッダのサイズは %llu バイト、ジオメトリでは %llu バイトです。ジオメトリのとおりに読みます"
             : "the header gives a size of %llu bytes, its geometry %llu; read as the geometry says",
          static_cast<ull>(m.numbers[0]), static_cast<ull>(m.numbers[1]));
    case MessageId::vhd_checksum_wrong:
      return ja ? "フッタのチェックサムが合いません" : "the footer's checksum does not add up";
    // `whole` serves twice, as the count of complete sectors and as the number of the partial one.
    // Counting from 0, ten complete sectors are 0 to 9, so the one cut in the middle is sector 10.
    case MessageId::disk_cut_short: {
      const auto whole = static_cast<ull>(m.numbers[0]), all = static_cast<ull>(m.numbers[1]);
      // Japanese names the total before the part, so the arguments are in the opposite order to
      // the English call; swapping the words of either format means swapping its arguments too.
      if (ja)
        return format_text("ファイルにあるのはディスクの %llu セクタのうち %llu セクタ", all, whole) +
               (m.numbers[2] != 0 ? format_text("とセクタ %llu の一部", whole) : "") +
               "です。残りはイメージにありません";
      return format_text("the file holds %llu of the disk's %llu sectors", whole, all) +
             (m.numbers[2] != 0 ? format_text(" and part of sector %llu", whole) : "") +
             "; the rest is not in the image";
    }
    default: return {};
  }
}

// What an entry of a PC-98 partition table breaks, or how it was cut.
std::string pc98_entry_text(const Message& m, bool ja) {
  // The slots are unpacked before the kind is known, so a, b and c mean different things in each
  // case. For the head and sector kinds a is a flag, 0 for the entry's start and otherwise its
  // end; elsewhere it is another entry's number or a cylinder. The start and end words are
  // therefore meaningful in those two cases only.
  const auto entry = static_cast<ull>(m.numbers[0]);
  const auto a = static_cast<ull>(m.numbers[1]), b = static_cast<ull>(m.numbers[2]), c = static_cast<ull>(m.numbers[3]);
  const char* end_ja = a == 0 ? "開始位置" : "終了位置";
  const char* end_en = a == 0 ? "starts" : "ends";
  switch (m.id) {
    case MessageId::pc98_entry_overlaps:
      return format_text(ja ? "エントリ %llu はエントリ %llu と重なっているため読みません"
                            : "entry %llu overlaps entry %llu and is not read",
                         entry, a);
    // Heads count from 0, so numbers 2, 1, 8 and 8 read "entry 2 ends on head 8, past the disk's 8
    // heads": the last head there is 7.
    case MessageId::pc98_entry_head_outside:
      if (ja)
        return format_text("エントリ %llu の%sはヘッド %llu で、ディスクのヘッド数 %llu を超えるため読みません", entry,
                           end_ja, b, c);
      return format_text("entry %llu %s on head %llu, past the disk's %llu heads, and is not read", entry, end_en, b,
                         c);
    case MessageId::pc98_entry_sector_outside: {
      // Turns a count into the last sector number, 17 sectors giving "0 to 16". The test for 0
      // keeps the unsigned subtraction from wrapping round to a huge number.
      const ull last = c == 0 ? 0 : c - 1;
      if (ja)
        return format_text("エントリ %llu の%sはセクタ %llu で、1トラックのセクタ 0～%llu の外にあるため読みません",
                           entry, end_ja, b, last);
      return format_text("entry %llu %s in sector %llu of a track, which holds sectors 0 to %llu, and is not read",
                         entry, end_en, b, last);
    }
    case MessageId::pc98_entry_in_cylinder_0:
      return format_text(ja ? "エントリ %llu は IPL とテーブルのあるシリンダ 0 から始まるため読みません"
                            : "entry %llu starts in cylinder 0, which holds the IPL and the table, and is not read",
                         entry);
    case MessageId::pc98_entry_ends_first:
      return format_text(ja ? "エントリ %llu は終了位置が開始位置より前にあるため読みません"
                            : "entry %llu ends before it starts and is not read",
                         entry);
    case MessageId::pc98_entry_past_disk:
      return format_text(
          ja ? "エントリ %llu の開始シリンダ %llu はシリンダ %llu で終わるディスクの外にあるため読みません"
             : "entry %llu starts in cylinder %llu, past the disk's end in cylinder %llu, and is not read",
          entry, a, b);
    // The one kind here whose entry is still read, so its words must not say otherwise.
    case MessageId::pc98_entry_cut:
      return format_text(
          ja ? "エントリ %llu の終了シリンダ %llu はシリンダ %llu "
               "で終わるディスクの外にあります。ディスクの終わりまで読みます"
             : "entry %llu ends in cylinder %llu, past the disk's end in cylinder %llu: read up to the disk's end",
          entry, a, b);
    default: return {};
  }
}

// What a cut file or a bound left out of a D88 file or an extended partition.
std::string left_out_text(const Message& m, bool ja) {
  // In both kinds the first two numbers are amounts, but what they count differs: bytes held and
  // bytes in all for a D88 disk, partitions left out and partitions read for an extended
  // partition.
  const auto n0 = static_cast<ull>(m.numbers[0]), n1 = static_cast<ull>(m.numbers[1]);
  switch (m.id) {
    case MessageId::d88_disk_cut_short:
      // One call serves both languages, so the arguments are chosen along with the format: English
      // says the part held first, Japanese the total.
      return format_text(
          ja ? "ファイルにあるのはディスクの %llu バイトのうち %llu バイトです。残りはイメージにありません"
             : "the file holds %llu of the disk's %llu bytes; the rest is not in the image",
          ja ? n1 : n0, ja ? n0 : n1);
    // A nonzero numbers[2] makes the count a lower bound, and "at least" goes in front.
    case MessageId::mbr_logicals_not_read:
      if (ja)
        return format_text(
            "拡張パーティションの残りの論理パーティション%s %llu 個は読んでいません（読むのは最初の %llu 個まで）",
            m.numbers[2] != 0 ? "（少なくとも）" : "", n0, n1);
      // The singular verb needs an exact count of one: "1 more logical partition ... was not
      // read", but "at least 1 more logical partition ... were not read", since there may be more.
      return std::string(m.numbers[2] != 0 ? "at least " : "") +
             count_of(m.numbers[0], "more logical partition", "more logical partitions") +
             " of the extended partition " + (m.numbers[0] == 1 && m.numbers[2] == 0 ? "was" : "were") +
             " not read: brv reads the first " + std::to_string(m.numbers[1]);
    default: return {};
  }
}

// Puts the table's title before an entry's text, which by itself does not say which table the
// entry belongs to. The rejection of the whole table is a full sentence that names the table
// itself, so it skips the title.
std::string pc98_table_text(const Message& m, bool ja) {
  const char* title = ja ? "PC-98 パーティションテーブル: " : "PC-98 partition table: ";
  if (m.id != MessageId::pc98_table_rejected) return title + pc98_entry_text(m, ja);
  // For this kind the slots hold the geometry the table was read with, not an entry's number.
  const auto heads = static_cast<ull>(m.numbers[0]), sectors = static_cast<ull>(m.numbers[1]),
             size = static_cast<ull>(m.numbers[2]);
  // The English words stay ASCII, like every note's.
  if (ja)
    return format_text(
        "PC-98 パーティションテーブルは読みません: %llu ヘッド × %llu セクタ × %llu "
        "バイトとして成り立つエントリがありません",
        heads, sectors, size);
  return format_text(
      "PC-98 partition table not read: no entry holds together under %llu heads x %llu sectors of %llu bytes", heads,
      sectors, size);
}

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators points at a kind
// added without a case. Kinds that break out give an empty string, which callers must expect. Any
// language but Japanese gets the English words.
std::string message_text(const Message& m, Language language) {
  const bool ja = language == Language::japanese;
  switch (m.id) {
    case MessageId::none: break;
    // These words come from the C library, whichever language was asked for. They are copied into
    // the returned string at once, as a later strerror call may overwrite the buffer.
    case MessageId::host_error: return std::strerror(m.error);
    // A refusal of a host name is said with the name, where the name is
    // printed (extract/).
    case MessageId::host_not_a_directory:
    case MessageId::host_symlink:
    case MessageId::host_not_regular:
    case MessageId::host_open_image:
    case MessageId::host_exists: break;
    case MessageId::fat_sector_size:
    case MessageId::no_file_system:
    case MessageId::standard_geometry:
    case MessageId::file_chain_short:
    case MessageId::file_not_in_image:
    case MessageId::file_read_error:
    case MessageId::directory_lost:
    case MessageId::directory_not_in_image:
    case MessageId::directory_too_long: return file_system_text(m, ja);
    case MessageId::fat_area_past_volume:
    case MessageId::fat_no_data_area:
    case MessageId::directory_read_error:
    case MessageId::file_cross_linked:
    case MessageId::file_cross_linked_bound: return fat_damage_text(m, ja);
    case MessageId::container_header_cut:
    case MessageId::container_too_large:
    case MessageId::container_unread:
    case MessageId::container_no_sectors:
    case MessageId::container_media_unknown:
    case MessageId::container_vhd_not_fixed:
      // For example, subject "D88" with container_no_sectors gives "D88 image not read: it holds
      // no sectors".
      return m.subject + (ja ? " イメージとしては読めません: " : " image not read: ") + refusal_reason(m, ja);
    case MessageId::d88_disks_not_read:
    case MessageId::hdi_data_size_off:
    case MessageId::slh_size_off:
    case MessageId::vhd_checksum_wrong:
    case MessageId::disk_cut_short: return container_note_text(m, ja);
    case MessageId::pc98_entry_overlaps:
    case MessageId::pc98_entry_head_outside:
    case MessageId::pc98_entry_sector_outside:
    case MessageId::pc98_entry_in_cylinder_0:
    case MessageId::pc98_entry_ends_first:
    case MessageId::pc98_entry_past_disk:
    case MessageId::pc98_entry_cut:
    case MessageId::pc98_table_rejected: return pc98_table_text(m, ja);
    case MessageId::container_out_of_memory:
      // Without a container's name when the opening failed past the containers.
      if (m.subject.empty())
        return ja ? "イメージを読めません: " + refusal_reason(m, ja) : "image not read: " + refusal_reason(m, ja);
      return m.subject + (ja ? " イメージとしては読めません: " : " image not read: ") + refusal_reason(m, ja);
    case MessageId::d88_disk_cut_short:
    case MessageId::mbr_logicals_not_read: return left_out_text(m, ja);
  }
  // Reached by the kinds that break above, and by a value outside the enumeration.
  return {};
}

std::string note_text(const Message& m) { return message_text(m, Language::english); }
// Joins the notes in their given order, with "; " or "。" between them and nothing after the last.
// An empty span gives an empty string.
std::string notes_text(std::span<const Message> notes, Language language) {
  std::string line;
  for (const Message& note : notes) {
    // Testing the line, not the position, means notes without words at the front bring no
    // separator.
    if (!line.empty()) line += language == Language::japanese ? "。" : "; ";
    line += message_text(note, language);
  }
  return line;
}

// For example, an NFD of revision "r0" and media "2HD" with 77 cylinders, 2 heads, 8 sectors and
// 1024 bytes reads "NFD image (r0), 2HD, 77 cylinders × 2 heads × 8 sectors of 1024 bytes".
std::string description_text(const DiskDescription& d, Language language) {
  const bool ja = language == Language::japanese;
  std::string line = d.container + (ja ? " イメージ" : " image");
  if (!d.revision.empty()) line += " (" + d.revision + ")";
  const char* comma = ja ? "、" : ", ";
  // The line ends in a comma from here on, whether or not a medium follows, so the geometry or "no
  // sectors" can be appended directly.
  line += comma;
  if (!d.media.empty()) line += d.media + comma;
  // Either zero means there is no sector to describe, so cylinders and heads are left out as well.
  if (d.sectors == 0 || d.sector_size == 0) return line + (ja ? "セクタなし" : "no sectors");
  if (ja)
    return line + format_text("%llu シリンダ × %llu ヘッド × %llu セクタ × %llu バイト", static_cast<ull>(d.cylinders),
                              static_cast<ull>(d.heads), static_cast<ull>(d.sectors), static_cast<ull>(d.sector_size));
  return line + count_of(d.cylinders, "cylinder", "cylinders") + " × " + count_of(d.heads, "head", "heads") + " × " +
         count_of(d.sectors, "sector", "sectors") + " of " + std::to_string(d.sector_size) + " bytes";
}

}  // namespace brv
