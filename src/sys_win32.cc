// Windows, built with MinGW-w64 and tested under Wine. Names are ASCII and
// go to the wide (W) calls, so that no code page stands between the program
// and the filesystem.
#include "sys_win32.h"

#include <algorithm>
#include <string>

#include "sys.h"

namespace renumber {
namespace sys {

namespace win32 {

const Calls real_calls = {::FindFirstFileW, ::Sleep};
Calls calls = real_calls;

}  // namespace win32

using win32::calls;

namespace {

// Codes that older MinGW headers do not name.
constexpr DWORD kDiskQuotaExceeded = 1295;     // ERROR_DISK_QUOTA_EXCEEDED
constexpr DWORD kDirectoryNotSupported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED

Result failure(DWORD err) {
  const int code = static_cast<int>(err);
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      return {Fail::missing, code};
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return {Fail::exists, code};
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return {Fail::denied, code};
    case ERROR_WRITE_PROTECT:
      return {Fail::read_only, code};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      return {Fail::no_space, code};
    case ERROR_CANT_RESOLVE_FILENAME:  // a symlink that loops
    case ERROR_CANT_ACCESS_FILE:
      return {Fail::not_regular, code};
    case kDirectoryNotSupported:
      return {Fail::folder, code};
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return {Fail::name_too_long, code};
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT:
      return {Fail::io, code};
    case ERROR_BUSY:
    case ERROR_DRIVE_LOCKED:
      return {Fail::busy, code};
    case ERROR_NOT_SAME_DEVICE:
      return {Fail::cross_device, code};
    case ERROR_TOO_MANY_LINKS:
      return {Fail::too_many_links, code};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return {Fail::in_use, code};
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return {Fail::path_missing, code};
    case ERROR_NOT_READY:
      return {Fail::not_ready, code};
    default:
      return {Fail::other, code};
  }
}

// The names the program makes and looks for are ASCII, so that widening
// them needs no code page.
std::wstring widen_ascii(const char* s) {
  std::wstring w;
  for (; *s; ++s) w += static_cast<wchar_t>(static_cast<unsigned char>(*s));
  return w;
}

// False for a name with anything but ASCII in it: no name of the run can be
// such a name, and narrowing it through a code page could make one up.
bool narrow_ascii(const wchar_t* w, std::string& s) {
  s.clear();
  for (; *w; ++w) {
    if (*w >= 0x80) return false;
    s += static_cast<char>(*w);
  }
  return true;
}

std::wstring widen_utf8(std::string_view s) {
  if (s.empty()) return std::wstring();
  const int size = static_cast<int>(s.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), size, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), size, &w[0], n);
  return w;
}

// `w` in code page `cp`, or nothing when some letter of it has no place
// there and would come out as a stand-in.
std::string narrow_exact(const std::wstring& w, UINT cp) {
  if (w.empty()) return std::string();
  const int size = static_cast<int>(w.size());
  BOOL lossy = FALSE;
  // UTF-8 holds every letter, and the call refuses lpUsedDefaultChar for it.
  BOOL* used = cp == CP_UTF8 ? nullptr : &lossy;
  const DWORD flags = cp == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  int n = WideCharToMultiByte(cp, flags, w.data(), size, nullptr, 0, nullptr, used);
  if (n <= 0 || lossy) return std::string();
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(cp, flags, w.data(), size, &s[0], n, nullptr, used);
  return lossy ? std::string() : s;
}

// What stands under `name`, found without opening it.
enum class Entry { absent, present, unreadable, failed };

// FindFirstFileW sees what GetFileAttributesW cannot: under Wine, a symlink
// that dangles or loops is reported as missing by every call that follows
// it, while a search for its name still finds an entry it cannot describe
// (ERROR_NO_MORE_FILES). On Windows such a link is a reparse point, which
// is found like any file.
Entry look(const wchar_t* name, DWORD& attrs, DWORD& err) {
  WIN32_FIND_DATAW fd;
  HANDLE h = calls.find_first(name, &fd);
  if (h != INVALID_HANDLE_VALUE) {
    FindClose(h);
    attrs = fd.dwFileAttributes;
    return Entry::present;
  }
  err = GetLastError();
  if (err == ERROR_FILE_NOT_FOUND) return Entry::absent;
  if (err == ERROR_NO_MORE_FILES || err == ERROR_CANT_RESOLVE_FILENAME) return Entry::unreadable;
  return Entry::failed;
}

