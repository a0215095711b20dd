/*
 * Reads one edited line at a time from a terminal through libedit. open() picks a locale, sets up
 * two histories and registers the callbacks; edit() stores the prompt and completer in State,
 * attaches one history and runs el_gets, which calls back into prompt_of, read_character and
 * complete_word. The callbacks reach State through libedit's client data, so it must stay at one
 * address as long as the EditLine lives. Conversions between bytes and wide characters follow the
 * thread's locale, so open() and edit() hold an InLocale around their libedit calls.
 */
#include "host/line_editor.h"

#include <histedit.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <string_view>

#include "host/interrupt.h"
#include "host/terminal.h"

namespace brv {
namespace {

// Makes `locale` the thread's own while it lives: libedit converts between
// bytes and characters, and measures them, in the thread's locale.
class InLocale {
 public:
  explicit InLocale(locale_t locale) : old_(uselocale(locale)) {}
  ~InLocale() { uselocale(old_); }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;

 private:
  // What uselocale gave back, possibly LC_GLOBAL_LOCALE: it is put back, never freed here.
  locale_t old_;
};

// Only ASCII letters are raised, by hand, so the comparison does not depend on the current locale:
// "utf-8" matches, "UTF8" does not.
bool codeset_is(locale_t locale, bool sjis) {
  std::string name = nl_langinfo_l(CODESET, locale);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>((c >= 'a' && c <= 'z') ? c - 0x20 : c); });
  if (!sjis) return name == "UTF-8";
  return name == "SHIFT_JIS" || name == "SJIS" || name == "CP932" || name == "WINDOWS-31J";
}

// The locale of the environment when it speaks the terminal's codeset; for a
// UTF-8 terminal, C.UTF-8 when it does not.
locale_t editing_locale(bool sjis) {
  // The empty name takes LC_CTYPE from the environment; the result is null when that locale is not
  // installed. The caller owns what is returned.
  locale_t chosen = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (chosen != nullptr && codeset_is(chosen, sjis)) return chosen;
  if (chosen != nullptr) freelocale(chosen);
  if (sjis) return nullptr;
  chosen = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (chosen != nullptr && codeset_is(chosen, false)) return chosen;
  if (chosen != nullptr) freelocale(chosen);
  return nullptr;
}

// Needs the editing locale in force. A byte that starts no complete character is dropped and
// decoding resumes at the next one, so in UTF-8 the bytes 61 FF 62 give "ab". A NUL reports length
// 0 and is stepped over as one byte, or the loop would never end.
std::wstring widen(std::string_view bytes) {
  std::wstring wide;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < bytes.size();) {
    wchar_t c = 0;
    const std::size_t n = std::mbrtowc(&c, bytes.data() + at, bytes.size() - at, &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      state = {};
      ++at;
      continue;
    }
    wide.push_back(c);
    at += n == 0 ? 1 : n;
  }
  return wide;
}

