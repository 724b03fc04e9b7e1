// The OS's message for a failure that the program has no reason of its own for.
#pragma once

#include <string>

#include "sys_result.h"
#include "texts.h"

namespace renumber {
namespace sys {

// The OS's message for an `other` failure, in encoding `e`, without its
// code.
std::string os_message(const Result& r, Encoding e);

}  // namespace sys
}  // namespace renumber