// Another program holding a file open without FILE_SHARE_DELETE (an
// editor, a virus scanner, the indexer) usually lets go within moments, so
// such a rename is tried again for up to about a second before it counts.
// A scanner walking the folder may hold every file in turn, though: the
// waits of the whole run share one budget, and once it is spent each held
// file is tried once.
constexpr int kTries = 10;
constexpr DWORD kFirstWaitMs = 20;  // then 40, 60, ...: 900 ms in all
constexpr DWORD kRunWaitBudgetMs = 2000;
DWORD wait_left_ms = kRunWaitBudgetMs;

bool held_by_another(DWORD err) { return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION; }

// Wine's ntdll has a function of its own that Windows's lacks.
bool under_wine() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

// Whether the current folder takes new names, found by looking only. Windows
// checks the folder's rights, and a write-protected medium, when the folder
// is opened for adding a file. Wine grants that open to anyone and leaves
// the rights to the Unix mode, which it shows as the read-only attribute
// when nobody may write; on Windows that attribute means nothing for a
// folder. What neither shows (a read-only mount under Wine) only the change
// itself can tell.
Result folder_takes_changes() {
  static const Result answer = [] {
    HANDLE h = CreateFileW(L".", FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure(GetLastError());
    CloseHandle(h);
    const DWORD attrs = GetFileAttributesW(L".");
    if (under_wine() && attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
      return failure(ERROR_ACCESS_DENIED);
    return Result{};
  }();
  return answer;
}

// ----- standard streams

enum class Stream { unknown, closed, console, terminal_pipe, other };

DWORD std_id(int fd) { return fd == 0 ? STD_INPUT_HANDLE : fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE; }

bool missing_handle(HANDLE h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }

bool closed_at_start[3];
Stream kinds[3];

// The layout of FILE_NAME_INFO, which older MinGW headers lack.
struct NameInfo {
  DWORD length;  // in bytes
  wchar_t name[260];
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

Result write_handle(HANDLE h, const char* p, std::size_t left) {
  while (left > 0) {
    DWORD chunk = left > 0x10000 ? 0x10000 : static_cast<DWORD>(left);
    DWORD done = 0;
    if (!WriteFile(h, p, chunk, &done, nullptr)) return failure(GetLastError());
    if (done == 0) return failure(ERROR_WRITE_FAULT);
    p += done;
    left -= done;
  }
  return {};
}

std::string with_crlf(std::string_view text) {
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16 + 2);
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

}  // namespace

void init() {
  for (int fd = 0; fd <= 2; ++fd) {
    closed_at_start[fd] = missing_handle(GetStdHandle(std_id(fd)));
    kinds[fd] = Stream::unknown;
  }
}

bool was_closed(int fd) { return fd >= 0 && fd <= 2 && closed_at_start[fd]; }

// A console shows UTF-16 whatever its code page, and mintty shows UTF-8;
// files and pipes get the CP949 bytes.
Encoding stream_encoding(int fd) {
  Stream k = kind_of(fd);
  return k == Stream::console || k == Stream::terminal_pipe ? Encoding::utf8 : Encoding::cp949;
}

Result write_stream(int fd, std::string_view bytes) {
  const Stream k = kind_of(fd);
  if (k == Stream::closed) return {Fail::closed, ERROR_INVALID_HANDLE};
  if (bytes.empty()) return {};
  HANDLE h = GetStdHandle(std_id(fd));
  // A terminal ends its lines itself; a file or a pipe is read by Windows
  // programs, which expect CR LF.
  if (k == Stream::terminal_pipe) return write_handle(h, bytes.data(), bytes.size());
  if (k == Stream::other) {
    const std::string crlf = with_crlf(bytes);
    return write_handle(h, crlf.data(), crlf.size());
  }
  const std::wstring w = widen_utf8(bytes);
  const wchar_t* p = w.data();
  std::size_t left = w.size();
  while (left > 0) {
    DWORD chunk = left > 0x4000 ? 0x4000 : static_cast<DWORD>(left);
    DWORD done = 0;
    if (!WriteConsoleW(h, p, chunk, &done, nullptr)) return failure(GetLastError());
    if (done == 0) return failure(ERROR_WRITE_FAULT);
    p += done;
    left -= done;
  }
  return {};
}

long read_input(char* buf, std::size_t size, Result& r) {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  if (was_closed(0) || missing_handle(h)) {
    r = {Fail::closed, ERROR_INVALID_HANDLE};
    return -1;
  }
  DWORD want = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
  DWORD got = 0;
  if (ReadFile(h, buf, want, &got, nullptr)) return static_cast<long>(got);
  DWORD err = GetLastError();
  // The writing end of a pipe has been closed: that is the input's end.
  if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
  r = failure(err);
  return -1;
}

namespace {

// Whether the target's name is free, as look() finds it; a taken name
// refuses the rename, unless the source is missing, which is the better
// reason, as the POSIX build gives it. A search needs the right to list the
// folder: where that is withheld, or the search fails otherwise, it decides
// nothing, and MoveFileExW, which never replaces, does. The name's
// attributes, which need no list rights, then tell the dry run what
// MoveFileExW will find.
Result target_free(const std::wstring& wfrom, const std::wstring& wto) {
  DWORD attrs = 0, err = 0;
  switch (look(wto.c_str(), attrs, err)) {
    case Entry::present:
    case Entry::unreadable:
      if (look(wfrom.c_str(), attrs, err) == Entry::absent) return failure(ERROR_FILE_NOT_FOUND);
      return failure(ERROR_ALREADY_EXISTS);
    case Entry::failed:
      if (GetFileAttributesW(wto.c_str()) != INVALID_FILE_ATTRIBUTES) return failure(ERROR_ALREADY_EXISTS);
      break;
    case Entry::absent:
      break;
  }
  return {};
}

}  // namespace

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses every existing
// target on Windows. Wine checks the target by following symlinks, and so
// replaces one that dangles or loops; the look before it keeps those, at
// the cost of one search per file. A source that is no file, folder or link
// (a FIFO under Wine) cannot be moved, and MoveFileExW calls that an invalid
// parameter.
Result rename_noreplace(const char* from, const char* to) {
  const std::wstring wfrom = widen_ascii(from), wto = widen_ascii(to);
  const Result free = target_free(wfrom, wto);
  if (!free.ok()) return free;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(wfrom.c_str(), wto.c_str(), 0)) return {};
    const DWORD err = GetLastError();
    if (err == ERROR_INVALID_PARAMETER) return {Fail::not_regular, static_cast<int>(err)};
    if (!held_by_another(err) || attempt == kTries || wait_left_ms == 0) return failure(err);
    const DWORD wait = std::min(kFirstWaitMs * static_cast<DWORD>(attempt), wait_left_ms);
    wait_left_ms -= wait;
    calls.sleep(wait);
  }
}

