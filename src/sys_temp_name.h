// The summary's temporary file's name, which both platforms build alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ascii.h"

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
  for (int shift = 28; shift >= 0; shift -= 4) temp += kHexDigits[(bits >> shift) & 0xF];
  return temp += ".tmp";
}

}  // namespace sys
}  // namespace renumber
