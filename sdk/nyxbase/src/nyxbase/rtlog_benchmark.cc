// Log lines per second written to the log file by four threads at once,
// through RTLOG and LogFile (time stamp and thread prefixes, secret
// redaction, unbuffered file). For reference, the same lines written by
// four threads with fwrite under one mutex, to a buffered and to an
// unbuffered stdio file. The program prints the ratios of the rates.

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>

#include "src/nyxbase/logfile.h"
#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/testing/benchmark_medians.h"

namespace rtcbase {

// A class of its own so that the lines carry a qualified name as the SDK's
// do.
class BenchLogger {
 public:
  void Log(int64_t n) {
    RTLOG_F(LS_INFO) << "room joined, streams=3 bitrate=1200 n=" << n
                     << " this=" << this;
  }
};

namespace {

const int kThreads = 4;

std::string g_dir;

// The text RTLOG_F produces for BenchLogger::Log, prefixes included.
std::string ReferenceLine() {
  return "[012:345] [7f12a4c3b640] rtcbase::BenchLogger::Log: room joined, "
         "streams=3 bitrate=1200 n=123456 this=0x7ffd12345678\n";
}

void BM_LogFile(benchmark::State& state) {
  static LogFile* log = nullptr;
  if (state.thread_index() == 0) {
    log = new LogFile();
    log->setLogFile("info", g_dir + "/sdk.log");
  }
  BenchLogger logger;
  int64_t n = 0;
  for (auto _ : state)
    logger.Log(n++);
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    delete log;
    log = nullptr;
    rtc::LogMessage::LogTimestamps(false);
    rtc::LogMessage::LogThreads(false);
  }
}

void FwriteReference(benchmark::State& state, bool buffered) {
  static FILE* file = nullptr;
  static std::mutex mutex;
  if (state.thread_index() == 0) {
    file = fopen((g_dir + "/ref.log").c_str(), "wb");
    if (!buffered)
      setvbuf(file, nullptr, _IONBF, 0);
  }
  const std::string line = ReferenceLine();
  for (auto _ : state) {
    std::lock_guard<std::mutex> lock(mutex);
    fwrite(line.data(), 1, line.size(), file);
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    fclose(file);
    file = nullptr;
  }
}

void BM_FwriteMutexBuffered(benchmark::State& state) {
  FwriteReference(state, true);
}

void BM_FwriteMutexUnbuffered(benchmark::State& state) {
  FwriteReference(state, false);
}

BENCHMARK(BM_LogFile)->Threads(kThreads)->UseRealTime();
BENCHMARK(BM_FwriteMutexBuffered)->Threads(kThreads)->UseRealTime();
BENCHMARK(BM_FwriteMutexUnbuffered)->Threads(kThreads)->UseRealTime();

}  // namespace
}  // namespace rtcbase

int main(int argc, char** argv) {
  char templ[] = "/tmp/rtlog_bench_XXXXXX";
  if (!mkdtemp(templ))
    return 1;
  rtcbase::g_dir = templ;
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::filesystem::remove_all(rtcbase::g_dir);

  // Medians of the repetitions when there are several.
  auto rate = [&reporter](const char* name) {
    const rtc::MedianReporter::Figures* f = reporter.Find(name);
    if (!f)
      return 0.0;
    auto it = f->counters.find("items_per_second");
    return it == f->counters.end() ? 0.0 : it->second;
  };
  const double logfile = rate("BM_LogFile");
  const double buffered = rate("BM_FwriteMutexBuffered");
  const double unbuffered = rate("BM_FwriteMutexUnbuffered");
  if (logfile > 0 && buffered > 0 && unbuffered > 0) {
    printf(
        "LogFile: %.0f lines/s; %.3f of buffered fwrite+mutex, %.3f of "
        "unbuffered fwrite+mutex\n",
        logfile, logfile / buffered, logfile / unbuffered);
  }
  return 0;
}
