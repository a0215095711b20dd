#include "console/texts.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "console/codeset.h"
#include "console/console.h"

namespace brv {
namespace {

struct TextPair {
  TextId id;
  std::string_view japanese;
  std::string_view english;
};

// Both sets side by side, one row a text, in the order of TextId.
constexpr std::array<TextPair, static_cast<std::size_t>(TextId::count_)> kTexts = {{
    {TextId::usage,
     "\n使い方: brv [option] filename ...\n\noptions: -h  使い方の表示（この画面）\n"
     "         -e[コピー先]\n"
     "             指定されたディスクイメージファイル内のファイルを全て\n"
     "             コピー先にコピー。コピー先を省略するとカレントディレ\n"
     "             クトリにコピーされる  例、-e/tmp/out/\n"
     "         -2  強制2HDモード\n"
     "         -d  強制DCUモード\n"
     "         -n  既存のファイルを上書きしない\n"
     "         -pN 複数のディスクや区画を含むイメージのN番目だけを扱う\n"
     "         --help     使い方を表示して終了\n"
     "         --version  バージョンを表示して終了\n"
     "\n例: brv disk.hdm\n"
     "    brv -e/tmp/out/ '*.hdm'\n",
     "\nUsage: brv [option] filename ...\n\noptions: -h  show this usage\n"
     "         -e[destination]\n"
     "             copy every file of the disk images to the destination;\n"
     "             without one, to the current directory  e.g. -e/tmp/out/\n"
     "         -2  force 2HD mode\n"
     "         -d  force DCU mode\n"
     "         -n  never overwrite a file already there\n"
     "         -pN take only the Nth disk or partition of an image holding several\n"
     "         --help     show this usage and exit\n"
     "         --version  show the version and exit\n"
     "\ne.g. brv disk.hdm\n"
     "     brv -e/tmp/out/ '*.hdm'\n"},
    {TextId::help,
     "\n------- Commands -------\n"
     "close         今操作しているディスクイメージファイルを閉じる\n"
     "open          ディスクイメージファイルを開く\n"
     "dir [/p]      ディスクイメージファイル内のファイルリスト表示\n"
     "　　　　　  　pオプションで１画面ごとにキー入力待ち\n"
     "cd dirname    ディスクイメージファイル内のディレクトリ移動\n"
     "            （\\は使用不可）  使用例. >cd ..  >cd bin\n"
     "copy filename [コピー先]\n"
     "              ディスクイメージファイル内のファイルをコピー先にコピー（ワイル\n"
     "              ドカード使用可）　コピー先を省略するとカレントディレクトリにな\n"
     "              る\n"
     "cat filename  ファイルの内容を表示（ワイルドカード使用可）\n"
     "type filename 'cat'と同じ\n"
     "end           プログラムの終了\n"
     ". ｼｪﾙｺﾏﾝﾄﾞ    シェルのコマンドの実行\n"
     "help          コマンドの説明（この文章）\n"
     "\n",
     "\n------- Commands -------\n"
     "close         close the disk image in use\n"
     "open          open a disk image\n"
     "dir [/p]      list the files of the disk image's directory\n"
     "              with /p, wait for a key after each screen\n"
     "cd dirname    change the directory inside the disk image\n"
     "              (not with \\)  e.g. >cd ..  >cd bin\n"
     "copy filename [destination]\n"
     "              copy files of the disk image to the destination (wildcards\n"
     "              allowed); without a destination, to the current directory\n"
     "cat filename  show a file's contents (wildcards allowed)\n"
     "type filename the same as 'cat'\n"
     "end           end the program\n"
     ". command     run a shell command\n"
     "help          describe the commands (this text)\n"
     "\n"},
    {TextId::pause, "準備が出来たらどれかキーを押してください...", "Press any key when ready..."},
    {TextId::report_help_hint, "(help:コマンド説明)\n", "(help: the commands)\n"},
    {TextId::dir_trailer, "%9u 個     %11llu バイトのファイルがあります\n\n", "%9u files  %11llu bytes\n\n"},
    {TextId::open_hint, "?filenameでファイルの検索（ワイルドカード使用可）",
     "?filename lists the files that match (wildcards allowed)"},
}};

constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < kTexts.size(); ++i)
    if (static_cast<std::size_t>(kTexts[i].id) != i) return false;
  return true;
}
static_assert(rows_in_order());

