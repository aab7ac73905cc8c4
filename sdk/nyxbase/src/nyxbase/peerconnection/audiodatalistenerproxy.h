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

// One consumer of one producer's audio: converts each 10 ms frame to the
// consumer's rate and channel count, in buffers of its own, and hands the
// block to its listener with the frame's NTP time in nanoseconds (the
// mixer's running time for a mixer's taps).
class AudioDataListenerProxy : public rtcbase::RefCountInterface {
 public:
  static rtcbase::scoped_refptr<AudioDataListenerProxy> Create(
      const std::string& name,
      const vexo::nyx::AudioCodecInst& format,
      IAudioDataListener* listener);

  const std::string& name() const { return name_; }
  const vexo::nyx::AudioCodecInst& format() const { return format_; }
  IAudioDataListener* listener() const { return listener_; }
  // What the tap registers with the media stack; it dies with the tap, so
  // it is unregistered before the tap is removed.
  OutStreamProxy* sink() { return &sink_; }

  // Converts |frame| to the tap's format and hands the block to the
  // listener; false (the listener not called) when the frame was refused.
  // The frame stays as it came. One producer at a time.
  bool WriteInternal(const webrtc::AudioFrame& frame);

  // The medium and the track whose audio the owner tapped.
  MediaId mediaId;
  std::string trackId;

 protected:
  AudioDataListenerProxy(const std::string& name,
                         const vexo::nyx::AudioCodecInst& format,
                         IAudioDataListener* listener);
  ~AudioDataListenerProxy() override;

 private:
  const std::string name_;
  const vexo::nyx::AudioCodecInst format_;
  IAudioDataListener* listener_;
  OutStreamProxy sink_;
  // A tap registered with the media stack and fed by the mixer as well
  // (the session's relays allow it) has two producers: they take turns.
  std::mutex convert_mutex_;
  AudioBlockConverter converter_;
};

// The taps of one producer by name. The audio mixer is one: it hands every
// mixed frame to all of its taps.
class AudioDataListenerProxyManager : public rtcbase::RefCountInterface {
 public:
  static rtcbase::scoped_refptr<AudioDataListenerProxyManager> Create();

  // The tap of |name|, made with |format| and |listener| when absent; an
  // existing tap is returned with its own format and listener.
  rtcbase::scoped_refptr<AudioDataListenerProxy> addProxy(
      const std::string& name,
      const vexo::nyx::AudioCodecInst& format,
      IAudioDataListener* listener);
  // Null when absent.
  rtcbase::scoped_refptr<AudioDataListenerProxy> getProxy(
      const std::string& name);
  bool hasProxy(const std::string& name);
  // Nothing for an unknown name.
  void removeProxy(const std::string& name);
  // A hint that takes no lock: it may be stale when it returns.
  bool hasProxies();
  // The tap first in name order, or null.
  rtcbase::scoped_refptr<AudioDataListenerProxy> firstProxy();
  void clearProxies();

 protected:
  AudioDataListenerProxyManager() = default;
  ~AudioDataListenerProxyManager() override = default;

  // Hands |frame| to every tap in name order, under the table's lock: a tap
  // removed meanwhile on another thread is released after this delivery.
  void deliverToProxies(const webrtc::AudioFrame& frame);

 private:
  LockedMap<std::string, rtcbase::scoped_refptr<AudioDataListenerProxy>>
      proxies_;
};

}  // namespace rtcimp
