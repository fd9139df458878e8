// The benchmark program's entry: Google Benchmark's own run, then a summary of the ordinary call against its floor
// from the repetitions of this same run (minimum, median and maximum of each, and their ratios).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kFloor = "BM_ControlLawFloor";
constexpr const char* kCall = "BM_DisconOrdinaryCall";
// The ordinary call with the law's optional keys, each set beside the ordinary call without them.
constexpr std::string_view kExtendedCall = "BM_DisconOrdinaryCallWith/";

// The console report, keeping the time of every repetition of the two benchmarks on the side.
class FloorRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            const bool extended = name.rfind(kExtendedCall, 0) == 0;
            if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
                (name == kFloor || name == kCall || extended)) {
                times_[name].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        const auto floor = times_.find(kFloor);
        const auto call = times_.find(kCall);
        if (floor == times_.end() || call == times_.end()) {
            return;
        }
        const Spread f = spread(floor->second);
        const Spread c = spread(call->second);
        std::printf("\nOrdinary call against its floor, %zu and %zu repetitions of this run (ns per call):\n",
                    floor->second.size(), call->second.size());
        std::printf("  %-24s min %7.1f  median %7.1f  max %7.1f\n", kFloor, f.min, f.median, f.max);
        std::printf("  %-24s min %7.1f  median %7.1f  max %7.1f\n", kCall, c.min, c.median, c.max);
        std::printf("  %-24s min %7.2f  median %7.2f  max %7.2f\n", "ratio call / floor", c.min / f.min,
                    c.median / f.median, c.max / f.max);

        bool heading = false;
        for (const auto& [name, times] : times_) {
            if (name.rfind(kExtendedCall, 0) != 0) {
                continue;
            }
            if (!heading) {
                std::printf("\nOrdinary call with the law's optional keys against %s, this run (ns per call):\n",
                            kCall);
                heading = true;
            }
            const Spread e = spread(times);
            const std::string label = name.substr(kExtendedCall.size());
            std::printf("  %-24s min %7.1f  median %7.1f  max %7.1f  ratio min %5.2f  median %5.2f\n", label.c_str(),
                        e.min, e.median, e.max, e.min / c.min, e.median / c.median);
        }
    }

private:
    struct Spread {
        double min;
        double median;
        double max;
    };

    static Spread spread(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
        return {values.front(), median, values.back()};
    }

    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    FloorRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
