#include "webrtc/system_wrappers/source/critical_section_posix.h"

namespace webrtc {

CriticalSectionWrapper* CriticalSectionWrapper::CreateCriticalSection() {
  return new CriticalSectionPosix();
}

CriticalSectionPosix::CriticalSectionPosix() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Code of the media modules enters its own lock again from callees.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mutex_, &attr);
  pthread_mutexattr_destroy(&attr);
}

CriticalSectionPosix::~CriticalSectionPosix() {
  pthread_mutex_destroy(&mutex_);
}

void CriticalSectionPosix::Enter() {
  pthread_mutex_lock(&mutex_);
}

void CriticalSectionPosix::Leave() {
  pthread_mutex_unlock(&mutex_);
}

}  // namespace webrtc
