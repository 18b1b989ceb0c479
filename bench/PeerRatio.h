#pragma once

// A main for benchmark programs that measure the project's code against a peer in one run: it
// runs every benchmark, then prints, for each pair, the two rates and their ratio (project
// speed / peer speed), on wall time and on CPU time (BenchRatio.h says which CPU time and why
// both). Pairs may name runs with or without their timing suffixes.
#include "BenchRatio.h"

#include <string>
#include <vector>

namespace peer_ratio {

using Pair = bench::RatioPair;

inline int Main(int argc, char** argv, const std::vector<Pair>& pairs) {
    return bench::RunWithRatios(argc, argv, pairs);
}

} // namespace peer_ratio
