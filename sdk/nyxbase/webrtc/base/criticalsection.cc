#include "webrtc/base/criticalsection.h"

#include <sched.h>

#include "webrtc/base/atomicops.h"

namespace rtc {

CriticalSection::CriticalSection() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mutex_, &attr);
  pthread_mutexattr_destroy(&attr);
}

CriticalSection::~CriticalSection() {
  pthread_mutex_destroy(&mutex_);
}

void CriticalSection::Enter() {
  pthread_mutex_lock(&mutex_);
}

bool CriticalSection::TryEnter() {
  return pthread_mutex_trylock(&mutex_) == 0;
}

void CriticalSection::Leave() {
  pthread_mutex_unlock(&mutex_);
}

namespace {
volatile int g_global_lock = 0;
}  // namespace

GlobalLockScope::GlobalLockScope() : lock_(&g_global_lock) {
  while (AtomicOps::CompareAndSwap(lock_, 0, 1) != 0)
    sched_yield();
}

GlobalLockScope::~GlobalLockScope() {
  AtomicOps::CompareAndSwap(lock_, 1, 0);
}

}  // namespace rtc
