// Windows: what the program does to the current folder: the calls that the
// checks under Wine replace, the no-replace rename that waits for a held
// file, the listing, what --check asks of an entry, and the summary replaced
// whole. Names are ASCII and go to the wide (W) calls, so that no code page
// stands between the program and the filesystem.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "sys_folder.h"
#include "sys_interrupt.h"
#include "sys_temp_name.h"
#include "sys_win32.h"

namespace renumber {
namespace sys {

namespace win32 {

const Calls real_calls{};
Calls calls = real_calls;

}  // namespace win32

using win32::calls;
using win32::failure;
using win32::widen_ascii;

namespace {

// Another program holding a file open without FILE_SHARE_DELETE (an
// editor, a virus scanner, the indexer) usually lets go within moments, so
// such a file is tried again for up to about a second before it counts.
// A scanner walking the folder may hold every file in turn, though: the
// waits of the whole run share one budget, and once it is spent each held
// file is tried once.
constexpr int kTries = 10;
constexpr DWORD kFirstWaitMs = 20;  // then 40, 60, ...: 900 ms in all

}  // namespace

bool win32::held_by_another(DWORD err) {
  return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
}

bool win32::wait_for_held(HeldWaits& waits, int attempt) {
  if (attempt >= kTries || waits.spent() || interrupt_requested()) return false;
  return wait_unless_interrupted(waits.take(kFirstWaitMs * static_cast<DWORD>(attempt)));
}

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses every existing
// target on Windows. Wine checks the target by following symlinks, and so
// replaces one that dangles or loops; the look before it keeps those, at
// the cost of one search per file. A source that is no file, folder or link
// (a FIFO under Wine) cannot be moved, and MoveFileExW calls that an invalid
// parameter.
Result rename_noreplace(const char* from, const char* to, HeldWaits& waits) {
  const std::wstring wfrom = widen_ascii(from), wto = widen_ascii(to);
  Result free = win32::target_free(wfrom, wto);
  if (!free.ok()) return free;
  for (int attempt = 1;; ++attempt) {
    if (calls.move(wfrom.c_str(), wto.c_str(), 0)) return {};
    const DWORD err = GetLastError();
    if (err == ERROR_INVALID_PARAMETER) return {Fail::not_regular, static_cast<int>(err)};
    if (!win32::held_by_another(err) || !win32::wait_for_held(waits, attempt)) return failure(err);
  }
}

// MoveFileExW never leaves a file under two names, so the runs need no lock
// to take turns by.
FolderLock lock_folder(const std::function<void()>&) { return FolderLock::held; }

void unlock_folder() {}

int lock_wait_seconds() { return 0; }

namespace {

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

// A reparse point that is no symlink (a junction, say) is taken for what
// its attributes say otherwise.
EntryType type_of(const WIN32_FIND_DATAW& fd) {
  if ((fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && fd.dwReserved0 == IO_REPARSE_TAG_SYMLINK)
    return EntryType::symlink;
  if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EntryType::folder;
  if (fd.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return EntryType::other;
  return EntryType::file;
}

}  // namespace

bool list_folder(const std::function<void(const ListedEntry& entry)>& each) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(L"*", &fd);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  std::string name;
  bool ok;
  for (;;) {
    const EntryType type = type_of(fd);
    if (narrow_ascii(fd.cFileName, name)) each({name, type, 0});
    if (fd.cAlternateFileName[0] != L'\0' && narrow_ascii(fd.cAlternateFileName, name)) each({name, type, 0});
    if (!FindNextFileW(h, &fd)) {
      ok = GetLastError() == ERROR_NO_MORE_FILES;
      break;
    }
  }
  FindClose(h);
  return ok;
}

Result enter_folder(const std::string& path) {
  const std::wstring w = win32::widen_utf8(path);
  // An empty name is no folder; Windows would answer for it in its own way.
  if (w.empty()) return failure(ERROR_PATH_NOT_FOUND);
  if (!SetCurrentDirectoryW(w.c_str())) return failure(GetLastError());
  return {};
}

bool is_folder(const std::string& path) {
  const std::wstring w = win32::widen_utf8(path);
  const DWORD attrs = w.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(w.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::string> folder_name() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring path(size, L'\0');
  const DWORD got = GetCurrentDirectoryW(size, path.data());
  if (got == 0 || got >= size) return std::nullopt;
  path.resize(got);
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  const std::size_t sep = path.find_last_of(L"\\/");
  if (sep != std::wstring::npos) path.erase(0, sep + 1);
  // In UTF-8, as the arguments are read, so that the message quotes it alike.
  const int n = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string name(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), name.data(), n, nullptr,
                      nullptr);
  return name;
}

// The listing passes on ASCII names only, so ASCII letters are all the case
// there is to ignore.
bool same_name(std::string_view listed, std::string_view name) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (listed.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (lower(listed[i]) != lower(name[i])) return false;
  return true;
}

namespace {

// `name` opened for nothing but its attributes; `flags` says whether a
// symlink is followed.
HANDLE open_entry(const char* name, DWORD flags) {
  return CreateFileW(win32::widen_ascii(name).c_str(), 0, win32::kEveryShare, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

bool info_of(const char* name, DWORD flags, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE h = open_entry(name, flags);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok;
}

}  // namespace

std::optional<EntryType> followed_type(const char* name) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!info_of(name, 0, info)) return std::nullopt;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryType::folder : EntryType::file;
}

std::optional<FileId> file_id(const char* name) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!info_of(name, FILE_FLAG_OPEN_REPARSE_POINT, info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<FileId> fresh_file_id(const char* name) { return file_id(name); }

// Under Wine the listing shows a FIFO as a file, and opening one to read
// would wait for a writer: its type is asked first.
Result read_start(const char* name, std::string& text, std::size_t limit) {
  text.clear();
  const std::wstring wname = win32::widen_ascii(name);
  DWORD type;
  if (!win32::file_type(wname.c_str(), type)) return win32::failure(GetLastError());
  if (type != FILE_TYPE_DISK) return {Fail::not_regular, 0};
  HANDLE h = CreateFileW(wname.c_str(), GENERIC_READ, win32::kEveryShare, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::failure(GetLastError());
  Result r;
  char buf[4096];
  while (text.size() < limit) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(sizeof buf, limit - text.size()));
    if (!ReadFile(h, buf, want, &n, nullptr)) {
      r = win32::failure(GetLastError());
      break;
    }
    if (n == 0) break;
    text.append(buf, n);
  }
  CloseHandle(h);
  return r;
}

// The temporary file carries the old summary's attributes: cmd's del skips
// a hidden file without /a and a read-only one without /f, and PowerShell,
// which takes del for Remove-Item, refuses /a and needs -Force for both.
std::string remove_command(std::string_view name) {
  const std::string n(name);
  return "del /f /a " + n + " (PowerShell: Remove-Item -Force " + n + ")";
}

namespace {

// The attributes a new summary takes over from the old one: a hidden or
// system .info (as Samba shows dot files) stays so.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Seeds the temporary file's names from the clock and the process.
unsigned long long name_seed() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<unsigned long long>(now.QuadPart) ^
         (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetTickCount();
}

// splitmix64: neighbouring seeds give unrelated names.
std::uint32_t next_bits(unsigned long long& x) {
  x += 0x9E3779B97F4A7C15ull;
  unsigned long long z = x;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>(z ^ (z >> 31));
}

// Writes the new text of `target` to a file of this run's own, made with
// CREATE_NEW so that nothing already there is opened, let alone replaced,
// and moves it over `target` on commit(). A file not committed is removed,
// so only a killed run leaves one behind.
class TempFile {
 public:
  explicit TempFile(const char* target) : target_(target), wtarget_(widen_ascii(target)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { remove(); }

  // Gives the file `attrs`, or none if 0.
  Result create(DWORD attrs);
  Result write(std::string_view text);
  // Moves the file over the target, which `replace` says stands there; a
  // target that another program holds is waited for from `waits`.
  Result commit(bool replace, HeldWaits& waits);
  // Closes and removes a file not committed; false where it stays behind.
  bool remove();
  const std::string& name() const { return name_; }

 private:
  Result named(Result failed) const { return named_if_its_own(std::move(failed), name_); }

  const char* target_;
  std::wstring wtarget_;
  std::string name_;
  std::wstring wname_;
  HANDLE h_ = INVALID_HANDLE_VALUE;
  bool made_ = false;  // on disk under name_, neither committed nor removed
};

Result TempFile::create(DWORD attrs) {
  unsigned long long x = name_seed();
  DWORD err = 0;
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    name_ = temp_name(target_, next_bits(x));
    wname_ = widen_ascii(name_.c_str());
    h_ = calls.create_file(wname_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           attrs ? attrs : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h_ != INVALID_HANDLE_VALUE) {
      made_ = true;
      return {};
    }
    err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) break;
  }
  return named(failure(err));
}

Result TempFile::write(std::string_view text) {
  const std::string crlf = win32::with_crlf(text);
  Result r = win32::write_handle(h_, crlf.data(), crlf.size());
  // On disk before it takes the old file's place, so that a crash cannot
  // leave an empty summary behind.
  if (r.ok() && !calls.flush(h_)) r = failure(GetLastError());
  if (!calls.close_handle(h_) && r.ok()) r = failure(GetLastError());
  h_ = INVALID_HANDLE_VALUE;
  return named(r);
}

// Written through, so that the new name is on disk when the run says it is
// done, as the folder's sync makes it on POSIX. Windows refuses to move
// anything over a file that another program has open, even one that shares
// deleting or holds no data access, and calls that a denial: it is waited
// for as a held file, and then reported as one.
Result TempFile::commit(bool replace, HeldWaits& waits) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  for (int attempt = 1;; ++attempt) {
    if (calls.move(wname_.c_str(), wtarget_.c_str(), flags)) break;
    DWORD err = GetLastError();
    if (replace && err == ERROR_ACCESS_DENIED && win32::open_elsewhere(wtarget_.c_str()))
      err = ERROR_SHARING_VIOLATION;
    if (!win32::held_by_another(err) || !win32::wait_for_held(waits, attempt)) return failure(err);
  }
  made_ = false;
  return {};
}

bool TempFile::remove() {
  if (h_ != INVALID_HANDLE_VALUE) calls.close_handle(h_);
  h_ = INVALID_HANDLE_VALUE;
  if (!made_) return true;
  made_ = false;
  return calls.remove(wname_.c_str()) != 0;
}

}  // namespace

// CreateFileW with CREATE_ALWAYS refuses (ERROR_ACCESS_DENIED) to overwrite
// a hidden or system file unless given the same attributes, and would leave
// a half-written file on a failed write; so the summary is written beside
// the old one and moved over it.
Result replace_text_file(const char* name, std::string_view text, HeldWaits& waits) {
  bool exists;
  DWORD old_attrs;
  Result r = win32::may_replace(widen_ascii(name).c_str(), waits, exists, old_attrs);
  if (!r.ok()) return r;
  TempFile temp(name);
  r = temp.create(exists ? (old_attrs & kKeptAttributes) : 0);
  if (r.ok()) r = temp.write(text);
  if (r.ok()) r = temp.commit(exists, waits);
  if (r.ok()) return r;
  // A temporary file may stay behind in a folder whose access list lets
  // files be added but not deleted.
  const bool removed = temp.remove();
  return after_removal(std::move(r), removed, temp.name());
}

}  // namespace sys
}  // namespace renumber
