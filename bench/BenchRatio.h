#pragma once

// Runs the registered benchmarks and then prints, for each pair (project, peer), both rates and
// the ratio project / peer, so one run gives the figure and its peer side by side. A rate is the
// run's bytes, else its items, per second, from the median when repetitions ran, else from the
// single run. Each pair is printed twice over: per second of wall time and per second of CPU
// time. Where several threads work at once (benchmark threads, job workers), the CPU figure is
// the stable one on a shared machine: another program taking the cores stretches the wall time
// of both sides unevenly, but hardly the CPU each needs for its work. Benchmarks with threads of
// their own measure the whole process's CPU time (MeasureProcessCPUTime); the others that of
// their benchmark threads.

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

// One run's work per second of wall time and per second of CPU time.
struct Rates {
    double mWall = 0;
    double mCpu = 0;
    bool mbBytes = false;
};

// The name a pair refers to: the run's name without the timing suffixes (/process_time,
// /real_time), so a pair's names do not change with how a benchmark is timed.
inline std::string PairName(std::string name) {
    for (const std::string suffix : {"/real_time", "/process_time"}) {
        for (std::size_t at; (at = name.find(suffix)) != std::string::npos;)
            name.erase(at, suffix.size());
    }
    return name;
}

// The wall and CPU rates of a reported run, or false when it has no rate counter. The library's
// counter divides the work by the wall time (/real_time) or the CPU time, so the work is the
// counter times that time. The CPU time is the process's over the run, or the benchmark threads'
// summed.
inline bool RunRates(const benchmark::BenchmarkReporter::Run& run, Rates& rates) {
    const std::string name = run.run_name.str();
    const bool realTime = name.find("/real_time") != std::string::npos;
    for (const char* counter : {"bytes_per_second", "items_per_second"}) {
        auto found = run.counters.find(counter);
        if (found == run.counters.end())
            continue;
        const double work = found->second.value * (realTime ? run.real_accumulated_time : run.cpu_accumulated_time);
        const double cpu = run.cpu_accumulated_time;
        rates.mWall = run.real_accumulated_time > 0 ? work / run.real_accumulated_time : 0;
        rates.mCpu = cpu > 0 ? work / cpu : 0;
        rates.mbBytes = counter[0] == 'b';
        return true;
    }
    return false;
}

class RateRecorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const std::string name = PairName(run.run_name.str());
            if (!median && (run.run_type != Run::RT_Iteration || mMedians.count(name) != 0))
                continue;
            Rates rates;
            if (RunRates(run, rates))
                (median ? mMedians : mSingles)[name] = rates;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median when repetitions ran, else the single run.
    const Rates* Find(const std::string& name) const {
        auto found = mMedians.find(PairName(name));
        if (found != mMedians.end())
            return &found->second;
        found = mSingles.find(PairName(name));
        return found != mSingles.end() ? &found->second : nullptr;
    }

private:
    std::map<std::string, Rates> mMedians;
    std::map<std::string, Rates> mSingles;
};

// Prints the pairs' table: per pair the wall rates and ratio, then the CPU rates and ratio.
inline void PrintRatios(const RateRecorder& recorder, const std::vector<RatioPair>& pairs) {
    std::printf("\n%-44s %-44s %11s %11s %7s %11s %11s %7s\n", "project", "peer", "proj wall/s", "peer wall/s", "wall",
                "proj cpu/s", "peer cpu/s", "cpu");
    for (const RatioPair& pair : pairs) {
        const Rates* project = recorder.Find(pair.mProject);
        const Rates* peer = recorder.Find(pair.mPeer);
        if (project == nullptr || peer == nullptr || peer->mWall <= 0 || peer->mCpu <= 0)
            continue;
        const double scale = project->mbBytes ? 1.0 / (1 << 20) : 1e-6;
        const char* unit = project->mbBytes ? "MiB" : "M";
        std::printf("%-44s %-44s %7.1f %-3s %7.1f %-3s %7.3f %7.1f %-3s %7.1f %-3s %7.3f\n", pair.mProject.c_str(),
                    pair.mPeer.c_str(), project->mWall * scale, unit, peer->mWall * scale, unit,
                    project->mWall / peer->mWall, project->mCpu * scale, unit, peer->mCpu * scale, unit,
                    project->mCpu / peer->mCpu);
    }
}

inline int RunWithRatios(int argc, char** argv, const std::vector<RatioPair>& pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RateRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    PrintRatios(recorder, pairs);
    return 0;
}

} // namespace bench