std::string standard_geometry_text(const Message& m, bool ja) {
  const std::string sector = std::to_string(m.numbers[0]);
  const std::string per_track = std::to_string(m.numbers[1]);
  const std::string cylinders = std::to_string(m.numbers[2]);
  if (ja)
    return "ブートセクタにパラメータブロックがありません: " + m.subject + "ディスク（" + sector + "バイトセクタ、1トラック" +
           per_track + "セクタ、" + cylinders + "シリンダ）として読みます";
  return "No parameter block in the boot sector: read as a " + m.subject + " disk (" + sector + "-byte sectors, " +
         per_track + " per track, " + cylinders + " cylinders)";
}

using ull = unsigned long long;

// "1 disk", "2 disks".
std::string count_of(std::uint64_t n, const char* one, const char* many) {
  return format_text("%llu %s", static_cast<ull>(n), n == 1 ? one : many);
}

// Why a container that knew the file could not read it.
std::string refusal_reason(const Message& m, bool ja) {
  switch (m.id) {
    case MessageId::container_header_cut:
      return ja ? "ヘッダの途中でファイルが終わっています" : "the file ends inside its header";
    case MessageId::container_too_large:
      return format_text(ja ? "ディスクが %llu MiB を超えます" : "its disk would hold more than %llu MiB",
                         static_cast<ull>(m.numbers[0] >> 20));
    case MessageId::container_unread:
      return ja ? "ファイルを最後まで読めません" : "the file could not be read whole";
    case MessageId::container_no_sectors:
      return ja ? "セクタがひとつもありません" : "it holds no sectors";
    case MessageId::container_media_unknown:
      return format_text(ja ? "メディア 0x%02llX は読めるディスクではありません" : "media 0x%02llX holds no disk brv reads",
                         static_cast<ull>(m.numbers[0]));
    case MessageId::container_vhd_not_fixed:
      if (m.numbers[0] == 4) return ja ? "差分ディスクは読めません" : "a differencing disk, which brv does not read";
      return ja ? "容量可変ディスクは読めません" : "a dynamic disk, which brv does not read";
    default:
      return {};
  }
}

bool starts_with_ja(const char* value) {
  return (value[0] == 'j' || value[0] == 'J') && (value[1] == 'a' || value[1] == 'A');
}

}  // namespace

std::string_view text_of(TextId id, Language language) {
  const TextPair& pair = kTexts[static_cast<std::size_t>(id)];
  return language == Language::japanese ? pair.japanese : pair.english;
}

