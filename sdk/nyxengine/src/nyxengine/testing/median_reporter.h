#pragma once

// A benchmark reporter that prints as usual and keeps the median of each
// benchmark's repetitions, for the ratio a benchmark program prints.
//
//   MedianKeeper reporter;
//   benchmark::RunSpecifiedBenchmarks(&reporter);
//   reporter.medians["BM_Ours"] / reporter.medians["BM_Reference"]

#include <map>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"

namespace rtcimp {
namespace testing {

class MedianKeeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace testing
}  // namespace rtcimp
