#pragma once

#include <stdint.h>

#include "nyx_export.h"

namespace rtcbase {

// A signed 32-bit counter changed only by locked hardware operations, for
// reference counts and counters shared between threads. Increment and
// decrement return the new value (what a reference count compares with 0);
// adding and subtracting an amount return the value before.
class NYXBASE_API Atomic32 {
 public:
  Atomic32(int value = 0) : value_(value) {}  // NOLINT: implicit by design.
  ~Atomic32() {}

  // Read through a locked add of 0, so that it is a full barrier as well.
  int Value() const { return __atomic_fetch_add(&value_, 0, __ATOMIC_SEQ_CST); }

  int operator++() { return __atomic_add_fetch(&value_, 1, __ATOMIC_SEQ_CST); }
  int operator--() { return __atomic_sub_fetch(&value_, 1, __ATOMIC_SEQ_CST); }
  int operator+=(int n) {
    return __atomic_fetch_add(&value_, n, __ATOMIC_SEQ_CST);
  }
  int operator-=(int n) {
    return __atomic_fetch_sub(&value_, n, __ATOMIC_SEQ_CST);
  }

  // Swaps in |newValue| when the value equals |comparand|; true when it did.
  bool CompareExchange(int newValue, int comparand) {
    int32_t expected = comparand;
    return __atomic_compare_exchange_n(&value_, &expected, newValue, false,
                                       __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  }

 private:
  // A copied count would be a second owner of the same references.
  Atomic32(const Atomic32&) = delete;
  Atomic32& operator=(const Atomic32&) = delete;

  // The locked operations need a 4-byte aligned value.
  bool Is32bitAligned() const {
    return (reinterpret_cast<uintptr_t>(&value_) & 3) == 0;
  }

  // Mutable: even a read is a locked operation.
  alignas(4) mutable int32_t value_;
};

}  // namespace rtcbase
