/*
 * Routes trace calls to two process-wide hooks installed by SetupEventTracer. Until a hook is set,
 * or after it is set to null, its call has a harmless default: categories read as disabled and
 * events are dropped.
 */
#include "webrtc/base/event_tracer.h"

#include <atomic>

namespace webrtc {

namespace {

std::atomic<GetCategoryEnabledPtr> g_get_category_enabled_ptr(nullptr);
std::atomic<AddTraceEventPtr> g_add_trace_event_ptr(nullptr);

}  // namespace

void SetupEventTracer(GetCategoryEnabledPtr get_category_enabled_ptr,
                      AddTraceEventPtr add_trace_event_ptr) {
  // The two stores are separate, so another thread may briefly see one new hook beside the other's
  // old value.
  g_get_category_enabled_ptr.store(get_category_enabled_ptr);
  g_add_trace_event_ptr.store(add_trace_event_ptr);
}

const unsigned char* EventTracer::GetCategoryEnabled(const char* name) {
  // Loaded once, so the pointer tested is the pointer called even if the hooks change meanwhile.
  if (GetCategoryEnabledPtr get = g_get_category_enabled_ptr.load())
    return get(name);
  // Static, because the caller receives its address and may read it after the return.
  static const unsigned char kDisabled = 0;
  return &kDisabled;
}

void EventTracer::AddTraceEvent(char phase,
                                const unsigned char* category_enabled,
                                const char* name,
                                uint64_t id,
                                int num_args,
                                const char** arg_names,
                                const unsigned char* arg_types,
                                const uint64_t* arg_values,
                                unsigned char flags) {
  if (AddTraceEventPtr add = g_add_trace_event_ptr.load()) {
    add(phase, category_enabled, name, id, num_args, arg_names, arg_types,
        arg_values, flags);
  }
}

}  // namespace webrtc
