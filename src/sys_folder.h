// The current folder: the no-replace rename, the listing, what --check asks
// of an entry, and the summary replaced whole (sys_folder_posix.cc,
// sys_folder_win32.cc); and the looks that foresee the changes for the dry
// run (sys_looks_posix.cc, sys_looks_win32.cc).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sys_result.h"

namespace renumber {
namespace sys {

// What one run may still spend waiting for files that another program holds
// open (on Windows: an editor or a virus scanner, which usually lets go
// within moments; POSIX never waits for one). The run keeps one for its
// whole length and hands it to every change and look, so that however many
// files are held, the run waits about two seconds in all.
class HeldWaits {
 public:
  static constexpr unsigned kRunBudgetMs = 2000;
  explicit HeldWaits(unsigned budget_ms = kRunBudgetMs) : left_ms_(budget_ms) {}
  HeldWaits(const HeldWaits&) = delete;
  HeldWaits& operator=(const HeldWaits&) = delete;

  // Up to `ms` of what is left, taken from it.
  unsigned take(unsigned ms) {
    const unsigned taken = ms < left_ms_ ? ms : left_ms_;
    left_ms_ -= taken;
    return taken;
  }
  bool spent() const { return left_ms_ == 0; }

 private:
  unsigned left_ms_;
};

// The lock that a real run holds on the current folder from before it
// lists the folder until its summary is written, so that two runs in one
// folder take turns: on POSIX an flock of the folder, which holds among the
// runs that reach it through one mount on one machine.
enum class FolderLock {
  held,
  // None can be had: the folder cannot be opened for reading, or its
  // filesystem refuses flock (NFS may). The run goes on; only what is safe
  // without the lock is done.
  cannot_be_had,
  // Another program held it for the whole wait.
  held_by_another,
  // An interrupt (sys_interrupt.h) ended the wait.
  interrupted,
};

// Tries the lock without blocking, again and again for up to
// lock_wait_seconds(); `waiting` is called once, when another program has
// held the lock for a second. An interrupt ends the wait. Windows takes none: MoveFileExW never leaves a
// file under two names, and the run goes on as if it held it.
FolderLock lock_folder(const std::function<void()>& waiting);
void unlock_folder();
int lock_wait_seconds();

// Renames within the current folder without replacing an existing `to`, by
// the first of three ways that the filesystem takes:
// - the kernel's no-replace rename (on Windows MoveFileExW);
// - link and unlink, where that rename is missing or refused;
// - a look and a plain rename, where links are refused too, only under the
//   folder's lock.
// A rename cut in two (`to` already `from` under a second name) is finished
// only under the folder's lock. A file that another program holds is waited
// for from `waits` (Windows).
Result rename_noreplace(const char* from, const char* to, HeldWaits& waits);

// What rename_noreplace(from, to) would answer, found by looking only and
// changing nothing: the source must be there, the target must not, and the
// folder must take changes.
// A held source is waited for as the rename waits for it.
Result foresee_rename(const char* from, const char* to, HeldWaits& waits);

// What replace_text_file(name, ...) would answer, found by looking only.
Result foresee_replace(const char* name, HeldWaits& waits);

// Whether another program holds the current folder so that no name can be
// added to it, and so no rename or summary can go through: on Windows, one
// that has it open without sharing writing, which is waited for from
// `waits` as a held file is. POSIX has no such holder.
Result folder_open_to_changes(HeldWaits& waits);

// Whether the current folder lies where a server decides each change on its
// own (a network drive, or on POSIX a FUSE or network filesystem), so that
// the looks above cannot foresee every refusal.
bool folder_is_remote();

// What an entry of the folder is, as the listing tells it.
enum class EntryType { file, folder, symlink, other };

struct ListedEntry {
  std::string_view name;
  EntryType type;
  // The file's number within its filesystem (d_ino), 0 where the listing
  // gives none (Windows).
  std::uint64_t id;
};

// Calls each(entry) for every entry of the current folder, with the names
// the OS would also answer to (Windows short names); false when the folder
// could not be listed to its end. The type costs no call of its own where
// the listing gives it.
bool list_folder(const std::function<void(const ListedEntry& entry)>& each);

// Makes `path` (UTF-8) the current folder, as if the program had been
// started there.
Result enter_folder(const std::string& path);

// Whether `path` (UTF-8) names a folder, following links.
bool is_folder(const std::string& path);

// The last part of the current folder's path, as a message names the
// folder; nothing when the path cannot be read.
std::optional<std::string> folder_name();

// Whether `listed`, a name from list_folder, is `name` as the OS opens it:
// byte for byte on POSIX, letter case ignored on Windows.
bool same_name(std::string_view listed, std::string_view name);

// Replaces `name` in the current folder with a regular file holding `text`,
// written beside it to a temporary file of the run's own and renamed into
// place: a failure leaves the old file whole, and a new one is never
// partial. Nothing else that stands in the folder is touched. An existing
// `name` that is not a regular file is left alone and reported. '\n' becomes
// the platform's line end. A `name` that another program holds is waited
// for from `waits`.
Result replace_text_file(const char* name, std::string_view text, HeldWaits& waits);

// The type of what `name` leads to, symlinks followed; nothing when it leads
// nowhere (a dangling or looping link).
std::optional<EntryType> followed_type(const char* name);

// A file's identity: its device (volume) and its number there.
struct FileId {
  std::uint64_t device, number;
  // How many names a regular file has; 1 for anything else. Not part of
  // the identity.
  std::uint64_t names = 1;
  bool operator==(const FileId& o) const { return device == o.device && number == o.number; }
  bool operator<(const FileId& o) const { return device != o.device ? device < o.device : number < o.number; }
};

// The identity of what `name` itself is, a symlink not followed, asked of
// the entry and not of the listing, whose numbers may repeat; nothing when
// it cannot be asked.
std::optional<FileId> file_id(const char* name);

// The same, with the number of names asked of the filesystem itself where
// it keeps a cache that may be a second behind another process's link
// (FUSE): one call more, for the looks that decide on the names.
std::optional<FileId> fresh_file_id(const char* name);

// Up to `limit` bytes of `name` into `text`, never following a symlink and
// never waiting on a FIFO.
Result read_start(const char* name, std::string& text, std::size_t limit);

// What a user types to remove the file `name`, whatever its attributes: rm,
// or on Windows del for cmd and Remove-Item for PowerShell.
std::string remove_command(std::string_view name);

}  // namespace sys
}  // namespace renumber
