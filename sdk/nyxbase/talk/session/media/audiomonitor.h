#pragma once

// Polls a voice channel's levels and active streams on its worker thread
// every period and reports them on the thread that made the monitor.

#include <stdint.h>

#include <utility>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/sigslot.h"

namespace rtc {
class Thread;
}  // namespace rtc

namespace cricket {

class VoiceChannel;

struct AudioInfo {
  int32_t input_level = 0;
  int32_t output_level = 0;
  typedef std::vector<std::pair<uint32_t, int>> StreamList;
  StreamList active_streams;  // (SSRC, level)
};

class AudioMonitor : public rtc::MessageHandler, public sigslot::has_slots<> {
 public:
  enum {
    MSG_MONITOR_POLL = 1,
    MSG_MONITOR_START,
    MSG_MONITOR_STOP,
    MSG_MONITOR_SIGNAL
  };
  static const int kMinPeriodMs = 100;

  AudioMonitor(VoiceChannel* voice_channel, rtc::Thread* monitor_thread);
  ~AudioMonitor() override;

  // The period is raised to 100 ms when smaller.
  void Start(int cms);
  void Stop();

  VoiceChannel* voice_channel() const { return voice_channel_; }
  rtc::Thread* monitor_thread() const { return monitoring_thread_; }
  int period() const { return period_ms_; }

  void OnMessage(rtc::Message* message) override;

  sigslot::signal2<AudioMonitor*, const AudioInfo&> SignalUpdate;

 private:
  void PollVoiceChannel();

  AudioInfo audio_info_;
  VoiceChannel* const voice_channel_;
  rtc::Thread* const monitoring_thread_;
  rtc::CriticalSection crit_;
  int period_ms_ = 0;
  bool monitoring_ = false;
};

}  // namespace cricket
