#pragma once
// Runs a benchmark program and prints, after the usual table, the ratio of two benchmarks'
// median real (or CPU) times (or several such ratios): the figures that go into notes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

enum class TTime { Real, Cpu };

// One ratio of two benchmarks' medians, printed under a label.
struct TRatio {
  std::string numerator, denominator, label;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<TRatio> ratios, TTime time = TTime::Real)
      : ConsoleReporter(OO_None), ratios_(std::move(ratios)), time_(time) {}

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
    for (const TRatio& ratio : ratios_) {
      const double top = medians_[ratio.numerator];
      const double bottom = medians_[ratio.denominator];
      if (top > 0 && bottom > 0) std::printf("%s (medians): %.2f\n", ratio.label.c_str(), top / bottom);
    }
  }

 private:
  std::vector<TRatio> ratios_;
  TTime time_;
  std::map<std::string, double> medians_;
};

// The whole main of a benchmark program that reports ratios, printed in the order given.
inline int RunWithRatios(int argc, char** argv, std::vector<TRatio> ratios, TTime time = TTime::Real) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(ratios), time);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

// The same with one ratio.
inline int RunWithRatio(int argc, char** argv, const char* numerator, const char* denominator, const char* label,
                        TTime time = TTime::Real) {
  return RunWithRatios(argc, argv, {{numerator, denominator, label}}, time);
}

}  // namespace bench
