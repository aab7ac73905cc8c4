/*
 * Turns trace macros into calls of EventTracer::AddTraceEvent, with argument values packed into
 * 64-bit slots that carry a type tag. Each macro asks GetCategoryEnabled for a pointer to its
 * category's flag byte and goes on only when that byte is nonzero. The scoped macros keep the flag
 * pointer and the event name in a local ScopedTracer, whose Begin adds the opening event and whose
 * destructor adds the closing one. The instant and counter macros keep no state and add a single
 * event, going through AddEventWithArgs when they have values to pass. In both cases MakeTraceArg
 * does the packing.
 */
#pragma once

// Scoped and instant trace events, recorded only while an installed tracer
// (webrtc/base/event_tracer.h) enables their category:
//
//   TRACE_EVENT0("webrtc", "Thread::Invoke");
//   TRACE_EVENT1("webrtc", "Thread::Invoke", "id", message_id);
//
// A scoped event adds 'B' where it stands and 'E' when the scope ends. With
// the category disabled, the statement is one flag test and the argument
// values are not evaluated. Category and event names must be literals (the
// tracer may keep the pointers).

#include <stdint.h>
#include <string.h>

#include <string>
#include <type_traits>

#include "webrtc/base/event_tracer.h"

namespace webrtc {
namespace trace_event_internal {

// Argument types of AddTraceEvent.
const unsigned char kTypeBool = 1;
const unsigned char kTypeUint = 2;
const unsigned char kTypeInt = 3;
const unsigned char kTypeDouble = 4;
const unsigned char kTypePointer = 5;
// The slot holds a pointer to text, passed on without asking for a copy.
const unsigned char kTypeString = 6;
const unsigned char kTypeCopyString = 7;

// One packed argument. The value means nothing without its type: the same 64 bits can be a number,
// the bit pattern of a double or an address.
struct TraceArg {
  unsigned char type;
  uint64_t value;
};

// Being an exact non-template match, this overload wins over the template below, which would
// reject a std::string at its static_assert.
inline TraceArg MakeTraceArg(const std::string& value) {
  // The text lives until the event has been added; the tracer must copy it.
  return {kTypeCopyString, reinterpret_cast<uintptr_t>(value.c_str())};
}

// Picks the tag at compile time from the static type. The branches are tried in order, and with if
// constexpr the ones not taken are not instantiated, so each may use a cast that would not compile
// for other types.
template <typename T>
TraceArg MakeTraceArg(const T& value) {
  // Must come before the integer branches: bool counts as an unsigned integral type and would
  // otherwise be tagged kTypeUint.
  if constexpr (std::is_same<T, bool>::value) {
    return {kTypeBool, value ? 1u : 0u};
  } else if constexpr (std::is_enum<T>::value) {
    // Enums, scoped ones included, are not integral types to the type traits, so they need their
    // own branch and an explicit cast.
    return {kTypeInt, static_cast<uint64_t>(static_cast<int64_t>(value))};
  } else if constexpr (std::is_integral<T>::value &&
                       std::is_unsigned<T>::value) {
    return {kTypeUint, static_cast<uint64_t>(value)};
  } else if constexpr (std::is_integral<T>::value) {
    // Widened as signed first, so that the sign fills all 64 bits: an int of -1 is stored as
    // 0xFFFFFFFFFFFFFFFF, which reads back as -1 through int64_t.
    return {kTypeInt, static_cast<uint64_t>(static_cast<int64_t>(value))};
  } else if constexpr (std::is_floating_point<T>::value) {
    // A float is widened here, so the reader of the slot has one floating-point format to handle.
    const double d = value;
    uint64_t bits;
    // Copies the bits instead of converting the number: 1.0 is stored as 0x3FF0000000000000, not
    // as 1. A cast to uint64_t would drop the fraction.
    memcpy(&bits, &d, sizeof(bits));
    return {kTypeDouble, bits};
  } else if constexpr (std::is_convertible<const T&, const char*>::value) {
    // String literals land here too: T is then an array such as char[6], which converts to const
    // char*. Only the address is stored, so text that may go away soon belongs in a std::string,
    // which gets the copying type.
    return {kTypeString,
            reinterpret_cast<uintptr_t>(static_cast<const char*>(value))};
  } else {
    // What is left must be a pointer to something other than characters, recorded as an address.
    // Any other type, a class for instance, stops the build here.
    static_assert(std::is_pointer<T>::value, "unsupported trace argument");
    return {kTypePointer, reinterpret_cast<uintptr_t>(value)};
  }
}

// Pairs the begin event with its end: an end is added only when the begin
// was, even if the tracer changes in between.
class ScopedTracer {
 public:
  // Looks up the category but adds nothing. The null name marks that no begin event exists yet.
  explicit ScopedTracer(const char* category)
      : category_enabled_(EventTracer::GetCategoryEnabled(category)),
        name_(nullptr) {}
  ~ScopedTracer() {
    // Tests the name and not the category flag, so a category switched off inside the scope still
    // gets the end of an event already begun. Locals are destroyed in reverse order, which closes
    // nested scopes from the inside out.
    if (name_) {
      EventTracer::AddTraceEvent('E', category_enabled_, name_, 0, 0, nullptr,
                                 nullptr, nullptr, 0);
    }
  }

