// The program's entry (main.cc). The program's main() calls it (start.cc),
// and so does the tests' copy that first sets the seam (tests/link_path.cc).
#pragma once

namespace renumber {

int program(int argc, char** argv);

}  // namespace renumber
