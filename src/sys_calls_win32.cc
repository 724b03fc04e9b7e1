// Windows: the calls that the seam's files make through `win32::calls`,
// which the checks under Wine replace.
#include "sys_win32.h"

namespace renumber {
namespace sys {
namespace win32 {

const Calls real_calls = {::FindFirstFileW, ::Sleep,       ::MoveFileExW,        ::FlushFileBuffers,
                          ::GetDriveTypeW,  ::DeleteFileW, ::GetDiskFreeSpaceExW};
Calls calls = real_calls;

}  // namespace win32
}  // namespace sys
}  // namespace renumber
