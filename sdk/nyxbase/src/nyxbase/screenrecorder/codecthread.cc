/*
 * Translates codec numbers into the media stack's types, and starts and stops a codec's thread
 * together with the flag that says it is running.
 */
#include "src/nyxbase/screenrecorder/codecthread.h"

namespace rtcimp {

webrtc::VideoCodecType MediaCodecType(int32_t codec) {
  switch (codec) {
    case 0:
      return webrtc::kVideoCodecVP8;
    case 1:
      return webrtc::kVideoCodecH264;
    case 2:
      return webrtc::kVideoCodecVP9;
    case 3:
      return webrtc::kVideoCodecH265;
    case kCodecRawI420:
      return webrtc::kVideoCodecI420;
    default:
      return webrtc::kVideoCodecUnknown;
  }
}

void StartCodecThread(const char* name,
                      rtc::Runnable* runnable,
                      std::atomic<bool>* running,
                      std::unique_ptr<rtc::Thread>* thread) {
  // Set before the thread starts, so a runnable that tests the flag cannot find it still false and
  // leave at once.
  running->store(true);
  thread->reset(new rtc::Thread());
  (*thread)->SetName(name, runnable);
  (*thread)->Start(runnable);
}

void StopCodecThread(std::atomic<bool>* running,
                     std::unique_ptr<rtc::Thread>* thread) {
  // Cleared before the join, which would otherwise wait for ever on a runnable that loops while
  // the flag is set.
  running->store(false);
  if (*thread) {
    (*thread)->Stop();
    thread->reset();
  }
}

}  // namespace rtcimp
