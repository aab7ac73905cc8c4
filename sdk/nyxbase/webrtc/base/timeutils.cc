/*
 * Derives its time values from one 32-bit millisecond tick, taken from an installed clock or else
 * from the monotonic system clock. A shared extender widens the tick to 64 bits, and the other
 * units are scaled from that, so they too advance in whole milliseconds. A wrap shows only as a
 * step between two successive readings, so it is missed if nobody reads the time near it.
 */
#include "webrtc/base/timeutils.h"

#include <time.h>

#include <vector>

#include "webrtc/base/criticalsection.h"

namespace rtc {

namespace {

ClockInterface* g_clock = nullptr;
TickExtender g_time_extender;

bool IsWrap(uint32_t before, uint32_t after) {
  return after < before && before > 0xF0000000u && after < 0x0FFFFFFFu;
}

}  // namespace

uint64_t TickExtender::Extend() {
  uint64_t last = __atomic_load_n(&state_, __ATOMIC_ACQUIRE);
  for (;;) {
    // Read after |last|: any reading recorded before it was taken earlier,
    // so this one cannot be older than the one it is compared with.
    uint32_t now = TickMs();
    uint64_t wraps = last >> 32;
    if (IsWrap(static_cast<uint32_t>(last), now))
      ++wraps;
    uint64_t next = (wraps << 32) | now;
    // A failed exchange reloads |last| with the word another reader stored, and the next pass
    // judges the wrap against that. With 0xFFFFFFF0 stored and a tick of 16, |next| is 2^32 + 16.
    if (__atomic_compare_exchange_n(&state_, &last, next, false,
                                    __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
      return next;
    }
  }
}

void TickExtender::Reset() {
  __atomic_store_n(&state_, 0, __ATOMIC_RELEASE);
}

namespace {
CriticalSection& ExtenderLock() {
  static CriticalSection* cs = new CriticalSection();
  return *cs;
}
std::vector<TickExtender*>& Extenders() {
  static std::vector<TickExtender*>* list =
      new std::vector<TickExtender*>{&g_time_extender};
  return *list;
}
}  // namespace

void RegisterTickExtender(TickExtender* extender) {
  CritScope lock(&ExtenderLock());
  Extenders().push_back(extender);
}

ClockInterface* SetClockForTesting(ClockInterface* clock) {
  CritScope lock(&ExtenderLock());
  // Swapped before the resets: otherwise a reader could record the old clock again after its
  // reset, and a lower new tick might count as a wrap.
  ClockInterface* previous =
      __atomic_exchange_n(&g_clock, clock, __ATOMIC_SEQ_CST);
  for (TickExtender* extender : Extenders())
    extender->Reset();
  return previous;
}

ClockInterface* GetClockForTesting() {
  return __atomic_load_n(&g_clock, __ATOMIC_SEQ_CST);
}

uint32_t SystemTickMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000;
  return static_cast<uint32_t>(ms);
}

uint32_t TickMs() {
  ClockInterface* clock = GetClockForTesting();
  return clock ? clock->TickMs() : SystemTickMs();
}

uint64_t TimeNanos() {
  return g_time_extender.Extend() * 1000000u;
}

uint64_t TimeMicros() {
  return TimeNanos() / 1000u;
}

uint32_t Time() {
  return static_cast<uint32_t>(TimeNanos() / 1000000u);
}

uint32_t TimeAfter(int32_t elapsed) {
  return Time() + static_cast<uint32_t>(elapsed);
}

int32_t TimeDiff(uint32_t later, uint32_t earlier) {
  // The subtraction is modulo 2^32, so 16 - 0xFFFFFFF0 gives 32.
  return static_cast<int32_t>(later - earlier);
}

bool TimeIsLater(uint32_t earlier, uint32_t later) {
  return TimeDiff(later, earlier) > 0;
}

bool TimeIsLaterOrEqual(uint32_t earlier, uint32_t later) {
  return TimeDiff(later, earlier) >= 0;
}

TimestampWrapAroundHandler::TimestampWrapAroundHandler()
    : last_ts_(0), num_wrap_(0) {}

int64_t TimestampWrapAroundHandler::Unwrap(uint32_t ts) {
  // |last_ts_| starts at 0, so the first stamp never counts as a wrap.
  if (IsWrap(last_ts_, ts))
    ++num_wrap_;
  last_ts_ = ts;
  return ts + (num_wrap_ << 32);
}

}  // namespace rtc
