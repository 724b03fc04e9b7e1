// --check: whether the folder holds a whole series, its inputs and outputs
// paired and .info in agreement, found by listing it once and changing
// nothing.
#pragma once

#include "folder.h"
#include "text_io.h"

namespace renumber {

// Writes each finding on `out`, one line each; on a whole folder, only the
// closing line if `closing_line`. 0 when there is no finding, 1 when there
// is any, 2 when `folder` could not be listed (said on `err`).
int check_folder(FolderReader& folder, Out& out, Out& err, bool closing_line);

}  // namespace renumber
