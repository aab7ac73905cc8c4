/*
 * Installs a tracer whose two callbacks turn each event into a line of text, then compares the
 * lines with what the trace macros should have produced. The callbacks are plain function pointers
 * without a context argument, so they find the recording object through a static pointer, which
 * allows one live recorder at a time. The same macros run without a tracer, with one installed
 * throughout, and with one installed in the middle of a scope.
 */
#include "webrtc/base/event_tracer.h"

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/trace_event.h"

namespace webrtc {
namespace {

// A tracer that enables the category "on" and records every event as text.
class RecordingTracer {
 public:
  RecordingTracer() {
    // Set before the tracer is installed and cleared after it is removed, so that AddTraceEvent
    // finds an object to write to.
    instance_ = this;
    SetupEventTracer(&GetCategoryEnabled, &AddTraceEvent);
  }
  ~RecordingTracer() {
    SetupEventTracer(nullptr, nullptr);
    instance_ = nullptr;
  }

  std::vector<std::string> events;

 private:
  static const unsigned char* GetCategoryEnabled(const char* name) {
    // Static bytes outlive the recorder, as a macro may still hold the pointer.
    static const unsigned char kOn = 1;
    static const unsigned char kOff = 0;
    return strcmp(name, "on") == 0 ? &kOn : &kOff;
  }
  static void AddTraceEvent(char phase,
                            const unsigned char* category_enabled,
                            const char* name,
                            uint64_t /*id*/,
                            int num_args,
                            const char** arg_names,
                            const unsigned char* arg_types,
                            const uint64_t* arg_values,
                            unsigned char /*flags*/) {
    std::string event = std::string(1, phase) + " " + name;
    // The macros test the flag first, so an event of a disabled category must not get this far.
    EXPECT_NE(0, *category_enabled);
    for (int i = 0; i < num_args; ++i) {
      event += std::string(" ") + arg_names[i] + "=";
      switch (arg_types[i]) {
        case trace_event_internal::kTypeString:
        case trace_event_internal::kTypeCopyString:
          event += reinterpret_cast<const char*>(arg_values[i]);
          break;
        case trace_event_internal::kTypeInt:
          // Back to signed: -3 travels as a huge unsigned number and would print as one.
          event += std::to_string(static_cast<int64_t>(arg_values[i]));
          break;
        default:
          event += std::to_string(arg_types[i]) + ":" +
                   std::to_string(arg_values[i]);
      }
    }
    instance_->events.push_back(event);
  }

  static RecordingTracer* instance_;
};

RecordingTracer* RecordingTracer::instance_ = nullptr;

int Count(int* evaluated) {
  ++*evaluated;
  return 1;
}

TEST(EventTracerTest, WithoutTracerEveryCategoryIsOffAndEventsCostNothing) {
  const unsigned char* flag = EventTracer::GetCategoryEnabled("on");
  ASSERT_NE(nullptr, flag);
  EXPECT_EQ(0, *flag);
  // The same pointer for another name shows that one zero byte serves both.
  EXPECT_EQ(flag, EventTracer::GetCategoryEnabled("other"));
  // Forwarding to no tracer does nothing.
  EventTracer::AddTraceEvent('B', flag, "x", 0, 0, nullptr, nullptr, nullptr,
                             0);
  int evaluated = 0;
  { TRACE_EVENT1("on", "Thread::Invoke", "id", Count(&evaluated)); }
  // Count would have raised this if the disabled macro had evaluated its argument.
  EXPECT_EQ(0, evaluated);
}

TEST(EventTracerTest, ScopedEventsReachTheInstalledTracer) {
  RecordingTracer tracer;
  int evaluated = 0;
  {
    TRACE_EVENT0("on", "Thread::Invoke");
    TRACE_EVENT1("on", "Send", "id", -3);
    TRACE_EVENT2("on", "Post", "to", "worker", "what", std::string("msg"));
    TRACE_EVENT1("off", "Hidden", "id", Count(&evaluated));
    TRACE_EVENT_INSTANT0("on", "Tick");
    TRACE_EVENT_INSTANT0("off", "Tock");
  }
  EXPECT_EQ(0, evaluated);
  // Scopes close in reverse order, so the ends run from Post back to Thread::Invoke. The instant
  // event has no end.
  EXPECT_EQ((std::vector<std::string>{"B Thread::Invoke", "B Send id=-3",
                                      "B Post to=worker what=msg", "I Tick",
                                      "E Post", "E Send", "E Thread::Invoke"}),
            tracer.events);
}

TEST(EventTracerTest, EndIsAddedOnlyAfterABegin) {
  // Declared outside the block, so the recorder is still installed when the scoped events end.
  std::unique_ptr<RecordingTracer> tracer;
  {
    // Begun while no tracer was installed: no end either.
    TRACE_EVENT0("on", "Unpaired");
    tracer.reset(new RecordingTracer());
    TRACE_EVENT0("on", "Paired");
  }
  EXPECT_EQ((std::vector<std::string>{"B Paired", "E Paired"}), tracer->events);
}

}  // namespace
}  // namespace webrtc
