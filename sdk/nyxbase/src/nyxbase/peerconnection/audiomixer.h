#pragma once

// The mixer of a session's mixed-audio tap: its inputs ("Local", the
// microphone, and "Remote", all remote playout) are sinks the session
// registers with the media stack; each converts what it is fed to the
// mixer's format and queues it. The mixer's own thread sums one block of
// every input that is not muted and hands the mix to every tap of its
// table (the mixer is a tap table itself). An input that stays silent (no
// remote audio yet) is not waited for once another has queued
// kMaxQueuedBlocks blocks.

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nyx/nyx_audio_codec.h"
#include "src/nyxbase/peerconnection/audioblockconverter.h"
#include "src/nyxbase/peerconnection/audiodatalistenerproxy.h"

namespace rtcimp {

class AudioMixer : public AudioDataListenerProxyManager {
 public:
  // Blocks an input may queue before the others are no longer waited for.
  static constexpr size_t kMaxQueuedBlocks = 5;

  static rtcbase::scoped_refptr<AudioMixer> Create();

  // The input of |name|, made with |format| when absent (the first input
  // fixes the mixer's format); null when absent and no format is given.
  virtual webrtc::MixerParticipant* OutStream(
      const std::string& name,
      const vexo::nyx::AudioCodecInst* format = nullptr);
  webrtc::MixerParticipant* OutStream(const std::string& name,
                                      const vexo::nyx::AudioCodecInst& format) {
    return OutStream(name, &format);
  }
  // A muted input is mixed as silence; nothing for an unknown name.
  virtual void muteStream(const std::string& name, bool mute);
  // Stops the thread and drops the inputs; the inputs must no longer be
  // registered with the media stack.
  virtual void uninit();

 protected:
  // Both out of line, where an input is a complete type: a derived mixer
  // (a test's) destroys the input table in neither.
  AudioMixer();
  ~AudioMixer() override;

 private:
  class Input;

  // One 10 ms block of |input|, from a media thread.
  void Push(Input* input, const int16_t* block, size_t samples);
  void Run();
  // Under mutex_: whether a mix can be made now.
  bool ReadyLocked() const;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, std::unique_ptr<Input>> inputs_;
  int32_t rate_ = 0;
  int32_t channels_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace rtcimp
