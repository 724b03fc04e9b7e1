// The folder a run works in, as the pass and the check see it: the real one
// that the OS seam reads and changes, and the dry run's, which only looks.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sys_folder.h"
#include "text_io.h"

namespace renumber {

// What the program reads of a folder and never changes; --check needs no more.
class FolderReader {
 public:
  virtual ~FolderReader() = default;
  // Every entry, to each(entry); false when the folder could not be listed to
  // its end, and then what was passed must not be trusted.
  virtual bool list(const std::function<void(const sys::ListedEntry& entry)>& each) = 0;
  virtual std::optional<sys::FileId> file_id(const char* name) = 0;
  // The same where the number of names decides (sys::fresh_file_id).
  virtual std::optional<sys::FileId> fresh_file_id(const char* name) { return file_id(name); }
  virtual std::optional<sys::EntryType> followed_type(const char* name) = 0;
  virtual sys::Result read_start(const char* name, std::string& text, std::size_t limit) = 0;
};

// A folder that a run changes: its renames and its summary, under its lock.
class Folder : public FolderReader {
 public:
  // Whether the folder lets names be added now, before any change is
  // tried; a failure refuses every change alike.
  virtual sys::Result open_to_changes() = 0;
  virtual sys::Result rename(const char* from, const char* to) = 0;
  virtual sys::Result write_summary(std::string_view text) = 0;
  // The folder's lock for the run (sys::lock_folder); a folder that is not
  // changed for real (the dry run's, a test's) takes none.
  virtual sys::FolderLock lock(const std::function<void()>& waiting) {
    (void)waiting;
    return sys::FolderLock::held;
  }
  virtual void unlock() {}
};

// The current working directory as read through the OS seam: the base of
// the real folder and of the dry run's, each of which makes its own changes.
class DiskReader : public Folder {
 public:
  bool list(const std::function<void(const sys::ListedEntry& entry)>& each) override;
  std::optional<sys::FileId> file_id(const char* name) override;
  std::optional<sys::FileId> fresh_file_id(const char* name) override;
  std::optional<sys::EntryType> followed_type(const char* name) override;
  sys::Result read_start(const char* name, std::string& text, std::size_t limit) override;
  // The dry run asks as the real run does, and waits alike.
  sys::Result open_to_changes() override;

 protected:
  // The run's one budget for waits on files that another program holds:
  // a run has one folder.
  sys::HeldWaits held_waits_;
};

// The current working directory, changed for real.
class DiskFolder : public DiskReader {
 public:
  sys::Result rename(const char* from, const char* to) override;
  sys::Result write_summary(std::string_view text) override;
  sys::FolderLock lock(const std::function<void()>& waiting) override;
  void unlock() override;
};

// The dry run's folder: the current one, looked at and never changed. Each
// rename and the summary answer what the real ones would, foreseen by the
// OS's looks alone; each rename that would go through is written to `plan`
// as "from -> to". It shares only DiskReader with DiskFolder, so that
// nothing it inherits can change the folder.
class DryRunFolder : public DiskReader {
 public:
  explicit DryRunFolder(Out& plan) : plan_(plan) {}
  sys::Result rename(const char* from, const char* to) override;
  sys::Result write_summary(std::string_view text) override;

 private:
  Out& plan_;
};

}  // namespace renumber