  // Reads the flag afresh at each call; only the pointer to it is fixed.
  bool enabled() const { return *category_enabled_ != 0; }

  void Begin(const char* name) {
    // From here on the destructor will add an end event. It uses this same pointer, so the name
    // must outlive the scope.
    name_ = name;
    EventTracer::AddTraceEvent('B', category_enabled_, name, 0, 0, nullptr,
                               nullptr, nullptr, 0);
  }
  template <typename A1>
  void Begin(const char* name, const char* arg1_name, const A1& arg1) {
    const TraceArg a1 = MakeTraceArg(arg1);
    // One-element arrays on the stack, matched by index. They are gone when Begin returns, so the
    // tracer has to take what it needs during the call.
    const char* names[] = {arg1_name};
    const unsigned char types[] = {a1.type};
    const uint64_t values[] = {a1.value};
    name_ = name;
    EventTracer::AddTraceEvent('B', category_enabled_, name, 0, 1, names, types,
                               values, 0);
  }
  template <typename A1, typename A2>
  void Begin(const char* name,
             const char* arg1_name,
             const A1& arg1,
             const char* arg2_name,
             const A2& arg2) {
    // Each argument is packed on its own, so the two may have different types. Slot 0 of the three
    // arrays belongs to the first and slot 1 to the second.
    const TraceArg a1 = MakeTraceArg(arg1);
    const TraceArg a2 = MakeTraceArg(arg2);
    const char* names[] = {arg1_name, arg2_name};
    const unsigned char types[] = {a1.type, a2.type};
    const uint64_t values[] = {a1.value, a2.value};
    name_ = name;
    EventTracer::AddTraceEvent('B', category_enabled_, name, 0, 2, names, types,
                               values, 0);
  }

 private:
  // Fetched once, so that the begin and end events name the same category flag.
  const unsigned char* const category_enabled_;
  const char* name_;

  // A copy would carry the name along, and its destructor would add a second end event for one
  // begin.
  ScopedTracer(const ScopedTracer&) = delete;
  void operator=(const ScopedTracer&) = delete;
};

}  // namespace trace_event_internal
}  // namespace webrtc

