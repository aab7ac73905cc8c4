#pragma once

#include <stdint.h>

#include <new>
#include <vector>

#include "webrtc/base/criticalsection.h"

namespace webrtc {

// A pool of default-constructed objects (audio frames for the mixers):
// PopMemory hands out an idle one or creates one, PushMemory takes it back
// and keeps it unless at least half of all the objects the pool ever created
// would then lie idle. Counting every creation, deleted objects included,
// lets a user that takes the same number each cycle settle after a few
// cycles with no creation at all, while a one-off burst is mostly given
// back. The pools are not hot, so a lock guards them.
template <class MemoryType>
class MemoryPoolImpl {
 public:
  // |initial_pool_size| is not used: objects are created on demand. 0, or -1
  // when the pool cannot be created.
  static int32_t CreateMemoryPool(MemoryPoolImpl*& pool, uint32_t initial_pool_size) {
    pool = new (std::nothrow) MemoryPoolImpl(initial_pool_size);
    return pool ? 0 : -1;
  }
  // Deletes every idle object and the pool; null afterwards.
  static void DeleteMemoryPool(MemoryPoolImpl*& pool) {
    delete pool;
    pool = nullptr;
  }

  ~MemoryPoolImpl() {
    for (MemoryType* m : idle_)
      delete m;
  }

  // 0 with an object in |memory|; -1 (and null) when none can be created.
  int32_t PopMemory(MemoryType*& memory) {
    rtc::CritScope lock(&lock_);
    if (!idle_.empty()) {
      memory = idle_.back();
      idle_.pop_back();
      return 0;
    }
    if (creation_limit_ >= 0 && alive_ >= creation_limit_) {
      memory = nullptr;
      return -1;
    }
    memory = new (std::nothrow) MemoryType();
    if (!memory)
      return -1;
    ++created_;
    ++alive_;
    return 0;
  }

  // Always 0; |memory| is null afterwards.
  int32_t PushMemory(MemoryType*& memory) {
    if (!memory)
      return 0;
    rtc::CritScope lock(&lock_);
    const int64_t idle_after = static_cast<int64_t>(idle_.size()) + 1;
    if (2 * idle_after >= created_) {
      delete memory;
      --alive_;
    } else {
      idle_.push_back(memory);
    }
    memory = nullptr;
    return 0;
  }

  // Objects ever created by this pool.
  int64_t CreatedForTesting() const {
    rtc::CritScope lock(&lock_);
    return created_;
  }
  // Objects handed out and not yet given back.
  int32_t OutstandingForTesting() const {
    rtc::CritScope lock(&lock_);
    return alive_ - static_cast<int32_t>(idle_.size());
  }
  // Lets PopMemory fail, as on exhausted memory, once |limit| objects of
  // the pool are alive; -1 lifts the limit.
  void SetCreationLimitForTesting(int32_t limit) {
    rtc::CritScope lock(&lock_);
    creation_limit_ = limit;
  }

 private:
  explicit MemoryPoolImpl(uint32_t /* initial_pool_size */) {}

  mutable rtc::CriticalSection lock_;
  std::vector<MemoryType*> idle_;
  int64_t created_ = 0;
  int32_t alive_ = 0;
  int32_t creation_limit_ = -1;
};

}  // namespace webrtc
