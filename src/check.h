// --check: whether the folder holds a whole series, its inputs and outputs
// paired and .info in agreement, found by listing it once and changing
// nothing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "folder.h"
#include "names.h"
#include "text_io.h"

namespace renumber {

// Writes each finding on `out`, one line each; on a whole folder, only the
// closing line if `closing_line`. 0 when there is no finding, 1 when there
// is any, 2 when `folder` could not be listed (said on `err`).
int check_folder(FolderReader& folder, Out& out, Out& err, bool closing_line);

// Writes on `out` a line per run of numbers that kind `k` has in `mine` and
// the other kind lacks in `other` (both rising, each once), each line after
// `head`, as the check words it; how many lines it wrote.
int write_unpaired(Out& out, std::string_view head, Kind k, const std::vector<std::int32_t>& mine,
                   const std::vector<std::int32_t>& other);

}  // namespace renumber
