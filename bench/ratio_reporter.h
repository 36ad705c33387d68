#pragma once
// Runs a benchmark program and prints, after the usual table, the ratio of two benchmarks'
// median real (or CPU) times: the figure that goes into notes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

enum class TTime { Real, Cpu };

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string numerator, std::string denominator, std::string label, TTime time = TTime::Real)
      : ConsoleReporter(OO_None),
        numerator_(std::move(numerator)),
        denominator_(std::move(denominator)),
        label_(std::move(label)),
        time_(time) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // In seconds, so that benchmarks reported in different units compare.
      if (run.aggregate_name == "median") {
        const double time = time_ == TTime::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
        medians_[run.run_name.function_name] = time / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double top = medians_[numerator_];
    const double bottom = medians_[denominator_];
    if (top > 0 && bottom > 0) std::printf("%s (medians): %.2f\n", label_.c_str(), top / bottom);
  }

 private:
  std::string numerator_, denominator_, label_;
  TTime time_;
  std::map<std::string, double> medians_;
};

// The whole main of a benchmark program that reports one ratio.
inline int RunWithRatio(int argc, char** argv, const char* numerator, const char* denominator, const char* label,
                        TTime time = TTime::Real) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(numerator, denominator, label, time);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