Result check_rename(const char* from, const char* to) {
  const std::wstring wfrom = widen_ascii(from), wto = widen_ascii(to);
  // The target first, as the rename itself looks at it first.
  const Result free = target_free(wfrom, wto);
  if (!free.ok()) return free;
  // Opened for nothing but DELETE, with every sharing allowed, the source
  // tells whether it is there and whether another program holds it so that
  // it cannot be renamed.
  HANDLE h =
      CreateFileW(wfrom.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure(GetLastError());
  // Files, folders and links are on a disk; anything else cannot be moved.
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (type != FILE_TYPE_DISK) return {Fail::not_regular, static_cast<int>(ERROR_INVALID_PARAMETER)};
  return folder_takes_changes();
}

bool list_folder(const std::function<void(std::string_view name)>& each) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(L"*", &fd);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  std::string name;
  bool ok;
  for (;;) {
    if (narrow_ascii(fd.cFileName, name)) each(name);
    if (fd.cAlternateFileName[0] != L'\0' && narrow_ascii(fd.cAlternateFileName, name)) each(name);
    if (!FindNextFileW(h, &fd)) {
      ok = GetLastError() == ERROR_NO_MORE_FILES;
      break;
    }
  }
  FindClose(h);
  return ok;
}

// The listing passes on ASCII names only, so ASCII letters are all the case
// there is to ignore.
bool same_name(std::string_view listed, std::string_view name) {
  if (listed.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char a = listed[i], b = name[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

namespace {

// The attributes a new summary takes over from the old one: a hidden or
// system .info (as Samba shows dot files) stays so.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Where the new text of `name` is written first, beside it: a name of this
// run's own, `name` + "." + 8 hex digits + ".tmp", made with CREATE_NEW so
// that nothing that is there is ever opened, let alone replaced. A run
// killed while writing leaves at most this one file, which may be removed.
HANDLE create_temp_beside(const std::wstring& name, DWORD attrs, std::wstring& temp, DWORD& err) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  unsigned long long x = static_cast<unsigned long long>(now.QuadPart) ^
                         (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetTickCount();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // splitmix64: neighbouring seeds give unrelated names.
    x += 0x9E3779B97F4A7C15ull;
    unsigned long long z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    wchar_t hex[9];
    for (int i = 0; i < 8; ++i) hex[i] = L"0123456789abcdef"[(z >> (4 * (7 - i))) & 0xF];
    hex[8] = L'\0';
    temp = name + L"." + hex + L".tmp";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           attrs ? attrs : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) break;
  }
  temp.clear();
  return INVALID_HANDLE_VALUE;
}

// What stands under `name` now, if anything, and whether it may be replaced.
Result may_replace(const wchar_t* name, bool& exists, DWORD& attrs) {
  DWORD err = 0;
  attrs = 0;
  exists = false;
  switch (look(name, attrs, err)) {
    case Entry::absent:
      return {};
    case Entry::unreadable:
      return {Fail::not_regular, static_cast<int>(err)};
    case Entry::failed:
      return failure(err);
    case Entry::present:
      break;
  }
  exists = true;
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return {Fail::not_regular, 0};
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return {Fail::folder, 0};
  if (attrs & FILE_ATTRIBUTE_DEVICE) return {Fail::not_regular, 0};
  // Opening a read-only file to write it is refused; replacing it would
  // drop the user's protection (as Wine does), so it is refused as well.
  if (attrs & FILE_ATTRIBUTE_READONLY) return failure(ERROR_ACCESS_DENIED);
  return {};
}

}  // namespace

Result check_replace(const char* name) {
  bool exists;
  DWORD attrs;
  const std::wstring wname = widen_ascii(name);
  const Result r = may_replace(wname.c_str(), exists, attrs);
  if (!r.ok()) return r;
  return folder_takes_changes();
}

// CreateFileW with CREATE_ALWAYS refuses (ERROR_ACCESS_DENIED) to overwrite
// a hidden or system file unless given the same attributes, and would leave
// a half-written file on a failed write; so the summary is written beside
// the old one and moved over it.
Result replace_text_file(const char* name, std::string_view text) {
  const std::wstring wname = widen_ascii(name);
  bool exists;
  DWORD old_attrs;
  Result r = may_replace(wname.c_str(), exists, old_attrs);
  if (!r.ok()) return r;

  std::wstring temp;
  DWORD err = 0;
  HANDLE h = create_temp_beside(wname, exists ? (old_attrs & kKeptAttributes) : 0, temp, err);
  if (h == INVALID_HANDLE_VALUE) return failure(err);

  const std::string crlf = with_crlf(text);
  r = write_handle(h, crlf.data(), crlf.size());
  // On disk before it takes the old file's place, so that a crash cannot
  // leave an empty summary behind.
  if (r.ok() && !FlushFileBuffers(h)) r = failure(GetLastError());
  if (!CloseHandle(h) && r.ok()) r = failure(GetLastError());
  if (r.ok() && !MoveFileExW(temp.c_str(), wname.c_str(), exists ? MOVEFILE_REPLACE_EXISTING : 0))
    r = failure(GetLastError());
  if (!r.ok()) DeleteFileW(temp.c_str());
  return r;
}

namespace win32 {

// Explorer makes a console for the program alone: it counts one process.
// cmd, PowerShell or a parent program share theirs, and a pipe or a file
// on stdin means nobody is typing. Wine makes a console for each program
// it starts from a terminal, so it counts one too, and never waits.
bool keeps_window_open(DWORD console_processes, bool stdin_is_console, bool wine) {
  return console_processes == 1 && stdin_is_console && !wine;
}

}  // namespace win32

bool window_closes_at_end() {
  DWORD ids[2];
  return win32::keeps_window_open(GetConsoleProcessList(ids, 2), kind_of(0) == Stream::console, under_wine());
}

void wait_for_enter() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(in);
  // The console's line mode hands the line over once Enter is pressed.
  wchar_t line[256];
  DWORD got = 0;
  while (ReadConsoleW(in, line, 256, &got, nullptr) && got > 0)
    if (std::wstring(line, got).find_first_of(L"\r\n") != std::wstring::npos) break;
}

namespace {

std::wstring system_message(DWORD code, DWORD language) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, language, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring w;
  if (n > 0 && buf) {
    while (n > 0 && (buf[n - 1] == L'\r' || buf[n - 1] == L'\n' || buf[n - 1] == L' ' || buf[n - 1] == L'.'))
      --n;
    w.assign(buf, n);
  }
  if (buf) LocalFree(buf);
  return w;
}

}  // namespace

// The system's words in the user's language, if they survive the stream's
// encoding letter for letter; a German or French Windows says things CP949
// has no letters for, and then the English words are used. Without any,
// the caller's code stands alone.
std::string reason(const Result& r, Encoding e) {
  const UINT cp = e == Encoding::utf8 ? CP_UTF8 : 949;
  const DWORD code = static_cast<DWORD>(r.code);
  std::string s = narrow_exact(system_message(code, 0), cp);
  if (s.empty()) s = narrow_exact(system_message(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), cp);
  return s;
}

}  // namespace sys
}  // namespace renumber
