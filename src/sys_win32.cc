#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "sys.h"

namespace renumber {
namespace sys {

namespace {

HANDLE std_handle(int fd) { return GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE); }

bool is_console(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

std::wstring widen(const char* s, UINT cp) {
  int n = MultiByteToWideChar(cp, 0, s, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(cp, 0, s, -1, &w[0], n);
  w.resize(static_cast<std::size_t>(n - 1));
  return w;
}

std::string narrow(const wchar_t* w, UINT cp) {
  int n = WideCharToMultiByte(cp, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, w, -1, &s[0], n, nullptr, nullptr);
  s.resize(static_cast<std::size_t>(n - 1));
  return s;
}

Result failure(DWORD err) {
  int code = static_cast<int>(err);
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      return {Fail::missing, code};
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return {Fail::exists, code};
    case ERROR_ACCESS_DENIED:
      return {Fail::denied, code};
    default:
      return {Fail::other, code};
  }
}

bool write_handle(HANDLE h, const char* p, std::size_t left) {
  while (left > 0) {
    DWORD chunk = left > 0x10000 ? 0x10000 : static_cast<DWORD>(left);
    DWORD done = 0;
    if (!WriteFile(h, p, chunk, &done, nullptr) || done == 0) return false;
    p += done;
    left -= done;
  }
  return true;
}

}  // namespace

void init() {}

// A console shows UTF-16 whatever its code page, so it gets the texts as
// UTF-16 through WriteConsoleW; files and pipes get the CP949 bytes.
Encoding stream_encoding(int fd) { return is_console(std_handle(fd)) ? Encoding::utf8 : Encoding::cp949; }

bool write_stream(int fd, std::string_view bytes) {
  HANDLE h = std_handle(fd);
  if (!is_console(h)) return write_handle(h, bytes.data(), bytes.size());
  std::wstring w = widen(std::string(bytes).c_str(), CP_UTF8);
  const wchar_t* p = w.data();
  std::size_t left = w.size();
  while (left > 0) {
    DWORD chunk = left > 0x4000 ? 0x4000 : static_cast<DWORD>(left);
    DWORD done = 0;
    if (!WriteConsoleW(h, p, chunk, &done, nullptr) || done == 0) return false;
    p += done;
    left -= done;
  }
  return true;
}

// Without MOVEFILE_REPLACE_EXISTING, MoveFileExW refuses an existing target.
Result rename_noreplace(const char* from, const char* to) {
  if (MoveFileExW(widen(from, CP_ACP).c_str(), widen(to, CP_ACP).c_str(), 0)) return {};
  return failure(GetLastError());
}

bool list_folder(void (*each)(const char* name, void* ctx), void* ctx) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(L"*", &fd);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    // The names we look for are ASCII; anything else cannot match them.
    each(narrow(fd.cFileName, CP_ACP).c_str(), ctx);
    if (fd.cAlternateFileName[0] != L'\0') each(narrow(fd.cAlternateFileName, CP_ACP).c_str(), ctx);
  } while (FindNextFileW(h, &fd));
  bool ok = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(h);
  return ok;
}

Result write_text_file(const char* name, std::string_view text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  HANDLE h = CreateFileW(widen(name, CP_ACP).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure(GetLastError());
  bool ok = write_handle(h, crlf.data(), crlf.size());
  DWORD err = GetLastError();
  if (!CloseHandle(h) && ok) {
    ok = false;
    err = GetLastError();
  }
  return ok ? Result{} : failure(err);
}

std::string reason(const Result& r, Encoding e) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(r.code), 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string s;
  if (n > 0 && buf) {
    while (n > 0 && (buf[n - 1] == L'\r' || buf[n - 1] == L'\n' || buf[n - 1] == L' ' || buf[n - 1] == L'.'))
      --n;
    buf[n] = L'\0';
    s = narrow(buf, e == Encoding::utf8 ? CP_UTF8 : 949);
  }
  if (buf) LocalFree(buf);
  if (s.empty()) s = "error " + std::to_string(r.code);
  return s;
}

}  // namespace sys
}  // namespace renumber
