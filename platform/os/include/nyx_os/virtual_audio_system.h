#pragma once

// A sound system whose endpoints, signals and time a test sets. Time only
// moves when the test calls Advance: render streams then play what was
// queued into a memory sink, capture streams receive frames from their
// source, and a wait that saw no progress for its whole time-out (in this
// time) times out. Stalls, errors, drift, latencies, volume controls, a
// loopback source and endpoint events are set on demand.

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "nyx_os/audio_system.h"
#include "nyx_os_export.h"

namespace nyx_os {

class VirtualAudioStream;

class NYX_OS_API VirtualAudioSystem : public AudioSystem {
 public:
  // Sample value of frame |frame| (counted from the stream's start) in
  // channel |channel|.
  typedef std::function<int16_t(int64_t frame, int channel)> Source;

  struct Endpoint {
    AudioDirection direction = AudioDirection::kRender;
    std::string id;
    std::string name;
    std::vector<AudioFormat> formats;
    int latency_ms = 0;
    int period_ms = 10;
    int default_buffer_ms = 20;
    // Extra frames per million the device runs fast (negative: slow).
    int drift_ppm = 0;
    bool stalled = false;
    // An endpoint without a clock of its own, as ALSA's null PCM: its
    // render streams take what is written at once and hold nothing, its
    // capture streams always have a full buffer of the source ready.
    // Always ready, whatever the time.
    bool unpaced = false;
    bool failing = false;
    // Start() of its streams blocks while set (a driver that hangs).
    bool start_held = false;
    // The endpoint's mixer control: with it, what the endpoint plays and
    // what it captures is scaled by |volume| (a linear amplitude factor)
    // and silent while |mute|, as it is played or captured; a loopback
    // hears the mix before the volume.
    bool has_volume = true;
    float volume = 1.0f;
    bool mute = false;
    Source source;
    // Loopback of a render endpoint: its mix format and what it plays.
    AudioFormat loopback_format;
    Source loopback_source;
    std::vector<int16_t> rendered;
  };

  VirtualAudioSystem();
  ~VirtualAudioSystem() override;

  // Endpoints; the first one of a direction is the default of both roles
  // until SetDefault says otherwise.
  void AddEndpoint(const Endpoint& endpoint);
  void RemoveEndpoint(const std::string& id);
  void SetDefault(AudioDirection direction,
                  AudioRole role,
                  const std::string& id);
  // Changes a property of an endpoint under the system's lock.
  void Modify(const std::string& id,
              const std::function<void(Endpoint*)>& change);
  // What was played to render endpoint |id|, interleaved.
  std::vector<int16_t> Rendered(const std::string& id);

  // An unusable system makes the device layer choose wave audio.
  void SetUsable(bool usable);

  // Moves time by |ms| and wakes the waiters.
  void Advance(int ms);
  int64_t NowMs();
  // Streams currently open (started or not).
  int OpenStreams();
  // Frames waiting in the open streams of endpoint |id| (loopback streams
  // not counted): what a capture thread has not read yet.
  int QueuedFrames(const std::string& id);
  // The same for the loopback streams of render endpoint |id|.
  int QueuedLoopbackFrames(const std::string& id);

  static Source Sine(double frequency_hz, int16_t amplitude, int sample_rate);
  static Source Constant(int16_t value);

  // AudioSystem
  std::vector<AudioEndpointInfo> Endpoints(AudioDirection direction) override;
  bool DefaultEndpoint(AudioDirection direction,
                       AudioRole role,
                       AudioEndpointInfo* info) override;
  bool IsFormatSupported(const std::string& id,
                         AudioDirection direction,
                         const AudioFormat& format) override;
  std::unique_ptr<AudioStream> OpenStream(const std::string& id,
                                          AudioDirection direction,
                                          const AudioFormat& format,
                                          int buffer_ms) override;
  bool LoopbackFormat(const std::string& id, AudioFormat* format) override;
  std::unique_ptr<AudioStream> OpenLoopback(const std::string& id) override;
  bool GetVolume(const std::string& id,
                 AudioDirection direction,
                 float* scalar) override;
  bool SetVolume(const std::string& id,
                 AudioDirection direction,
                 float scalar) override;
  bool GetMute(const std::string& id,
               AudioDirection direction,
               bool* mute) override;
  bool SetMute(const std::string& id,
               AudioDirection direction,
               bool mute) override;
  void SetEndpointListener(EndpointListener listener) override;
  bool IsUsable() override;

 private:
  friend class VirtualAudioStream;

  Endpoint* Find(const std::string& id, AudioDirection direction);
  void Forget(VirtualAudioStream* stream);

  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t now_ms_ = 0;
  std::vector<Endpoint> endpoints_;
  std::map<std::pair<int, int>, std::string> defaults_;
  std::set<VirtualAudioStream*> streams_;
  EndpointListener listener_;
  bool usable_ = true;
};

}  // namespace nyx_os
