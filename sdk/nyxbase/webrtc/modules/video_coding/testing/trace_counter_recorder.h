/*
 * Hooks two static functions into the process-wide event tracer and collects the counters they
 * receive. The tracer takes plain function pointers, so Add finds the living recorder through the
 * static pointer behind Instance.
 */
#pragma once

// Records the trace counters ('C' events) of the category "webrtc" while it
// lives, for tests of what the codecs count. One recorder at a time.

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "webrtc/base/event_tracer.h"
#include "webrtc/base/trace_event.h"

namespace webrtc {
namespace testing {

class TraceCounterRecorder {
 public:
  struct Counter {
    std::string name;
    // Tells whether id means anything; id is stored either way.
    bool has_id;
    uint64_t id;
    std::string arg;
    int64_t value;
  };

  TraceCounterRecorder() {
    Instance() = this;
    SetupEventTracer(&Enabled, &Add);
  }
  ~TraceCounterRecorder() {
    // The hooks are removed before the pointer is cleared, the reverse of the constructor's order.
    SetupEventTracer(nullptr, nullptr);
    Instance() = nullptr;
  }

  std::vector<Counter> counters;

 private:
  static TraceCounterRecorder*& Instance() {
    static TraceCounterRecorder* instance = nullptr;
    return instance;
  }
  static const unsigned char* Enabled(const char* category) {
    // Static, because the caller gets their address and may read it after the return.
    static const unsigned char kOn = 1;
    static const unsigned char kOff = 0;
    return strcmp(category, "webrtc") == 0 ? &kOn : &kOff;
  }
  static void Add(char phase,
                  const unsigned char*,
                  const char* name,
                  uint64_t id,
                  int num_args,
                  const char** arg_names,
                  const unsigned char*,
                  const uint64_t* arg_values,
                  unsigned char flags) {
    if (phase != 'C' || num_args < 1 || !Instance())
      return;
    // Only the first argument of a counter is kept. The strings are copied, and the cast restores
    // the sign of negative values.
    Instance()->counters.push_back(
        {name, (flags & trace_event_internal::kFlagHasId) != 0, id,
         arg_names[0], static_cast<int64_t>(arg_values[0])});
  }
};

}  // namespace testing
}  // namespace webrtc
