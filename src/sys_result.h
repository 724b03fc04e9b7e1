// What a call to the OS came to: the kinds of failure the program tells apart.
#pragma once

#include <string>

namespace renumber {
namespace sys {

// What went wrong, as far as the program tells failures apart. Each kind but
// `other` has a reason of its own in the texts; `other` shows the OS's message.
enum class Fail {
  none,
  missing,           // no such file
  exists,            // the target name is taken
  denied,            // no permission
  read_only,         // read-only filesystem or write-protected medium
  no_space,          // disk or quota full
  not_regular,       // neither a regular file nor a folder where one was needed
  folder,            // a folder where a file was needed
  name_too_long,     // a name the filesystem cannot hold
  io,                // the device failed
  busy,              // in use by the system
  cross_device,      // not within one filesystem
  too_many_links,    // the file has too many names already
  in_use,            // held open by another program (Windows)
  path_missing,      // a part of the path does not exist (Windows)
  not_ready,         // the device is not ready (Windows)
  not_tried,         // the program gave up before trying
  closed,            // a standard stream that was closed when the program started
  source_went,       // the old name went while the run held the file under both
  cut_in_two,        // a rename cut in two, left so as the folder cannot be locked
  needs_lock,        // only a look and a plain rename is left, and no lock is had
  not_folder,        // a file where a folder was needed
  linked_elsewhere,  // the file is already under another name, given in Result::other_name
  unseen_name,       // the file has another name, which a folder that cannot be listed does not show
  other_case,        // the name is listed only in another letter case, given in Result::other_name
  other,             // anything else; the OS's message tells what
};

struct Result {
  Fail fail = Fail::none;
  int code = 0;  // errno, or GetLastError() on Windows
  // The name a source is found under instead, for `linked_elsewhere` and
  // `other_case`; empty otherwise.
  std::string other_name{};
  // The summary's temporary file, where the failure is that file's own or
  // the file stays behind; empty otherwise.
  std::string temp_file{};
  // The temporary file is gone again: it was removed after the failure.
  bool temp_file_removed = false;
  // A rename that failed half way and could not be undone: the file is now
  // under both of its names.
  bool both_names = false;

  bool ok() const { return fail == Fail::none; }
};

}  // namespace sys
}  // namespace renumber
