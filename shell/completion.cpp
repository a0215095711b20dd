/*
 * Works out which words can complete the text before the cursor. complete() chooses a source from
 * the place and the first word: the command list, the session's current image directory, or the
 * host's paths. Image names are matched in the image's codeset and converted for the terminal only
 * when offered, while host names are found by a glob and rebuilt on the path as typed. The image
 * and host sources set word_start to where the word being completed begins in the text.
 */
#include "shell/completion.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "console/codec.h"
#include "host/file_search.h"
#include "host/home_path.h"
#include "image/file_system.h"
#include "match/match_pattern.h"

namespace brv {
namespace {

struct CommandWord {
  std::string_view word;
  bool takes_argument;  // a space goes after it
};
constexpr std::array<CommandWord, 9> kCommandWords = {{{"cat", true},
                                                       {"cd", true},
                                                       {"close", false},
                                                       {"copy", true},
                                                       {"dir", false},
                                                       {"end", false},
                                                       {"help", false},
                                                       {"open", false},
                                                       {"type", true}}};

enum class Names { directories, files_and_directories };
// Which of an entry's forms a command compares: cd a prefix of the name
// field, cat and type NAME.EXT (with the dot when the extension is blank),
// copy the host form (no dot then).
enum class Form { name_field, dotted, copied };

bool typeable(std::string_view cp932) {
  // The cast matters: where char is signed, Shift-JIS bytes from 0x80 up are negative and would
  // count as control characters. A space is refused because copy ends its pattern at one.
  return !cp932.empty() && std::none_of(cp932.begin(), cp932.end(),
                                        [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

std::string name_field(const FileEntry& e) {
  std::string field = e.short_name.name;
  // In an all-blank field nothing is found, and npos + 1 wraps to 0, so the whole field is erased.
  field.erase(field.find_last_not_of(' ') + 1);
  return field;
}

std::string form_of(const FileEntry& e, Form form) {
  switch (form) {
    case Form::name_field: return name_field(e);
    case Form::dotted: return e.short_name.up_to_spaces_with_dot();
    case Form::copied: return e.short_name.up_to_spaces();
  }
  return {};
}

// Offers each text once: a long name may equal the short one, or differ from it only in ways the
// conversion hides. The first one added keeps its `whole`.
void add_word(Completion& found, std::string text, bool whole) {
  for (const auto& w : found.words)
    if (w.text == text) return;
  found.words.push_back({std::move(text), whole});
}

Completion image_names(Session& session, std::string_view before, std::size_t word_start, Names names, Form form) {
  Completion found;
  found.word_start = word_start;
  if (!session.file_system) return found;
  // The entries hold the image's bytes, so the typed part is converted before it is compared. A
  // '*' or '?' in it acts as a wildcard here, as in the commands.
  const std::string pattern = session.console.to_image(before.substr(word_start)) + "*";
  session.file_system->walk(session.cwd.directory(), [&](const FileEntry& e) {
    if (e.is_volume_label || e.is_dot_entry) return WalkStep::next;
    if (names == Names::directories && !e.is_directory) return WalkStep::next;
    std::vector<std::string> forms = {form_of(e, form)};
    if (!e.long_name.empty()) {
      // A long name that yields no converted text is left out; the short form is still tried.
      if (const std::optional<std::string> long_form = utf16_to_cp932(e.long_name)) forms.push_back(*long_form);
    }
    for (const auto& cp932 : forms)
      if (typeable(cp932) && match_pattern(cp932, pattern)) add_word(found, session.console.shown(cp932), true);
    return WalkStep::next;
  });
  return found;
}

// Puts a backslash before the characters a glob gives a meaning, so that "a[1" looks for names
// that begin with just that, not for a character class.
std::string glob_escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

// The host's names that go on from the typed path, each as typed before
// its last '/' and as the host has it after; a directory with its '/'.
Completion host_paths(std::string_view before, std::size_t word_start) {
  Completion found;
  found.word_start = word_start;
  const std::string typed(before.substr(word_start));
  const std::size_t slash = typed.rfind('/');
  const std::string typed_dir = slash == std::string::npos ? std::string() : typed.substr(0, slash + 1);
  // Only the search uses the expanded home path; the word offered keeps what was typed. For
  // "~/do", typed_dir is "~/"; a match "/home/u/docs/" is cut to "docs" and offered as "~/docs/".
  for (const std::string& match : glob_names(glob_escaped(expand_home(typed)) + "*")) {
    const bool directory = !match.empty() && match.back() == '/';
    // The final '/' must go before the search for the last one, or the name after it would be
    // empty.
    const std::string_view path = directory ? std::string_view(match).substr(0, match.size() - 1) : match;
    const std::size_t last = path.rfind('/');
    std::string word = typed_dir + std::string(last == std::string_view::npos ? path : path.substr(last + 1));
    if (directory) word += '/';
    // A directory is not a whole word, since the path can go on below it.
    add_word(found, std::move(word), !directory);
  }
  return found;
}

Completion command_words(std::string_view before) {
  Completion found;
  // An empty line gives the pattern "*", which every command word matches; "c" gives cat, cd,
  // close and copy.
  const std::string pattern = std::string(before) + "*";
  for (const auto& command : kCommandWords)
    if (match_pattern(command.word, pattern))
      found.words.push_back({std::string(command.word), command.takes_argument});
  return found;
}

}  // namespace

Completion ShellCompleter::complete(std::string_view before) {
  if (place_ == Place::host_path) {
    if (!before.empty() && before[0] == '?') return {};
    return host_paths(before, 0);
  }
  const std::size_t space = before.find(' ');
  if (space == std::string_view::npos) return command_words(before);
  const std::string_view command = before.substr(0, space);
  const std::size_t argument = space + 1;
  const std::size_t last_space = before.rfind(' ');
  // The typed command is the name and the fixed word the pattern, so "CD" folds to a match and a
  // '*' in the typed command is no wildcard.
  const auto is = [&](std::string_view word) { return match_pattern(command, word); };
  // The word runs from the first space to the end, spaces included, as command_cd takes the rest
  // of the line for one name.
  if (is("cd")) return image_names(session_, before, argument, Names::directories, Form::name_field);
  if (is("cat") || is("type")) {
    return image_names(session_, before, last_space + 1, Names::files_and_directories, Form::dotted);
  }
  if (is("copy")) {
    // pattern_end holds the position of the pattern's first character; a space after it means the
    // pattern is done. In "copy *.c ~/d" it is 5 and the next space is at 8, so the host path from
    // 9 is completed. With nothing typed after "copy " it is npos, which still counts as being in
    // the pattern.
    const std::size_t pattern_end = before.find_first_not_of(' ', argument);
    const bool in_pattern =
        pattern_end == std::string_view::npos || before.find(' ', pattern_end) == std::string_view::npos;
    if (in_pattern) return image_names(session_, before, argument, Names::files_and_directories, Form::copied);
    return host_paths(before, last_space + 1);
  }
  return {};
}

}  // namespace brv
