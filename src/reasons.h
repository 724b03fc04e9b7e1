// The reason each failure is reported with, one per kind of failure the
// program tells apart.
#pragma once

#include <string>

#include "sys_result.h"
#include "texts.h"

namespace renumber {

// The reason for a failure in form `f`; for a failure of no kind of its own,
// the OS's message, in f's encoding, and its code.
std::string describe(const sys::Result& r, TextForm f);

}  // namespace renumber
