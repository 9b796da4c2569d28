// Text that came from a file (a header's keys, channel names, sample-file names), as the
// programs print it in messages and descriptions: shown, never obeyed. Whoever wrote the
// file chose those bytes, and a control character reaching a terminal is a command to it
// (an escape sequence can move the cursor, retitle the window or rewrite what was printed).
//
//   cli::shown("rec\x1b[2J.1")   // "rec\\x1B[2J.1": a backslash, "x1B" and the rest
//
// Each byte of a control character is written as \xHH: C0 (U+0000 to U+001F), DEL and C1
// (U+0080 to U+009F, decided on the UTF-8 code point, so as two escapes \xC2\xHH), and
// every byte that is not part of valid UTF-8 (which an 8-bit terminal could take for C1).
// Valid UTF-8 otherwise stays as it is, and so does a backslash: the format's own path
// separator, which paths show as they are. CSV and JSON output keep their own quoting.
#ifndef VQR_CLI_SHOWN_TEXT_H
#define VQR_CLI_SHOWN_TEXT_H

#include <string>

namespace cli {

std::string shown(const std::string& text);

// The same, keeping line feeds: for a comment, whose lines a description shows as
// continuation lines.
std::string shownLines(const std::string& text);

}  // namespace cli

#endif  // VQR_CLI_SHOWN_TEXT_H
