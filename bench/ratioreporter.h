#pragma once

// Prints Google Benchmark's usual table and, at the end, each program figure beside the bare SQL
// it stands for: a benchmark named X_Bare (same arguments) is the bare figure of X.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <sys/resource.h>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
                const double unit = benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e-3;
                m_ms[r.benchmark_name()] = r.GetAdjustedRealTime() / unit;
                m_cpuMs[r.benchmark_name()] = r.GetAdjustedCPUTime() / unit;
            }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The ratio of processor times beside it: on a machine others are busy on, waiting for a
        // processor stretches the elapsed times, and not always of both sides alike. It counts
        // the benchmark's own thread only (not a background thread, nor the server).
        std::printf("\n%-44s %12s %12s %8s %10s\n", "task", "program ms", "bare ms", "ratio", "cpu ratio");
        for (const auto &[name, ms] : m_ms) {
            const std::string::size_type at = name.find("_Bare");
            if (at != std::string::npos)
                continue;
            std::string bare = name;
            const std::string::size_type slash = bare.find('/');
            bare.insert(slash == std::string::npos ? bare.size() : slash, "_Bare");
            const auto b = m_ms.find(bare);
            if (b == m_ms.end())
                continue;
            const double cpu = m_cpuMs[name], bareCpu = m_cpuMs[bare];
            std::printf("%-44s %12.3f %12.3f %8.2f %10.2f\n", name.c_str(), ms, b->second,
                        b->second > 0 ? ms / b->second : 0.0, bareCpu > 0 ? cpu / bareCpu : 0.0);
        }
        struct rusage usage {
        };
        getrusage(RUSAGE_SELF, &usage);
        std::printf("peak resident memory of this run: %.1f MB\n", usage.ru_maxrss / 1024.0);
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> m_ms;
    std::map<std::string, double> m_cpuMs;
};

// Runs the registered benchmarks with the ratio table at the end.
inline void runWithRatios()
{
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
}
