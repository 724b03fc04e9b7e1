// The OS's message for a failure that the program has no Korean reason for.
#pragma once

#include <string>

#include "sys_result.h"
#include "texts.h"

namespace renumber {
namespace sys {

// The OS's own words for an `other` failure, in encoding `e`, without the
// code.
std::string os_message(const Result& r, Encoding e);

}  // namespace sys
}  // namespace renumber
