// Windows: the summary, replaced whole. Its new text goes to a temporary file
// beside it, which is moved into place or removed.
#include <cstdint>
#include <string>
#include <utility>

#include "sys_folder.h"
#include "sys_temp_name.h"
#include "sys_win32.h"

namespace renumber {
namespace sys {

using win32::calls;
using win32::failure;
using win32::widen_ascii;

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
  // Moves the file over the target, which `replace` says stands there.
  Result commit(bool replace);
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
    h_ = CreateFileW(wname_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
  if (!CloseHandle(h_) && r.ok()) r = failure(GetLastError());
  h_ = INVALID_HANDLE_VALUE;
  return named(r);
}

// Written through, so that the new name is on disk when the run says it is
// done, as the folder's sync makes it on POSIX.
Result TempFile::commit(bool replace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!calls.move(wname_.c_str(), wtarget_.c_str(), flags)) return failure(GetLastError());
  made_ = false;
  return {};
}

bool TempFile::remove() {
  if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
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
Result replace_text_file(const char* name, std::string_view text) {
  bool exists;
  DWORD old_attrs;
  Result r = win32::may_replace(widen_ascii(name).c_str(), exists, old_attrs);
  if (!r.ok()) return r;
  TempFile temp(name);
  r = temp.create(exists ? (old_attrs & kKeptAttributes) : 0);
  if (r.ok()) r = temp.write(text);
  if (r.ok()) r = temp.commit(exists);
  if (r.ok()) return r;
  // A temporary file that cannot be removed (a folder whose access list
  // lets files be added but not deleted) is named, as it stays behind.
  if (!temp.remove()) r.entry = temp.name();
  return r;
}

}  // namespace sys
}  // namespace renumber
