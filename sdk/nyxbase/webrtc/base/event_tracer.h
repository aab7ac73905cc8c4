#pragma once

#include <stdint.h>

// Hook for trace events (see webrtc/base/trace_event.h). An application that
// wants the events installs two functions; until it does, every category is
// disabled and an event costs one flag test.

namespace webrtc {

// The flag byte of |name|: non-zero while the category is recorded. The
// pointer must stay valid for the rest of the process.
typedef const unsigned char* (*GetCategoryEnabledPtr)(const char* name);

// Records one event. |phase| is 'B' (begin) or 'E' (end) for scoped events,
// 'I' for an instant one.
typedef void (*AddTraceEventPtr)(char phase,
                                 const unsigned char* category_enabled,
                                 const char* name,
                                 uint64_t id,
                                 int num_args,
                                 const char** arg_names,
                                 const unsigned char* arg_types,
                                 const uint64_t* arg_values,
                                 unsigned char flags);

// Installs the tracer; nulls remove it. Install before the first event
// that should be recorded: a statement may have read the previous flag.
void SetupEventTracer(GetCategoryEnabledPtr get_category_enabled_ptr,
                      AddTraceEventPtr add_trace_event_ptr);

class EventTracer {
 public:
  // The installed tracer's flag, or a constant zero byte.
  static const unsigned char* GetCategoryEnabled(const char* name);

  // Forwards to the installed tracer; nothing without one.
  static void AddTraceEvent(char phase,
                            const unsigned char* category_enabled,
                            const char* name,
                            uint64_t id,
                            int num_args,
                            const char** arg_names,
                            const unsigned char* arg_types,
                            const uint64_t* arg_values,
                            unsigned char flags);
};

}  // namespace webrtc
