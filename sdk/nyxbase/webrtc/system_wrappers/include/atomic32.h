#pragma once

#include <stdint.h>

#include "webrtc/base/constructormagic.h"

namespace webrtc {

// A 32-bit integer changed only with locked read-modify-write operations;
// safe from any thread without a lock.
class Atomic32 {
 public:
  explicit Atomic32(int32_t initial_value = 0) : value_(initial_value) {}
  ~Atomic32() {}

  // Return the new value.
  int32_t operator++() {
    return __atomic_add_fetch(&value_, 1, __ATOMIC_SEQ_CST);
  }
  int32_t operator--() {
    return __atomic_sub_fetch(&value_, 1, __ATOMIC_SEQ_CST);
  }

  // Return the value held before the call.
  int32_t operator+=(int32_t value) {
    return __atomic_fetch_add(&value_, value, __ATOMIC_SEQ_CST);
  }
  int32_t operator-=(int32_t value) {
    return __atomic_fetch_sub(&value_, value, __ATOMIC_SEQ_CST);
  }

  // Stores |new_value| only when the value is |compare_value|; true when it
  // did.
  bool CompareExchange(int32_t new_value, int32_t compare_value) {
    return __atomic_compare_exchange_n(&value_, &compare_value, new_value,
                                       false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST);
  }

  int32_t Value() const { return __atomic_load_n(&value_, __ATOMIC_SEQ_CST); }

 private:
  int32_t value_;

  RTC_DISALLOW_COPY_AND_ASSIGN(Atomic32);
};

}  // namespace webrtc
