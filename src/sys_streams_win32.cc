// Windows: the standard streams as consoles (UTF-16), mintty's pipes (UTF-8)
// or files and pipes (CP949 with CR LF), and the console window that
// Explorer makes for the program alone.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "language.h"
#include "sys_streams.h"
#include "sys_win32.h"
// After windows.h, which it needs.
#include <shellapi.h>

namespace renumber {
namespace sys {

using win32::failure;
using win32::widen_utf8;

std::wstring win32::widen_utf8(std::string_view s) {
  if (s.empty()) return std::wstring();
  const int size = static_cast<int>(s.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), size, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), size, &w[0], n);
  return w;
}

namespace {

// The most that one ReadFile or WriteFile moves, well within a DWORD.
constexpr std::size_t kHandleChunk = 0x10000;
// The most wide letters that one WriteConsoleW is given: older consoles
// refuse a buffer beyond 64 KiB.
constexpr std::size_t kConsoleChunk = 0x4000;

enum class Stream { unknown, closed, console, terminal_pipe, other };

DWORD std_id(int fd) { return fd == 0 ? STD_INPUT_HANDLE : fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE; }

bool missing_handle(HANDLE h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }

// One for each standard stream: stdin, stdout, stderr.
bool closed_at_start[3];
Stream kinds[3];
Language chosen_language = Language::korean;

// The layout of FILE_NAME_INFO, which older MinGW headers lack, with room
// for a pipe's name: at most 256 letters, within MAX_PATH.
struct NameInfo {
  DWORD length;  // in bytes
  wchar_t name[MAX_PATH];
};

using NameByHandle = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);

// mintty (Git Bash, MSYS2, Cygwin) is not a console: its programs write to
// a named pipe called like \msys-1888ae32e00d56aa-pty0-to-master, whose
// bytes it shows as UTF-8.
bool is_terminal_pipe(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_PIPE) return false;
  // Looked up at run time: it is missing before Windows Vista.
  static const auto by_handle = reinterpret_cast<NameByHandle>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFileInformationByHandleEx")));
  if (!by_handle) return false;
  NameInfo info{};
  const int file_name_info = 2;  // FileNameInfo
  if (!by_handle(h, file_name_info, &info, sizeof info)) return false;
  std::wstring name(info.name, info.length / sizeof(wchar_t));
  const bool runtime =
      name.find(L"msys-") != std::wstring::npos || name.find(L"cygwin-") != std::wstring::npos;
  return runtime && name.find(L"-pty") != std::wstring::npos;
}

Stream kind_of(int fd) {
  if (fd < 0 || fd > 2) return Stream::closed;
  if (kinds[fd] != Stream::unknown) return kinds[fd];
  HANDLE h = GetStdHandle(std_id(fd));
  DWORD mode;
  Stream k = Stream::other;
  if (closed_at_start[fd] || missing_handle(h))
    k = Stream::closed;
  else if (GetConsoleMode(h, &mode))
    k = Stream::console;
  else if (is_terminal_pipe(h))
    k = Stream::terminal_pipe;
  kinds[fd] = k;
  return k;
}

std::string narrow_utf8(std::wstring_view w) {
  if (w.empty()) return std::string();
  const int size = static_cast<int>(w.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), size, &s[0], n, nullptr, nullptr);
  return s;
}

// Wine hands a Unix descriptor closed at start on as a handle that looks
// whole but refuses every call; the refusal is the closed stream's.
Result stream_failure(Result r) {
  if (r.code == ERROR_INVALID_HANDLE) r.fail = Fail::closed;
  return r;
}

Result write_console(HANDLE h, std::string_view bytes) {
  const std::wstring w = widen_utf8(bytes);
  const wchar_t* p = w.data();
  std::size_t left = w.size();
  while (left > 0) {
    DWORD chunk = static_cast<DWORD>(left > kConsoleChunk ? kConsoleChunk : left);
    DWORD done = 0;
    if (!WriteConsoleW(h, p, chunk, &done, nullptr)) return failure(GetLastError());
    if (done == 0) return failure(ERROR_WRITE_FAULT);
    p += done;
    left -= done;
  }
  return {};
}

