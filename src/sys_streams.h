// The standard streams and terminals: their encodings, writing and reading them, the window a run ends in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sys_result.h"
#include "texts.h"

namespace renumber {
namespace sys {

// Once, before anything else: notes which standard streams were closed at
// start (was_closed). POSIX needs more: those are opened on the null device,
// so that no file the program opens can take their place; a broken pipe
// becomes a write error rather than a signal; and the locale picks the
// texts' encoding. Both choose the texts' language.
void init();

// The arguments after the program's name as they were typed: on POSIX the
// bytes of `argv`; on Windows the wide command line in UTF-8, since the
// ANSI `argv` maps look-alike letters such as a fullwidth 'ｑ' to ASCII.
std::vector<std::string> arguments(int argc, char** argv);

// Whether standard descriptor fd (0, 1 or 2) was closed when the program
// started.
bool was_closed(int fd);

// The language of every text, chosen once by init(): on POSIX by the
// locale's variables as gettext reads them, and where they name no language
// by whether a standard stream shows on a screen; on Windows by them too
// where a locale is named, as MSYS2 and Cygwin set LANG, and else by
// LANGUAGE, then the user's UI language.
Language language();

// Which encoding of the texts the stream (1 stdout, 2 stderr) should get.
Encoding stream_encoding(int fd);

// Whether standard descriptor fd (0, 1 or 2) is a terminal that the user
// types on and reads from.
bool is_terminal(int fd);

// Whether standard descriptor fd (0, 1 or 2) goes to or comes from a screen
// that a person reads: a terminal, and on Windows mintty's pipes too.
bool shows_on_screen(int fd);

// Writes all of `bytes`, which are in the form stream_encoding(fd) chose;
// '\n' ends a line, in whatever way the stream's platform ends lines.
Result write_stream(int fd, std::string_view bytes);

// Whether `r`, from write_stream, says that the stream is a pipe whose
// reader has gone.
bool no_reader(const Result& r);

// Reads up to `size` bytes of standard input into `buf`: the number read, 0
// at its end, or -1 when it cannot be read, with `r` saying why.
long read_input(char* buf, std::size_t size, Result& r);

// The shell the user types commands into, which decides how a command
// shown to be copied quotes a folder.
enum class Shell {
  posix,    // single quotes; a quote in the name as '\''
  windows,  // double quotes, as cmd and PowerShell both read them; backslashes
            // that end the name doubled, as Windows programs split their
            // command line
};
Shell shell();

// Whether the program has a window of its own that closes as it ends: a
// Windows console made for it alone, as when it is started from Explorer.
// A terminal or a console that started it outlives it.
bool window_closes_at_end();

// Drops what was typed ahead, then waits until Enter is pressed.
void wait_for_enter();

}  // namespace sys
}  // namespace renumber
