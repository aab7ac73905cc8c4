#pragma once

#include <stdint.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/event_tracer.h"
#include "webrtc/base/trace_event.h"

namespace webrtc {
namespace testing {

// Installs itself as the process's event tracer for its lifetime, enables
// every category and keeps each event with its arguments as text, so tests
// can check the trace output of the media modules:
//
//   TraceEventRecorder recorder;
//   ... code under test ...
//   EXPECT_EQ("1-3", recorder.Named("RTCPSender::NACK")[0].Arg("nacks"));
//
// One recorder at a time.
class TraceEventRecorder {
 public:
  struct Event {
    char phase;
    std::string category;
    std::string name;
    uint64_t id;
    std::vector<std::pair<std::string, std::string>> args;

    // The argument's value as text ("" when absent). Integers in decimal,
    // booleans as 0/1, strings as they are.
    std::string Arg(const std::string& arg_name) const {
      for (const auto& a : args) {
        if (a.first == arg_name)
          return a.second;
      }
      return std::string();
    }
  };

  TraceEventRecorder() {
    current() = this;
    SetupEventTracer(&GetCategoryEnabled, &AddTraceEvent);
  }
  ~TraceEventRecorder() {
    SetupEventTracer(nullptr, nullptr);
    current() = nullptr;
  }
  TraceEventRecorder(const TraceEventRecorder&) = delete;
  TraceEventRecorder& operator=(const TraceEventRecorder&) = delete;

  std::vector<Event> events() const {
    rtc::CritScope lock(&crit_);
    return events_;
  }
  // The events named |name|, in order.
  std::vector<Event> Named(const std::string& name) const {
    std::vector<Event> found;
    for (const Event& e : events()) {
      if (e.name == name)
        found.push_back(e);
    }
    return found;
  }
  void Clear() {
    rtc::CritScope lock(&crit_);
    events_.clear();
  }

 private:
  static TraceEventRecorder*& current() {
    static TraceEventRecorder* recorder = nullptr;
    return recorder;
  }

  static const unsigned char* GetCategoryEnabled(const char* name) {
    TraceEventRecorder* self = current();
    static const unsigned char kOff = 0;
    if (!self)
      return &kOff;
    rtc::CritScope lock(&self->crit_);
    // Map nodes are stable: the flag's address names the category.
    auto it = self->categories_.emplace(name, 1).first;
    return &it->second;
  }

  static void AddTraceEvent(char phase, const unsigned char* category_enabled,
                            const char* name, uint64_t id, int num_args,
                            const char** arg_names,
                            const unsigned char* arg_types,
                            const uint64_t* arg_values, unsigned char flags) {
    (void)flags;
    TraceEventRecorder* self = current();
    if (!self)
      return;
    rtc::CritScope lock(&self->crit_);
    Event event;
    event.phase = phase;
    for (const auto& c : self->categories_) {
      if (&c.second == category_enabled)
        event.category = c.first;
    }
    event.name = name ? name : "";
    event.id = id;
    for (int i = 0; i < num_args; ++i)
      event.args.emplace_back(arg_names[i], ArgText(arg_types[i], arg_values[i]));
    self->events_.push_back(event);
  }

  static std::string ArgText(unsigned char type, uint64_t value) {
    namespace te = trace_event_internal;
    switch (type) {
      case te::kTypeBool:
        return value ? "1" : "0";
      case te::kTypeUint:
        return std::to_string(value);
      case te::kTypeInt:
        return std::to_string(static_cast<int64_t>(value));
      case te::kTypeDouble: {
        double d;
        memcpy(&d, &value, sizeof(d));
        return std::to_string(d);
      }
      case te::kTypeString:
      case te::kTypeCopyString:
        return value ? reinterpret_cast<const char*>(static_cast<uintptr_t>(value))
                     : "";
      default:
        return std::to_string(value);
    }
  }

  mutable rtc::CriticalSection crit_;
  std::map<std::string, unsigned char> categories_;
  std::vector<Event> events_;
};

}  // namespace testing
}  // namespace webrtc
