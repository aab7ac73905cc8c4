/*
 * Filters lines by a process-wide level and hands them to a replaceable sink, or to stderr when
 * there is none. Log and setLogParams share one state under a mutex. The sink is called after the
 * lock is released, so it may call setLogParams without deadlock.
 */
#include "kvf_log.h"

#include <stdio.h>

#include <memory>
#include <mutex>

#include "mediacrate/kvf.h"

namespace mediacrate {
namespace {

// In the order of LogLevel, because setLogParams casts the index to it.
const char* const kLevelWords[] = {"sensitive", "verbose", "info",
                                   "warning",   "error",   "none"};

struct LogState {
  std::mutex mutex;
  LogLevel level = LogLevel::kInfo;
  // Shared so that a line being written keeps its sink while another
  // thread replaces it.
  std::shared_ptr<vexo::KvfLogSink> sink;
};

LogState& State() {
  // Never freed, so logging still works while static objects are being destroyed.
  static LogState* state = new LogState;
  return *state;
}

}  // namespace

void Log(LogLevel level, const std::string& line) {
  LogState& state = State();
  std::shared_ptr<vexo::KvfLogSink> sink;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (level < state.level || state.level == LogLevel::kNone)
      return;
    sink = state.sink;
  }
  // A null sink is wrapped too, so the pointer alone does not tell.
  if (sink && *sink)
    (*sink)(line);
  else
    fprintf(stderr, "mediacrate: %s\n", line.c_str());
}

}  // namespace mediacrate

namespace vexo {

int setLogParams(const std::string& level, KvfLogSink sink) {
  using mediacrate::LogLevel;
  int found = -1;
  for (int i = 0; i < 6; ++i) {
    if (level == mediacrate::kLevelWords[i])
      found = i;
  }
  mediacrate::LogState& state = mediacrate::State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // An unknown word returns 1 but still sets the info level and the new sink.
  state.level = found < 0 ? LogLevel::kInfo : static_cast<LogLevel>(found);
  state.sink = std::make_shared<KvfLogSink>(std::move(sink));
  return found < 0 ? 1 : 0;
}

}  // namespace vexo
