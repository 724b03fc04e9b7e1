// The reason each failure is reported with, in Korean, one per kind of
// failure the program tells apart.
#pragma once

#include <string>

#include "sys.h"
#include "texts.h"

namespace renumber {

// The Korean reason for a failure, in encoding `e`; for a failure of no kind
// of its own, the OS's words and its code.
std::string describe(const sys::Result& r, Encoding e);

}  // namespace renumber
