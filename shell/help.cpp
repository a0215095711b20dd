#include "shell/command.h"

namespace brv {
namespace {

constexpr std::string_view kHelpText =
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
    ". MSDOSｺﾏﾝﾄﾞ  ＭＳ－ＤＯＳコマンドの実行\n"
    "help          コマンドの説明（この文章）\n"
    "\n";

}  // namespace

CommandOutcome command_help(Session& session, const TypedLine&) {
  session.console.print_text_line(kHelpText);
  return CommandOutcome::prompt;
}

}  // namespace brv
