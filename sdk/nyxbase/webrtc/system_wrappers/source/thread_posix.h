#pragma once

#include <pthread.h>

#include <atomic>
#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/event.h"
#include "webrtc/system_wrappers/include/thread_wrapper.h"

namespace webrtc {

class ThreadPosix : public ThreadWrapper {
 public:
  ThreadPosix(ThreadRunFunction func, void* obj, const char* thread_name);
  ~ThreadPosix() override;

  bool Start() override;
  bool Stop() override;
  bool SetPriority(ThreadPriority priority) override;
  rtc::PlatformThreadId GetThreadId() const override;

 private:
  static void* StartThread(void* param);
  void Run();

  ThreadRunFunction const run_function_;
  void* const obj_;
  // Read by the loop after every call of the run function.
  std::atomic<bool> stop_;
  pthread_t thread_;
  bool has_thread_;
  // Known before Start returns: the new thread records its id and sets
  // |started_|.
  rtc::PlatformThreadId thread_id_;
  rtc::Event started_;
  // The whole name; the system keeps only its first 15 bytes.
  const std::string name_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ThreadPosix);
};

}  // namespace webrtc