// Ctrl-Z then Enter at the start of a line is how a console user ends the
// input, as Ctrl-D is on a terminal: ReadConsoleW hands it over as the
// letter itself. Anywhere else on a line it is a letter like any other.
constexpr wchar_t kConsoleEnd = 0x1A;

}  // namespace

void win32::take_console_text(ConsoleInput& in, std::wstring_view typed) {
  std::wstring text;
  if (in.high) text += in.high;
  in.high = 0;
  for (wchar_t c : typed) {
    if (c == kConsoleEnd && in.line_start) {
      in.ended = true;
      break;
    }
    in.line_start = c == L'\n';
    text += c;
  }
  if (!in.ended && !text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) {
    in.high = text.back();
    text.pop_back();
  }
  // A lone half of a pair becomes U+FFFD, which no answer takes.
  in.pending += narrow_utf8(text);
}

Result win32::write_handle(HANDLE h, const char* p, std::size_t left) {
  while (left > 0) {
    DWORD chunk = static_cast<DWORD>(left > kHandleChunk ? kHandleChunk : left);
    DWORD done = 0;
    if (!calls.write_file(h, p, chunk, &done, nullptr)) return failure(GetLastError());
    if (done == 0) return failure(ERROR_WRITE_FAULT);
    p += done;
    left -= done;
  }
  return {};
}

std::string win32::with_crlf(std::string_view text) {
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16 + 2);
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// Wine's ntdll has a function of its own that Windows's lacks.
bool win32::under_wine() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

// Wine's UI language follows LC_ALL, and it hands the Unix environment on:
// a locale named there decides as on POSIX, so that LC_ALL=C in a pipe stays
// Korean. Where none is named, LANGUAGE's first ko or en entry, then the
// UI language.
Language win32::language_for(const Variables& variable, LANGID ui_language, bool at_terminal) {
  if (names_a_locale(variable)) return language_by_names(variable, at_terminal);
  if (const std::optional<Language> listed = listed_language(variable)) return *listed;
  return PRIMARYLANGID(ui_language) == LANG_KOREAN ? Language::korean : Language::english;
}

void init() {
  for (int fd = 0; fd <= 2; ++fd) {
    closed_at_start[fd] = missing_handle(GetStdHandle(std_id(fd)));
    kinds[fd] = Stream::unknown;
  }
  // A console or mintty on any standard stream is a person reading it.
  bool at_terminal = false;
  for (int fd = 0; fd <= 2; ++fd) at_terminal = at_terminal || shows_on_screen(fd);
  chosen_language = win32::language_for(std::getenv, GetUserDefaultUILanguage(), at_terminal);
}

std::vector<std::string> arguments(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wide) return {argv + (argc > 0 ? 1 : 0), argv + argc};
  std::vector<std::string> args;
  for (int i = 1; i < n; ++i) args.push_back(narrow_utf8(wide[i]));
  LocalFree(wide);
  return args;
}

bool was_closed(int fd) { return fd >= 0 && fd <= 2 && closed_at_start[fd]; }

Language language() { return chosen_language; }

// A console shows UTF-16 whatever its code page, and mintty shows UTF-8;
// files and pipes get the CP949 bytes.
Encoding stream_encoding(int fd) {
  Stream k = kind_of(fd);
  return k == Stream::console || k == Stream::terminal_pipe ? Encoding::utf8 : Encoding::cp949;
}

