// ASCII as names and quoted arguments use it, whatever the locale.
#pragma once

namespace renumber {

constexpr char kHexDigits[] = "0123456789abcdef";

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace renumber