#define INTERNAL_TRACE_EVENT_CAT2(a, b) a##b
// The extra level lets __LINE__ expand before the paste; with ## applied directly, the name would
// end in the text __LINE__ itself.
#define INTERNAL_TRACE_EVENT_CAT(a, b) INTERNAL_TRACE_EVENT_CAT2(a, b)
#define INTERNAL_TRACE_EVENT_UID(name) \
  INTERNAL_TRACE_EVENT_CAT(trace_event_##name, __LINE__)

// Expands to a declaration followed by an if, so it has to stand inside a block and cannot be the
// unbraced body of an if or a loop. The tracer lives until that block ends.
#define TRACE_EVENT0(category, name)                                     \
  ::webrtc::trace_event_internal::ScopedTracer INTERNAL_TRACE_EVENT_UID( \
      tracer)(category);                                                 \
  if (INTERNAL_TRACE_EVENT_UID(tracer).enabled())                        \
  INTERNAL_TRACE_EVENT_UID(tracer).Begin(name)

#define TRACE_EVENT1(category, name, arg1_name, arg1_val)                \
  ::webrtc::trace_event_internal::ScopedTracer INTERNAL_TRACE_EVENT_UID( \
      tracer)(category);                                                 \
  if (INTERNAL_TRACE_EVENT_UID(tracer).enabled())                        \
  INTERNAL_TRACE_EVENT_UID(tracer).Begin(name, arg1_name, arg1_val)

#define TRACE_EVENT2(category, name, arg1_name, arg1_val, arg2_name, arg2_val) \
  ::webrtc::trace_event_internal::ScopedTracer INTERNAL_TRACE_EVENT_UID(       \
      tracer)(category);                                                       \
  if (INTERNAL_TRACE_EVENT_UID(tracer).enabled())                              \
  INTERNAL_TRACE_EVENT_UID(tracer).Begin(name, arg1_name, arg1_val, arg2_name, \
                                         arg2_val)

// The do/while wrapper makes this one statement, usable as an unbraced if body. No object is left
// behind, so no end event follows.
#define TRACE_EVENT_INSTANT0(category, name)                                  \
  do {                                                                        \
    const unsigned char* trace_event_enabled =                                \
        ::webrtc::EventTracer::GetCategoryEnabled(category);                  \
    if (*trace_event_enabled) {                                               \
      ::webrtc::EventTracer::AddTraceEvent('I', trace_event_enabled, name, 0, \
                                           0, nullptr, nullptr, nullptr, 0);  \
    }                                                                         \
  } while (0)

namespace webrtc {
namespace trace_event_internal {

// Flag of AddTraceEvent: the event carries an id (counters per SSRC).
const unsigned char kFlagHasId = 1;

// One event with up to two arguments; a null name leaves the second out.
template <typename A1, typename A2>
void AddEventWithArgs(char phase, const unsigned char* category_enabled,
                      const char* name, uint64_t id, unsigned char flags,
                      const char* arg1_name, const A1& arg1,
                      const char* arg2_name, const A2& arg2) {
  const TraceArg a1 = MakeTraceArg(arg1);
  // Packed even when the second argument is left out, so callers without one still pass a value of
  // a supported type; the macros below use the int 0.
  const TraceArg a2 = MakeTraceArg(arg2);
  const char* names[] = {arg1_name, arg2_name};
  const unsigned char types[] = {a1.type, a2.type};
  const uint64_t values[] = {a1.value, a2.value};
  // With a null second name the count is 1, and the tracer is told of slot 0 only, although both
  // slots are filled.
  EventTracer::AddTraceEvent(phase, category_enabled, name, id,
                             arg2_name ? 2 : 1, names, types, values, flags);
}

}  // namespace trace_event_internal
}  // namespace webrtc

// Instant events with arguments.
#define TRACE_EVENT_INSTANT1(category, name, arg1_name, arg1_val)           \
  do {                                                                      \
    const unsigned char* trace_event_enabled =                              \
        ::webrtc::EventTracer::GetCategoryEnabled(category);                \
    if (*trace_event_enabled) {                                             \
      ::webrtc::trace_event_internal::AddEventWithArgs(                     \
          'I', trace_event_enabled, name, 0, 0, arg1_name, arg1_val,        \
          static_cast<const char*>(nullptr), 0);                            \
    }                                                                       \
  } while (0)

// The second name must not be null, or AddEventWithArgs counts one argument and its value is lost.
#define TRACE_EVENT_INSTANT2(category, name, arg1_name, arg1_val, arg2_name, \
                             arg2_val)                                       \
  do {                                                                       \
    const unsigned char* trace_event_enabled =                               \
        ::webrtc::EventTracer::GetCategoryEnabled(category);                 \
    if (*trace_event_enabled) {                                              \
      ::webrtc::trace_event_internal::AddEventWithArgs(                      \
          'I', trace_event_enabled, name, 0, 0, arg1_name, arg1_val,         \
          arg2_name, arg2_val);                                              \
    }                                                                        \
  } while (0)

// A counter ('C') with one value under the event's name, kept apart per
// |id| (an SSRC, say).
#define TRACE_COUNTER_ID1(category, name, id, value)                        \
  do {                                                                      \
    const unsigned char* trace_event_enabled =                              \
        ::webrtc::EventTracer::GetCategoryEnabled(category);                \
    if (*trace_event_enabled) {                                             \
      ::webrtc::trace_event_internal::AddEventWithArgs(                     \
          'C', trace_event_enabled, name, static_cast<uint64_t>(id),        \
          ::webrtc::trace_event_internal::kFlagHasId, "value", value,       \
          static_cast<const char*>(nullptr), 0);                            \
    }                                                                       \
  } while (0)

// A counter without an id.
#define TRACE_COUNTER1(category, name, value)                               \
  do {                                                                      \
    const unsigned char* trace_event_enabled =                              \
        ::webrtc::EventTracer::GetCategoryEnabled(category);                \
    if (*trace_event_enabled) {                                             \
      ::webrtc::trace_event_internal::AddEventWithArgs(                     \
          'C', trace_event_enabled, name, 0, 0, "value", value,             \
          static_cast<const char*>(nullptr), 0);                            \
    }                                                                       \
  } while (0)
