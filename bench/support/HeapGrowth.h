#pragma once
// The heap of this process over a soak's cycles, for the soak benchmark and
// the bare engine soak alike: header only, the standard library and glibc.

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

// malloc's bytes in use, mmapped blocks included, in MiB, after giving
// back what is free.
inline double heapMiB() {
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// Records the heap after cycle `heap.size() + 1` and prints its line.
inline void recordCycle(std::vector<double>& heap) {
    heap.push_back(heapMiB());
    const std::size_t n = heap.size();
    std::printf("cycle %3zu  heap %8.3f MiB  %+7.3f\n", n, heap.back(), n > 1 ? heap.back() - heap[n - 2] : 0.0);
    std::fflush(stdout);
}

// Prints the growth per cycle after `warmup` cycles (least squares over the
// cycles after it).
inline void printGrowth(const std::vector<double>& heap, int warmup) {
    const int cycles = static_cast<int>(heap.size());
    const int from = std::max(0, std::min(warmup, cycles - 2));
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = from; i < cycles; ++i) {
        const double x = i + 1, y = heap[static_cast<std::size_t>(i)];
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0.0;
    std::printf("\nheap growth after %d cycles of warm-up: %.4f MiB per cycle (cycles %d to %d)\n", from, slope,
                from + 1, cycles);
}

}  // namespace bench
