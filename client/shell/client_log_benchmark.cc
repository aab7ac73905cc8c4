// 100,000 lines through the Qt message handler into the client log from
// four threads (buffered, as in the program: an application object is
// there; every line is in the file when the run ends), against fprintf and
// fflush of the same lines under one mutex into a file of the same folder.

#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "benchmark/benchmark.h"
#include "shell/client_log.h"
#include "shell/engine_face.h"
#include "testing/recording_engine_face.h"

namespace {

const int kThreads = 4;
const int kLines = 100000;
const char kText[] = "slot_finished request 1029 answered ret=0 msg=ok";

template <typename Work>
void onFourThreads(Work work) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&work] {
      for (int i = 0; i < kLines / kThreads; ++i)
        work();
    });
  for (auto& th : threads)
    th.join();
}

void BM_ClientLogHandler(benchmark::State& state) {
  const QMessageLogContext context;
  const QString text = QString::fromLatin1(kText);
  for (auto _ : state) {
    onFourThreads([&] { logMessageHandler(QtDebugMsg, context, text); });
    flushLogFile();
    state.PauseTiming();
    closeLogFile();
    QDir(logFolderPath()).removeRecursively();
    initLogFile();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ClientLogHandler)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FprintfUnderMutex(benchmark::State& state) {
  const std::string path =
      logFolderPath().toStdString() + "reference.txt";
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "a");
    std::mutex mutex;
    onFourThreads([&] {
      const time_t now = time(nullptr);
      struct tm local;
      localtime_r(&now, &local);
      std::lock_guard<std::mutex> lock(mutex);
      fprintf(f, "[%02d:%02d:%02d]: Debug: - %ld %s\r\n", local.tm_hour,
              local.tm_min, local.tm_sec, long(gettid()), kText);
      fflush(f);
    });
    fclose(f);
    state.PauseTiming();
    remove(path.c_str());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_FprintfUnderMutex)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir root;
  setenv("CORVALA_HOME", root.path().toLocal8Bit().constData(), 1);
  QCoreApplication app(argc, argv);
  static RecordingEngineFace face;
  setEngineFace(&face);
  initLogFile();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  closeLogFile();
  return 0;
}
