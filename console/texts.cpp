/*
 * Keeps the usage, help and prompt texts in Japanese and English in one constant table and works
 * out which language the user reads. text_of finds a row by using the TextId as an index, so the
 * order of the rows is checked while compiling. user_language reads the environment afresh at each
 * call and hands the values to language_from, which decides on them alone.
 */
#include "console/texts.h"

#include <array>
#include <cstdlib>

#include "console/codeset.h"

namespace brv {
namespace {

// The views refer to string literals, which last for the whole run, so text_of can return them
// without a copy.
struct TextPair {
  // Read only by rows_in_order; a lookup goes by position.
  TextId id;
  // Where a row is a printf format, both languages need the same conversions in the same order,
  // since the arguments do not depend on the language: dir_trailer has %9u, then %11llu, in each.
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

// Catches a missing row as well as a swapped one: with five rows for six ids, the last element is
// zero-filled, so its id is 0 where 5 is expected.
constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < kTexts.size(); ++i)
    if (static_cast<std::size_t>(kTexts[i].id) != i) return false;
  return true;
}
static_assert(rows_in_order());

// The second character is read only after a 'j', so an empty value is not read past its NUL. The
// pointer must not be null.
bool starts_with_ja(const char* value) {
  return (value[0] == 'j' || value[0] == 'J') && (value[1] == 'a' || value[1] == 'A');
}

}  // namespace

// `id` must name a text: count_ is one past the last row, and the index is not checked.
std::string_view text_of(TextId id, Language language) {
  const TextPair& pair = kTexts[static_cast<std::size_t>(id)];
  return language == Language::japanese ? pair.japanese : pair.english;
}

Language language_from(const char* language, const char* lc_all, const char* lc_messages, const char* lang) {
  // The order of this list is the precedence.
  for (const char* value : {language, lc_all, lc_messages, lang}) {
    // getenv gives null for an unset variable; one set to nothing is passed over in the same way.
    if (value == nullptr || *value == '\0') continue;
    const bool japanese = starts_with_ja(value) || locale_is_shift_jis(value, nullptr, nullptr);
    // Returns for either language, so a later variable cannot overrule an earlier one: LANGUAGE=en
    // with LANG=ja_JP.UTF-8 gives English.
    return japanese ? Language::japanese : Language::english;
  }
  return Language::english;
}

Language user_language() {
  return language_from(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace brv
