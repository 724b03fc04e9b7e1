// Windows: GetLastError() codes as the kinds of failure the program tells
// apart, and the system's own words for the rest, in the user's language
// where the stream's encoding holds them.
#include <cstddef>
#include <iterator>
#include <string>

#include "sys_errors.h"
#include "sys_win32.h"

namespace renumber {
namespace sys {

namespace {

// Codes that older MinGW headers do not name.
constexpr DWORD kDiskQuotaExceeded = 1295;     // ERROR_DISK_QUOTA_EXCEEDED
constexpr DWORD kDirectoryNotSupported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED

struct CodeKind {
  DWORD code;
  Fail fail;
};

// Every code the program tells apart; any other is Fail::other.
constexpr CodeKind kKinds[] = {
    {ERROR_FILE_NOT_FOUND, Fail::missing},
    {ERROR_ALREADY_EXISTS, Fail::exists},
    {ERROR_FILE_EXISTS, Fail::exists},
    {ERROR_ACCESS_DENIED, Fail::denied},
    {ERROR_PRIVILEGE_NOT_HELD, Fail::denied},
    {ERROR_WRITE_PROTECT, Fail::read_only},
    {ERROR_DISK_FULL, Fail::no_space},
    {ERROR_HANDLE_DISK_FULL, Fail::no_space},
    {kDiskQuotaExceeded, Fail::no_space},
    {ERROR_CANT_RESOLVE_FILENAME, Fail::not_regular},  // a symlink that loops
    {ERROR_CANT_ACCESS_FILE, Fail::not_regular},
    {kDirectoryNotSupported, Fail::folder},
    {ERROR_DIRECTORY, Fail::not_folder},
    {ERROR_FILENAME_EXCED_RANGE, Fail::name_too_long},
    {ERROR_BUFFER_OVERFLOW, Fail::name_too_long},
    {ERROR_CRC, Fail::io},
    {ERROR_SEEK, Fail::io},
    {ERROR_SECTOR_NOT_FOUND, Fail::io},
    {ERROR_WRITE_FAULT, Fail::io},
    {ERROR_READ_FAULT, Fail::io},
    {ERROR_GEN_FAILURE, Fail::io},
    {ERROR_IO_DEVICE, Fail::io},
    {ERROR_FILE_CORRUPT, Fail::io},
    {ERROR_DISK_CORRUPT, Fail::io},
    {ERROR_BUSY, Fail::busy},
    {ERROR_DRIVE_LOCKED, Fail::busy},
    {ERROR_NOT_SAME_DEVICE, Fail::cross_device},
    {ERROR_TOO_MANY_LINKS, Fail::too_many_links},
    {ERROR_SHARING_VIOLATION, Fail::in_use},
    {ERROR_LOCK_VIOLATION, Fail::in_use},
    {ERROR_USER_MAPPED_FILE, Fail::in_use},
    {ERROR_PATH_NOT_FOUND, Fail::path_missing},
    {ERROR_INVALID_DRIVE, Fail::path_missing},
    {ERROR_NOT_READY, Fail::not_ready},
};

// As a switch would, the table refuses a code listed twice, which would
// otherwise go to its first kind only.
constexpr bool codes_differ() {
  for (std::size_t i = 0; i < std::size(kKinds); ++i)
    for (std::size_t j = i + 1; j < std::size(kKinds); ++j)
      if (kKinds[i].code == kKinds[j].code) return false;
  return true;
}
static_assert(codes_differ(), "a code is listed twice in kKinds");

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

Result win32::failure(DWORD err) {
  const int code = static_cast<int>(err);
  for (const CodeKind& k : kKinds)
    if (k.code == err) return {k.fail, code};
  return {Fail::other, code};
}

// The system's words in the user's language, if they survive the stream's
// encoding letter for letter; a German or French Windows says things CP949
// has no letters for, and then the English words are used. English texts
// take the English words alone, so that an English line stays ASCII on a
// Korean Windows. Without any, the caller's code stands alone.
std::string os_message(const Result& r, TextForm f) {
  const UINT cp = f.encoding == Encoding::utf8 ? CP_UTF8 : 949;
  const DWORD code = static_cast<DWORD>(r.code);
  std::string s = f.language == Language::english ? std::string() : narrow_exact(system_message(code, 0), cp);
  if (s.empty()) s = narrow_exact(system_message(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), cp);
  return s;
}

}  // namespace sys
}  // namespace renumber
