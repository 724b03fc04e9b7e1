// -v: the run that lists each rename into a file, against the same run
// without the listing.
#include <cstdio>
#include <string>
#include <vector>

#include "bench.h"

namespace bench {

void measure_verbose(const Options& o, const std::string& root) {
  std::vector<double> plain, listed, ratios;
  long listing_bytes = 0;
  // Pairs back to back, in alternating order.
  for (int r = 0; r < o.rounds; ++r) {
    Child v{}, p{};
    if (r % 2) v = renumber_pass(o, root, 1, o.auto_files, "-v", true);
    p = renumber_pass(o, root, 1, o.auto_files, nullptr, true);
    if (r % 2 == 0) v = renumber_pass(o, root, 1, o.auto_files, "-v", true);
    plain.push_back(p.seconds);
    listed.push_back(v.seconds);
    ratios.push_back(v.seconds / p.seconds);
    listing_bytes = v.stdout_bytes - p.stdout_bytes;
  }
  // "00-N.txt -> .N.in" for each file, the first on a line after the last
  // question's.
  long want = 1;
  for (int i = 1; i <= o.auto_files; ++i)
    want += static_cast<long>(source(kFirstTask, i).size() + target(i).size()) + 5;
  if (listing_bytes != want)
    fail("-v listed " + std::to_string(listing_bytes) + " bytes, not " + std::to_string(want));
  std::printf("\n%-40s %10.1f ms\n", ("one task of " + std::to_string(o.auto_files) + ", > file").c_str(),
              median(plain) * 1e3);
  std::printf("%-40s %10.1f ms  (%ld bytes listed)\n", "  the same with -v", median(listed) * 1e3,
              listing_bytes);
  std::printf("%-52s %8.3f  (target <= 1.10: %s)\n", "-v / without, median of the rounds", median(ratios),
              verdict(median(ratios) <= 1.10));
}

}  // namespace bench
