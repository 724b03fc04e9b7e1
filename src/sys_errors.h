// The OS's message for a failure that the program has no reason of its own for.
#pragma once

#include <string>

#include "sys_result.h"
#include "texts.h"

namespace renumber {
namespace sys {

// The OS's message for an `other` failure, in form `f`'s language where the
// OS has it (English texts get English words only) and in its encoding,
// without its code.
std::string os_message(const Result& r, TextForm f);

}  // namespace sys
}  // namespace renumber
