// One task: the counts typed against the counts taken from the folder,
// which reuses the listing the pass makes anyway.
#include <cstdio>
#include <string>
#include <vector>

#include "bench.h"

namespace bench {

void measure_auto(const Options& o, const std::string& root) {
  std::vector<double> typed, counted, ratios;
  // Pairs back to back, in alternating order.
  for (int r = 0; r < o.rounds; ++r) {
    Child a{}, t{};
    if (r % 2) a = renumber_pass(o, root, 1, o.auto_files, "-a");
    t = renumber_pass(o, root, 1, o.auto_files);
    if (r % 2 == 0) a = renumber_pass(o, root, 1, o.auto_files, "-a");
    typed.push_back(t.seconds);
    counted.push_back(a.seconds);
    ratios.push_back(a.seconds / t.seconds);
  }
  std::printf("\n%-40s %10.1f ms\n",
              ("one task of " + std::to_string(o.auto_files) + ", counts typed").c_str(),
              median(typed) * 1e3);
  std::printf("%-40s %10.1f ms\n", "  the same with --auto", median(counted) * 1e3);
  std::printf("%-52s %8.3f  (target <= 1.05: %s)\n", "--auto / counts typed, median of the rounds",
              median(ratios), verdict(median(ratios) <= 1.05));
}

}  // namespace bench
