#pragma once

// The named audio taps of a stream session: each tap hands the PCM of one
// audio source (the microphone, a remote stream, all remote playout or the
// mix) to an application listener in the listener's format. The table is
// locked: taps are added and removed on the SDK worker thread while the
// media stack's audio threads deliver into them.

#include <stdint.h>

#include <string>

#include "nyx/nyx_audio_codec.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/lockedmap.h"
#include "src/nyxbase/rtrefcount.h"

namespace rtcimp {

// Receives the 16-bit PCM blocks of a tap: |name| is the tap's, the time
// stamp in nanoseconds, |length| in bytes. Its result is not used.
class IAudioDataListener {
 public:
  virtual int onAudioData(const std::string& name,
                          int64_t timestampNs,
                          const char* data,
                          unsigned length) = 0;

 protected:
  virtual ~IAudioDataListener() {}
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
  void clearProxies();

 protected:
  AudioDataListenerProxyManager() = default;
  ~AudioDataListenerProxyManager() override = default;

 private:
  LockedMap<std::string, rtcbase::scoped_refptr<AudioDataListenerProxy>>
      proxies_;
};

}  // namespace rtcimp
