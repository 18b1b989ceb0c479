#pragma once

// A main for benchmark programs that measure the project's code against a peer in one run: it
// runs every benchmark, then prints, for each pair, the two rates and their ratio (project
// speed / peer speed). Rates are items_per_second, from the median when repetitions ask for
// aggregates, else from the single run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace peer_ratio {

struct Pair {
    std::string mProject; // benchmark name (with its arguments) of the project's side
    std::string mPeer;
};

class RateCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration;
            auto rate = run.counters.find("items_per_second");
            if ((median || (single && mRates.count(run.run_name.str()) == 0)) && rate != run.counters.end())
                mRates[run.run_name.str()] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> mRates;
};

inline int Main(int argc, char** argv, const std::vector<Pair>& pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RateCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\n%-44s %14s %14s %8s\n", "project / peer", "project /s", "peer /s", "ratio");
    for (const Pair& pair : pairs) {
        auto project = collector.mRates.find(pair.mProject);
        auto peer = collector.mRates.find(pair.mPeer);
        if (project == collector.mRates.end() || peer == collector.mRates.end())
            continue;
        std::printf("%-44s %14.4g %14.4g %8.3f\n", (pair.mProject + " / " + pair.mPeer).c_str(), project->second,
                    peer->second, project->second / peer->second);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace peer_ratio
