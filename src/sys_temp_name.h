// The summary's temporary file's name, which both platforms build alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sys_result.h"

namespace renumber {
namespace sys {

// Fresh names tried for the temporary file before its failure counts.
constexpr int kTempNameTries = 100;

// Names the temporary file of `name`: `name`, a dot, `bits` as 8 lowercase
// hex digits and ".tmp". Beside `name`, the rename into place stays within
// one folder and one filesystem.
inline std::string temp_name(std::string_view name, std::uint32_t bits) {
  std::string temp(name);
  temp += '.';
  for (int shift = 28; shift >= 0; shift -= 4) temp += "0123456789abcdef"[(bits >> shift) & 0xF];
  return temp += ".tmp";
}

// A refusal by the folder or its filesystem (denied, read-only, full) is
// the summary's, as the dry run says it too; a failure of the temporary
// file `temp` itself (the device, a limit) names that file.
inline Result named_if_its_own(Result failed, const std::string& temp) {
  if (failed.fail == Fail::io || failed.fail == Fail::other) failed.temp_file = temp;
  return failed;
}

// The failure `failed` of a replacement once its temporary file `temp` has
// been removed, or not (`removed`): a file that stays behind is named, and
// one that the failure named and that is gone again is told as such.
inline Result after_removal(Result failed, bool removed, const std::string& temp) {
  if (!removed)
    failed.temp_file = temp;
  else
    failed.temp_file_removed = !failed.temp_file.empty();
  return failed;
}

}  // namespace sys
}  // namespace renumber
