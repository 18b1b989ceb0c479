#pragma once

// Runs the registered benchmarks and then prints, for each pair (project, peer), both rates and
// the ratio project / peer, so one run gives the figure and its peer side by side. A rate is the
// run's bytes per second, else its items per second; with repetitions the median is taken.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct RatioPair {
    std::string mProject;
    std::string mPeer;
};

class RateRecorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            std::string name = run.run_name.str();
            const std::string realTime = "/real_time";
            if (name.size() > realTime.size() &&
                name.compare(name.size() - realTime.size(), realTime.size(), realTime) == 0)
                name.resize(name.size() - realTime.size());
            if (!median && (run.run_type != Run::RT_Iteration || mMedians.count(name) != 0))
                continue;
            for (const char* counter : {"bytes_per_second", "items_per_second"}) {
                auto found = run.counters.find(counter);
                if (found != run.counters.end()) {
                    (median ? mMedians : mSingles)[name] = {found->second.value, counter};
                    break;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median when repetitions ran, else the single run.
    const std::pair<double, std::string>* Find(const std::string& name) const {
        auto found = mMedians.find(name);
        if (found != mMedians.end())
            return &found->second;
        found = mSingles.find(name);
        return found != mSingles.end() ? &found->second : nullptr;
    }

private:
    std::map<std::string, std::pair<double, std::string>> mMedians;
    std::map<std::string, std::pair<double, std::string>> mSingles;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<RatioPair>& pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RateRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    std::printf("\n%-52s %-52s %14s %14s %7s\n", "project", "peer", "project rate", "peer rate", "ratio");
    for (const RatioPair& pair : pairs) {
        const auto* project = recorder.Find(pair.mProject);
        const auto* peer = recorder.Find(pair.mPeer);
        if (project == nullptr || peer == nullptr || peer->first <= 0)
            continue;
        const double scale = project->second == "bytes_per_second" ? 1.0 / (1 << 20) : 1e-6;
        const char* unit = project->second == "bytes_per_second" ? "MiB/s" : "M/s";
        std::printf("%-52s %-52s %8.1f %-5s %8.1f %-5s %7.3f\n", pair.mProject.c_str(), pair.mPeer.c_str(),
                    project->first * scale, unit, peer->first * scale, unit, project->first / peer->first);
    }
    return 0;
}

} // namespace bench
