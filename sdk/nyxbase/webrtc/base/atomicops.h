#pragma once

namespace rtc {

// The interlocked operations of the runtime base, on 32-bit signed counters.
class AtomicOps {
 public:
  static int Increment(volatile int* i) {
    return __atomic_add_fetch(i, 1, __ATOMIC_SEQ_CST);
  }
  static int Decrement(volatile int* i) {
    return __atomic_sub_fetch(i, 1, __ATOMIC_SEQ_CST);
  }
  static int AcquireLoad(volatile const int* i) {
    return __atomic_load_n(i, __ATOMIC_ACQUIRE);
  }
  static void ReleaseStore(volatile int* i, int value) {
    __atomic_store_n(i, value, __ATOMIC_RELEASE);
  }
  // Returns the value held before the call; swaps only when it was |old_value|.
  static int CompareAndSwap(volatile int* i, int old_value, int new_value) {
    __atomic_compare_exchange_n(i, &old_value, new_value, false,
                                __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return old_value;
  }
};

}  // namespace rtc
