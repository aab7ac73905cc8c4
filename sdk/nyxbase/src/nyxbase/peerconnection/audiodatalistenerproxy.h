#pragma once

// The named audio taps of a stream session: each tap hands the PCM of one
// audio source (the microphone, a remote stream, all remote playout or the
// mix) to an application listener in the listener's format. The table is
// locked: taps are added and removed on the SDK worker thread while the
// media stack's audio threads deliver into them.

#include <stdint.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_audio_codec.h"
#include "src/nyxbase/peerconnection/audiodatalistener.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/audioblockconverter.h"
#include "src/nyxbase/peerconnection/lockedmap.h"
#include "src/nyxbase/rtrefcount.h"
#include "webrtc/voice/audio_conference_mixer_defines.h"
#include "webrtc/voice/channel.h"

namespace rtcimp {

class AudioDataListenerProxy;

// The sink a tap registers with the media stack (which takes it as a mixer
// participant and feeds it as a frame sink): every frame goes to its tap.
// It owns nothing; the tap owns it.
class OutStreamProxy : public webrtc::MixerParticipant,
                       public webrtc::AudioFrameOutStream {
 public:
  explicit OutStreamProxy(AudioDataListenerProxy* proxy) : proxy_(proxy) {}
  ~OutStreamProxy() override {}

  void Write(const webrtc::AudioFrame& frame) override;
  // Frames are pushed, never pulled.
  int32_t GetAudioFrame(int32_t id, webrtc::AudioFrame* frame) override;
  int32_t NeededSampleRate(int32_t id) override;

 private:
  AudioDataListenerProxy* const proxy_;
};

class AudioDataListenerProxy : public rtcbase::RefCountInterface {
 public:
  static rtcbase::scoped_refptr<AudioDataListenerProxy> Create(
      const std::string& name,
      const vexo::nyx::AudioCodecInst& format,
      IAudioDataListener* listener);

  const std::string& name() const { return name_; }
  const vexo::nyx::AudioCodecInst& format() const { return format_; }
  IAudioDataListener* listener() const { return listener_; }
  // What the tap registers with the media stack.
  OutStreamProxy* sink() { return &sink_; }

  // Converts |frame| to the tap's format and hands the block to the
  // listener; -1 when the frame was refused. Any thread.
  int WriteInternal(const webrtc::AudioFrame& frame);

  // The medium and the track whose audio the owner tapped.
  MediaId mediaId;
  std::string trackId;

 protected:
  AudioDataListenerProxy(const std::string& name,
                         const vexo::nyx::AudioCodecInst& format,
                         IAudioDataListener* listener);
  ~AudioDataListenerProxy() override = default;

 private:
  const std::string name_;
  const vexo::nyx::AudioCodecInst format_;
  IAudioDataListener* const listener_;
  OutStreamProxy sink_;
  // The media stack's threads and the mixer's feed a tap one after another.
  std::mutex convert_mutex_;
  AudioBlockConverter converter_;
};

class AudioDataListenerProxyManager : public rtcbase::RefCountInterface {
 public:
  static rtcbase::scoped_refptr<AudioDataListenerProxyManager> Create();

  // The tap of |name|, made with |format| and |listener| when absent.
  rtcbase::scoped_refptr<AudioDataListenerProxy> createProxy(
      const std::string& name,
      const vexo::nyx::AudioCodecInst& format,
      IAudioDataListener* listener);
  // Null when absent.
  rtcbase::scoped_refptr<AudioDataListenerProxy> getProxy(
      const std::string& name);
  bool hasProxy(const std::string& name);
  void removeProxy(const std::string& name);
  bool hasProxies();
  // The tap first in name order, or null.
  rtcbase::scoped_refptr<AudioDataListenerProxy> firstProxy();
  // Every tap, in name order.
  std::vector<rtcbase::scoped_refptr<AudioDataListenerProxy>> allProxies();
  void clearProxies();

 protected:
  AudioDataListenerProxyManager() = default;
  ~AudioDataListenerProxyManager() override = default;

 private:
  LockedMap<std::string, rtcbase::scoped_refptr<AudioDataListenerProxy>>
      proxies_;
};

}  // namespace rtcimp
