#include <iostream>

#include "renumber.h"
#include "sys.h"

int main() {
  using namespace renumber;
  sys::init();
  Out out(1, sys::stream_encoding(1));
  Out err(2, sys::stream_encoding(2));
  InputBuffer input;
  std::istream in(&input);
  DiskFolder folder;
  return run(in, out, err, folder);
}
