#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace rtc {

// The console output, and for each benchmark the figures its ratio lines
// use: the median of the repetitions when run with
// --benchmark_repetitions (the mean, stddev and cv rows are not figures of
// one run), else the one run.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double real_time = 0;  // per iteration, in the benchmark's unit
    std::map<std::string, double> counters;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median")
        continue;
      const std::string name = run.run_name.str();
      // A median, once there, wins over the single runs of the repetitions.
      if (!aggregate && medians_.count(name))
        continue;
      if (aggregate)
        medians_[name] = true;
      Figures& f = figures_[name];
      f.real_time = run.GetAdjustedRealTime();
      f.counters.clear();
      for (const auto& counter : run.counters)
        f.counters[counter.first] = counter.second;
    }
  }

  // The figures of the benchmark named |prefix|, else of the first whose
  // name starts with it; null when none ran.
  const Figures* Find(const std::string& prefix) const {
    auto exact = figures_.find(prefix);
    if (exact != figures_.end())
      return &exact->second;
    for (const auto& entry : figures_) {
      if (entry.first.compare(0, prefix.size(), prefix) == 0)
        return &entry.second;
    }
    return nullptr;
  }

 private:
  std::map<std::string, Figures> figures_;
  std::map<std::string, bool> medians_;
};

}  // namespace rtc
