// The program from its arguments to its exit status (program.cc), called by
// main() and by test builds that first change the seam (tests/link_path.cc).
#pragma once

namespace renumber {

int program(int argc, char** argv);

}  // namespace renumber
