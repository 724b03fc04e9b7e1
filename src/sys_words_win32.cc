// Windows: GetLastError() codes as the kinds of failure the program tells
// apart, and the system's own words for the rest, in the user's language
// where the stream's encoding holds them.
#include <string>

#include "sys_win32.h"
#include "sys_words.h"

namespace renumber {
namespace sys {

namespace {

// Codes that older MinGW headers do not name.
constexpr DWORD kDiskQuotaExceeded = 1295;     // ERROR_DISK_QUOTA_EXCEEDED
constexpr DWORD kDirectoryNotSupported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED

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
