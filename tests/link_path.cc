// The program again, renaming down the link fallback, as it does where the
// kernel's no-replace rename is refused (NFS, FUSE).
#include "program.h"
#include "sys_posix.h"

int main(int argc, char** argv) {
  renumber::sys::posix::calls.rename_exclusive = nullptr;
  return renumber::program(argc, argv);
}
