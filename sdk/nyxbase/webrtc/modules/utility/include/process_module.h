#pragma once

#include <stdint.h>

namespace webrtc {

class ProcessThread;

// An object that wants periodic work done on a process thread: the RTP/RTCP
// modules, the receive statistics, the pacer, the bitrate estimators. The
// thread asks each module when it is due and calls Process then.
class ProcessModule {
 public:
  // Milliseconds until Process should run again; 0 or less means now.
  virtual int64_t NextProcessDelayMs() = 0;

  // The periodic work.
  virtual int32_t Process() = 0;

  // The thread that now runs this module, or null when it was detached or
  // the thread stopped. Modules that never wake their thread ignore it.
  virtual void OnProcessThreadAttached(ProcessThread* /* process_thread */) {}

  virtual ~ProcessModule() {}
};

}  // namespace webrtc
