#pragma once
#include <span>
#include <string>
#include <string_view>

#include "console/disk_description.h"
#include "console/message.h"

namespace brv {

// Which set of the program's own texts the user reads.
enum class Language { japanese, english };

// The program's own texts that exist in both languages.
enum class TextId {
  usage,
  help,
  pause,
  report_help_hint,
  dir_trailer,  // a printf format: the entry count (unsigned), the bytes (unsigned long long)
  open_hint,
  count_
};

// A text in `language`, written in the source as UTF-8.
std::string_view text_of(TextId id, Language language);

// The words of a note or a refusal from below the shell, in `language`,
// without a line end.
std::string message_text(const Message& message, Language language);
// The words of a note from below the shell as brv prints them: English in
// either language, as it has always printed them, so that what a script
// finds in its output stays the same; message_text gives the Japanese form.
// English here is ASCII, the same bytes in CP932, for print() as it is.
std::string note_text(const Message& message);

// Several notes on one thing, as one line: "...; ...".
std::string notes_text(std::span<const Message> notes, Language language);

// The line that names a disk's container and physical geometry, in
// `language`: "D88 image, 2HD, 77 cylinders × 2 heads × 8 sectors of 1024
// bytes".
std::string description_text(const DiskDescription& description, Language language);

// The first non-empty of LANGUAGE, LC_ALL, LC_MESSAGES and LANG decides:
// a value that begins with "ja" or names a Shift-JIS codeset keeps the
// Japanese texts; anything else, none set included, is English.
Language language_from(const char* language, const char* lc_all, const char* lc_messages, const char* lang);
Language user_language();

}  // namespace brv
