#pragma once
#include <string>
#include <string_view>

namespace brv {

// A name as a terminal may be shown it: a name from a damaged or hostile
// disk can hold control bytes, and ESC, CR or BS in a listing would drive
// the terminal (retitle it, clear it, overwrite other names). Each control
// byte (0x00-0x1F, 0x7F) becomes '?'. No trail byte of a Shift-JIS
// character lies in that range, so no character is split.
std::string terminal_safe_cp932(std::string_view cp932);
// The same for UTF-8 text, where the C1 controls (U+0080-U+009F) and stray
// bytes 0x80-0x9F, which some terminals take as C1 controls, become '?' too.
std::string terminal_safe_utf8(std::string_view utf8);
// A long name (UTF-16) as a terminal in UTF-8, or in CP932, may be shown
// it: converted, what has no form there as '?', and then made safe as
// above, so a control character in the name never reaches the terminal.
std::string terminal_safe_utf16(std::u16string_view utf16, bool as_utf8);

}  // namespace brv
