#pragma once
// main() of a benchmark that times itself against a baseline: runs the
// benchmarks the command line picks (Google Benchmark's flags; by default
// 7 runs of each, the runs of all benchmarks mixed in random order), then
// prints for each pair the ratio of the medians of the measured time and
// of its baseline's, so every run shows how far from the floor it is.
//
//   int main(int argc, char** argv) {
//       return bench::runWithBaselines(argc, argv, {{"BM_Frame", "BM_BareFrame"}});
//   }

#include <string>
#include <vector>

namespace bench {

struct Baseline {
    std::string measured, baseline;  // benchmark names (with their arguments: "BM_Scroll/100")
    bool realTime = false;           // compare wall time (another process's work), else CPU time
};

int runWithBaselines(int argc, char** argv, const std::vector<Baseline>& pairs);

}  // namespace bench