std::string message_text(const Message& m, Language language) {
  const bool ja = language == Language::japanese;
  switch (m.id) {
    case MessageId::none:
      break;
    case MessageId::host_error:
      return std::strerror(m.error);
    // A refusal of a host name is said with the name, where the name is
    // printed (extract/).
    case MessageId::host_not_a_directory:
    case MessageId::host_symlink:
    case MessageId::host_not_regular:
    case MessageId::host_open_image:
    case MessageId::host_exists:
      break;
    case MessageId::fat_sector_size:
      return ja ? "ブートセクタのセクタサイズ（" + std::to_string(m.numbers[0]) + " バイト）が512の倍数ではありません"
                : "the boot sector's sector size, " + std::to_string(m.numbers[0]) +
                      " bytes, is not a multiple of 512";
    case MessageId::no_file_system:
      return ja ? "ボリュームに読めるファイルシステムがありません" : "nothing on the volume reads as a file system";
    case MessageId::standard_geometry:
      return standard_geometry_text(m, ja);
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
    case MessageId::container_header_cut:
    case MessageId::container_too_large:
    case MessageId::container_unread:
    case MessageId::container_no_sectors:
    case MessageId::container_media_unknown:
    case MessageId::container_vhd_not_fixed:
      return m.subject + (ja ? " イメージとしては読めません: " : " image not read: ") + refusal_reason(m, ja);
    case MessageId::d88_disks_not_read:
      if (ja)
        return format_text("このファイルの残りのディスク %llu 枚は読んでいません（読むのは最初の %llu 枚まで）",
                           static_cast<ull>(m.numbers[0]), static_cast<ull>(m.numbers[1]));
      return count_of(m.numbers[0], "more disk", "more disks") + " of the file " +
             (m.numbers[0] == 1 ? "was" : "were") + " not read: brv reads the first " +
             std::to_string(m.numbers[1]);
    case MessageId::hdi_data_size_off:
      return format_text(ja ? "ヘッダのデータサイズは %llu バイト、ファイルにあるのは %llu バイトです。ジオメトリのとおりに読みます"
                            : "the header gives %llu bytes of data, the file holds %llu; read as its geometry says",
                         static_cast<ull>(m.numbers[0]), static_cast<ull>(m.numbers[1]));
    case MessageId::slh_size_off:
      return format_text(ja ? "ヘッダのサイズは %llu バイト、ジオメトリでは %llu バイトです。ジオメトリのとおりに読みます"
                            : "the header gives a size of %llu bytes, its geometry %llu; read as the geometry says",
                         static_cast<ull>(m.numbers[0]), static_cast<ull>(m.numbers[1]));
    case MessageId::vhd_checksum_wrong:
      return ja ? "フッタのチェックサムが合いません" : "the footer's checksum does not add up";
    case MessageId::disk_cut_short: {
      const auto whole = static_cast<ull>(m.numbers[0]), all = static_cast<ull>(m.numbers[1]);
      if (ja)
        return format_text("ファイルにあるのはディスクの %llu セクタのうち %llu セクタ", all, whole) +
               (m.numbers[2] != 0 ? format_text("とセクタ %llu の一部", whole) : "") +
               "です。残りはイメージにありません";
      return format_text("the file holds %llu of the disk's %llu sectors", whole, all) +
             (m.numbers[2] != 0 ? format_text(" and part of sector %llu", whole) : "") +
             "; the rest is not in the image";
    }
  }
  return {};
}

std::string note_text(const Message& m) { return message_text(m, Language::english); }
std::string notes_text(std::span<const Message> notes, Language language) {
  std::string line;
  for (const Message& note : notes) {
    if (!line.empty()) line += language == Language::japanese ? "。" : "; ";
    line += message_text(note, language);
  }
  return line;
}

std::string description_text(const DiskDescription& d, Language language) {
  const bool ja = language == Language::japanese;
  std::string line = d.container + (ja ? " イメージ" : " image");
  if (!d.revision.empty()) line += " (" + d.revision + ")";
  const char* comma = ja ? "、" : ", ";
  line += comma;
  if (!d.media.empty()) line += d.media + comma;
  if (d.sectors == 0 || d.sector_size == 0) return line + (ja ? "セクタなし" : "no sectors");
  if (ja)
    return line + format_text("%llu シリンダ × %llu ヘッド × %llu セクタ × %llu バイト", static_cast<ull>(d.cylinders),
                              static_cast<ull>(d.heads), static_cast<ull>(d.sectors), static_cast<ull>(d.sector_size));
  return line + count_of(d.cylinders, "cylinder", "cylinders") + " × " + count_of(d.heads, "head", "heads") + " × " +
         count_of(d.sectors, "sector", "sectors") + " of " + std::to_string(d.sector_size) + " bytes";
}

Language language_from(const char* language, const char* lc_all, const char* lc_messages, const char* lang) {
  for (const char* value : {language, lc_all, lc_messages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    const bool japanese = starts_with_ja(value) || locale_is_shift_jis(value, nullptr, nullptr);
    return japanese ? Language::japanese : Language::english;
  }
  return Language::english;
}

Language user_language() {
  return language_from(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                       std::getenv("LANG"));
}

}  // namespace brv
