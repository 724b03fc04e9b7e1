// Linked into a copy of the program that renames down the link fallback, as
// it does where the kernel's no-replace rename is refused (NFS, FUSE).
#include "sys_posix.h"

namespace {

// Runs before main; `calls` itself is set up at compile time.
const bool forced = (renumber::sys::posix::calls.rename_exclusive = nullptr, true);

}  // namespace