// Makes each directory of `path` up to its last '/' that does not exist yet.
void make_parents(const std::string& path) {
  // The search starts at 1 to pass over the root: "/a/b/history" makes "/a", then "/a/b".
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string dir = path.substr(0, at);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

std::string history_path(const char* xdg_state_home, const char* home) {
  if (xdg_state_home != nullptr && xdg_state_home[0] == '/') return std::string(xdg_state_home) + "/brv/history";
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/brv/history";
  return {};
}

// `in` is borrowed and must outlive the editor; the locale, the EditLine and both histories are
// owned. Null members are allowed, so open() can drop a half-built State at any step.
struct EditlineEditor::State {
  StdinSource* in = nullptr;
  locale_t locale = nullptr;
  EditLine* el = nullptr;
  History* commands = nullptr;
  History* answers = nullptr;
  std::string history_file;
  std::string prompt;
  LineCompleter* completer = nullptr;

  ~State() {
    // The EditLine goes first, as it still refers to a history.
    if (el != nullptr) el_end(el);
    if (commands != nullptr) history_end(commands);
    if (answers != nullptr) history_end(answers);
    if (locale != nullptr) freelocale(locale);
  }
};

namespace {

EditlineEditor::State& state_of(EditLine* el) {
  void* data = nullptr;
  el_get(el, EL_CLIENTDATA, &data);
  return *static_cast<EditlineEditor::State*>(data);
}

// The pointer holds for a whole edit(), since the prompt is assigned only before el_gets starts.
char* prompt_of(EditLine* el) { return state_of(el).prompt.data(); }

// One character from the keys: 1, 0 at the end of input, or -1 with EINTR
// when a signal came (the line is then given up).
int read_character(EditLine* el, wchar_t* out) {
  EditlineEditor::State& state = state_of(el);
  // Keeps the bytes of an unfinished character between reads: in UTF-8, C3 gives -2 and waits,
  // then A9 completes "é". An invalid byte is dropped together with what was pending.
  std::mbstate_t shift{};
  for (;;) {
    const int b = state.in->read_byte();
    if (b < 0) {
      // read_byte is negative in both cases; only the noted signal tells an interruption from the
      // end of input.
      if (interrupting_signal() == 0) return 0;
      errno = EINTR;
      return -1;
    }
    const char byte = static_cast<char>(b);
    const std::size_t n = std::mbrtowc(out, &byte, 1, &shift);
    if (n == static_cast<std::size_t>(-2)) continue;
    if (n == static_cast<std::size_t>(-1)) {
      shift = {};
      continue;
    }
    // A NUL byte still counts as a key, because returning 0 would mean the end of input.
    if (n == 0) *out = L'\0';
    return 1;
  }
}

void write_out(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A character the locale cannot encode is left out.
std::string narrow(const std::wstring& wide) {
  std::string bytes;
  std::mbstate_t state{};
  char buf[MB_LEN_MAX];
  for (const wchar_t c : wide) {
    const std::size_t n = std::wcrtomb(buf, c, &state);
    if (n != static_cast<std::size_t>(-1)) bytes.append(buf, n);
  }
  return bytes;
}

// The words in columns under the line, as wide as the terminal allows.
void list_words(const std::vector<std::wstring>& words) {
  int widest = 1;
  std::vector<int> widths;
  for (const auto& w : words) {
    // wcswidth gives -1 for a word with an unprintable character; it counts as 0 columns.
    const int width = std::max(0, wcswidth(w.c_str(), w.size()));
    widths.push_back(width);
    widest = std::max(widest, width);
  }
  // Two spaces at least part the words: with a widest word of 8 columns the step is 10, and 80
  // columns hold 8 words a line.
  const int column = widest + 2;
  const int per_line = std::max(1, terminal_columns(STDOUT_FILENO) / column);
  std::string text = "\n";
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += narrow(words[i]);
    const bool last_of_line = (i + 1) % static_cast<std::size_t>(per_line) == 0 || i + 1 == words.size();
    text += last_of_line ? std::string("\n") : std::string(static_cast<std::size_t>(column - widths[i]), ' ');
  }
  write_out(text);
}

// Tab: the words that fit the text before the cursor. One word takes its
// place (and a space when it is whole); several put in what they share, or,
// when that adds nothing, are listed.
unsigned char complete_word(EditLine* el, int) {
  EditlineEditor::State& state = state_of(el);
  if (state.completer == nullptr) return CC_ERROR;
  const LineInfo* line = el_line(el);
  // The buffer has no terminating NUL, so the length comes from the cursor.
  const std::string before(line->buffer, static_cast<std::size_t>(line->cursor - line->buffer));
  const Completion found = state.completer->complete(before);
  if (found.words.empty() || found.word_start > before.size()) return CC_ERROR;
  // word_start counts bytes, but el_deletestr counts characters, so the typed part is widened
  // before it is measured.
  const std::wstring typed = widen(std::string_view(before).substr(found.word_start));
  std::vector<std::wstring> words;
  for (const auto& w : found.words) words.push_back(widen(w.text));
  std::wstring insert = words[0];
  if (words.size() == 1) {
    if (found.words[0].whole) insert.push_back(L' ');
  } else {
    // Cuts `insert` down to the prefix all words share: "format" and "forest" leave "for".
    // Comparing wide characters keeps one from being split.
    for (const auto& w : words) {
      const auto differ = std::mismatch(insert.begin(), insert.end(), w.begin(), w.end());
      insert.erase(differ.first, insert.end());
    }
  }
  // What was typed is never shortened. After "fo", the words "for" and "four" share just "fo", so
  // they are listed; a single word already typed in full changes nothing.
  if (insert.size() < typed.size() || insert == typed) {
    if (words.size() == 1) return CC_NORM;
    list_words(words);
    // The list moved the cursor without libedit knowing, so prompt and line are drawn afresh.
    return CC_REDISPLAY;
  }
  el_deletestr(el, static_cast<int>(typed.size()));
  el_winsertstr(el, insert.c_str());
  return CC_REFRESH;
}

bool is_blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

EditlineEditor::EditlineEditor(std::unique_ptr<State> state) : state_(std::move(state)) {}

EditlineEditor::~EditlineEditor() {
  InLocale in_locale(state_->locale);
  state_.reset();
}

std::unique_ptr<EditlineEditor> EditlineEditor::open(StdinSource& in, bool terminal_is_sjis, std::string history_file) {
  auto state = std::make_unique<State>();
  state->in = &in;
  state->locale = editing_locale(terminal_is_sjis);
  if (state->locale == nullptr) return nullptr;
  InLocale in_locale(state->locale);
  state->history_file = std::move(history_file);
  HistEvent event;
  for (History** h : {&state->commands, &state->answers}) {
    *h = history_init();
    if (*h == nullptr) return nullptr;
    history(*h, &event, H_SETSIZE, kHistoryLines);
    // A line equal to the one just before it is not entered again.
    history(*h, &event, H_SETUNIQUE, 1);
  }
  // The result is ignored: without a readable file, as on a first run, the history starts empty.
  if (!state->history_file.empty()) history(state->commands, &event, H_LOAD, state->history_file.c_str());
  state->el = el_init("brv", stdin, stdout, stderr);
  if (state->el == nullptr) return nullptr;
  EditLine* el = state->el;
  el_set(el, EL_CLIENTDATA, static_cast<void*>(state.get()));
  el_set(el, EL_EDITOR, "emacs");
  // libedit installs no signal handlers of its own, so the process's handlers stay in force and
  // read_character sees what they note.
  el_set(el, EL_SIGNAL, 0);
  el_set(el, EL_PROMPT, prompt_of);
  el_set(el, EL_GETCFN, read_character);
  // The wide calls keep the name and the help as given; the narrow ones copy
  // them, and libedit never frees the copies.
  el_wset(el, EL_ADDFN, L"brv-complete", L"Complete the word before the cursor", complete_word);
  el_wset(el, EL_BIND, L"^I", L"brv-complete", nullptr);
  // Reads the user's editrc last, so bindings there override those set above.
  el_source(el, nullptr);
  return std::unique_ptr<EditlineEditor>(new EditlineEditor(std::move(state)));
}

std::optional<std::string> EditlineEditor::edit(std::string_view prompt, LineKind kind, LineCompleter* completer) {
  State& state = *state_;
  InLocale in_locale(state.locale);
  state.prompt.assign(prompt);
  state.completer = completer;
  History* chosen = kind == LineKind::command ? state.commands : state.answers;
  el_set(state.el, EL_HIST, history, chosen);
  // With EL_SIGNAL off libedit does not follow window changes, so the size is read again before
  // each line.
  el_resize(state.el);
  int count = 0;
  const char* text = nullptr;
  {
    LineModeRecord record(STDIN_FILENO);
    text = el_gets(state.el, &count);
  }
  state.completer = nullptr;
  // The end of input, an error and a signal all give nullopt; the caller can ask
  // interrupting_signal() which it was. A line completed just as a signal came is dropped too.
  if (text == nullptr || count <= 0 || interrupting_signal() != 0) return std::nullopt;
  std::string line(text, static_cast<std::size_t>(count));
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!is_blank(line)) {
    HistEvent event;
    history(chosen, &event, H_ENTER, line.c_str());
    // Only commands reach the file; answers last as long as the editor. A failed save does not
    // affect the line returned.
    if (kind == LineKind::command && !state.history_file.empty()) {
      make_parents(state.history_file);
      history(chosen, &event, H_SAVE, state.history_file.c_str());
    }
  }
  return line;
}

}  // namespace brv
