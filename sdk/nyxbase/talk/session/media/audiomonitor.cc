#include "talk/session/media/audiomonitor.h"

#include "talk/session/media/channel.h"
#include "webrtc/base/thread.h"

namespace cricket {

AudioMonitor::AudioMonitor(VoiceChannel* voice_channel,
                           rtc::Thread* monitor_thread)
    : voice_channel_(voice_channel), monitoring_thread_(monitor_thread) {}

AudioMonitor::~AudioMonitor() {
  voice_channel_->worker_thread()->Clear(this);
  monitoring_thread_->Clear(this);
}

void AudioMonitor::Start(int milliseconds) {
  rtc::CritScope cs(&crit_);
  period_ms_ = milliseconds < kMinPeriodMs ? kMinPeriodMs : milliseconds;
  voice_channel_->worker_thread()->Post(this, MSG_MONITOR_START);
}

void AudioMonitor::Stop() {
  voice_channel_->worker_thread()->Post(this, MSG_MONITOR_STOP);
}

void AudioMonitor::OnMessage(rtc::Message* message) {
  rtc::CritScope cs(&crit_);
  switch (message->message_id) {
    case MSG_MONITOR_START:
      if (!monitoring_) {
        monitoring_ = true;
        PollVoiceChannel();
      }
      break;
    case MSG_MONITOR_STOP:
      if (monitoring_) {
        monitoring_ = false;
        voice_channel_->worker_thread()->Clear(this);
      }
      break;
    case MSG_MONITOR_POLL:
      PollVoiceChannel();
      break;
    case MSG_MONITOR_SIGNAL: {
      // The signal is raised outside the lock: a slot may stop the monitor.
      AudioInfo info = audio_info_;
      crit_.Leave();
      SignalUpdate(this, info);
      crit_.Enter();
      break;
    }
  }
}

void AudioMonitor::PollVoiceChannel() {
  rtc::CritScope cs(&crit_);
  audio_info_.input_level = voice_channel_->GetInputLevel_w();
  audio_info_.output_level = voice_channel_->GetOutputLevel_w();
  voice_channel_->GetActiveStreams_w(&audio_info_.active_streams);
  monitoring_thread_->Post(this, MSG_MONITOR_SIGNAL);
  voice_channel_->worker_thread()->PostDelayed(period_ms_, this,
                                               MSG_MONITOR_POLL);
}

}  // namespace cricket