bool is_terminal(int fd) {
  if (fd < 0 || fd > 2 || was_closed(fd)) return false;
  HANDLE h = GetStdHandle(std_id(fd));
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

bool shows_on_screen(int fd) {
  const Stream k = kind_of(fd);
  return k == Stream::console || k == Stream::terminal_pipe;
}

// A pipe whose reader has gone refuses a write in one of three ways,
// whichever the pipe's state: closing, broken, or (Wine) not connected.
bool no_reader(const Result& r) {
  return r.fail == Fail::other &&
         (r.code == ERROR_NO_DATA || r.code == ERROR_BROKEN_PIPE || r.code == ERROR_PIPE_NOT_CONNECTED);
}

Result write_stream(int fd, std::string_view bytes) {
  const Stream k = kind_of(fd);
  if (k == Stream::closed) return {Fail::closed, ERROR_INVALID_HANDLE};
  if (bytes.empty()) return {};
  HANDLE h = GetStdHandle(std_id(fd));
  // A terminal ends its lines itself; a file or a pipe is read by Windows
  // programs, which expect CR LF.
  if (k == Stream::terminal_pipe) return stream_failure(win32::write_handle(h, bytes.data(), bytes.size()));
  if (k == Stream::other) {
    const std::string crlf = win32::with_crlf(bytes);
    return stream_failure(win32::write_handle(h, crlf.data(), crlf.size()));
  }
  return stream_failure(write_console(h, bytes));
}

namespace {

win32::ConsoleInput console_input;

// The console read as UTF-16, so that every letter reaches the answers as
// typed, in UTF-8 as on Linux: a code page would turn a fullwidth or a
// superscript digit into its ASCII look-alike, and a letter it lacks into
// '?'.
long read_console(HANDLE h, char* buf, std::size_t size, Result& r) {
  while (console_input.pending.empty() && !console_input.ended) {
    wchar_t wide[1024];
    DWORD got = 0;
    if (!ReadConsoleW(h, wide, static_cast<DWORD>(std::size(wide)), &got, nullptr)) {
      r = stream_failure(failure(GetLastError()));
      return -1;
    }
    if (got == 0) {
      console_input.ended = true;
      break;
    }
    win32::take_console_text(console_input, std::wstring_view(wide, got));
  }
  const std::size_t n = std::min(size, console_input.pending.size());
  console_input.pending.copy(buf, n);
  console_input.pending.erase(0, n);
  return static_cast<long>(n);
}

}  // namespace

long read_input(char* buf, std::size_t size, Result& r) {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  if (was_closed(0) || missing_handle(h)) {
    r = {Fail::closed, ERROR_INVALID_HANDLE};
    return -1;
  }
  if (kind_of(0) == Stream::console) return read_console(h, buf, size, r);
  DWORD want = static_cast<DWORD>(size > kHandleChunk ? kHandleChunk : size);
  DWORD got = 0;
  if (ReadFile(h, buf, want, &got, nullptr)) return static_cast<long>(got);
  DWORD err = GetLastError();
  // The writing end of a pipe has been closed: that is the input's end.
  if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
  r = stream_failure(failure(err));
  return -1;
}

// Explorer makes a console for the program alone: it counts one process.
// cmd, PowerShell or a parent program share theirs, and a pipe or a file
// on stdin means nobody is typing. Wine makes a console for each program
// it starts from a terminal, so it counts one too, and never waits.
bool win32::keeps_window_open(DWORD console_processes, bool stdin_is_console, bool wine) {
  return console_processes == 1 && stdin_is_console && !wine;
}

Shell shell() { return Shell::windows; }

bool window_closes_at_end() {
  // Room for two ids tells "the program alone" from "shared"; the count
  // comes whole even where the ids do not fit.
  DWORD ids[2];
  return win32::keeps_window_open(GetConsoleProcessList(ids, static_cast<DWORD>(std::size(ids))),
                                  kind_of(0) == Stream::console, win32::under_wine());
}

void wait_for_enter() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(in);
  // The console's line mode hands the line over once Enter is pressed; a
  // longer line than the buffer comes in several reads.
  std::wstring line(256, L'\0');
  DWORD got = 0;
  while (ReadConsoleW(in, &line[0], static_cast<DWORD>(line.size()), &got, nullptr) && got > 0)
    if (std::wstring_view(line.data(), got).find_first_of(L"\r\n") != std::wstring_view::npos) break;
}

}  // namespace sys
}  // namespace renumber
