#pragma once

// Sound endpoints and shared-mode 16-bit PCM streams: what the audio device
// layer needs of a sound system. Endpoints are listed and chosen by id;
// a stream is opened on one in a format the endpoint accepts exactly, and
// its thread waits for it to be ready (data to read, room to write), so one
// code path serves a real sound card and the virtual one tests drive.

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nyx_os_export.h"

namespace nyx_os {

enum class AudioDirection { kRender = 0, kCapture = 1 };
// Which default endpoint is meant: the console's or the communications one.
enum class AudioRole { kConsole = 0, kCommunications = 1 };

struct AudioEndpointInfo {
  std::string id;
  std::string name;
};

// Interleaved signed 16-bit PCM.
struct AudioFormat {
  int sample_rate = 0;
  int channels = 0;
  bool operator==(const AudioFormat& o) const {
    return sample_rate == o.sample_rate && channels == o.channels;
  }
};

// Results of AudioStream::WaitReady.
enum class AudioWait { kReady = 0, kTimeout = 1, kInterrupted = 2, kError = 3 };

class NYX_OS_API AudioStream {
 public:
  virtual ~AudioStream();

  virtual AudioFormat format() const = 0;
  // Frames the stream holds at most.
  virtual int BufferFrames() const = 0;
  // The device's own latency and period, in ms.
  virtual int LatencyMs() const = 0;
  virtual int PeriodMs() const = 0;

  virtual bool Start() = 0;
  virtual bool Stop() = 0;

  // Waits up to |timeout_ms| until a render stream has room for a period
  // or a capture stream has a period of data.
  virtual AudioWait WaitReady(int timeout_ms) = 0;
  // Wakes a WaitReady in progress (or the next one) with kInterrupted.
  virtual void Interrupt() = 0;

  // Render: frames queued and not yet played. Capture: frames waiting to be
  // read. -1 when the device is gone.
  virtual int Padding() = 0;
  // Render: queues |frames| frames; returns the count taken or -1.
  virtual int Write(const int16_t* data, int frames) = 0;
  // Capture: reads up to |max_frames|; returns the count or -1.
  virtual int Read(int16_t* data, int max_frames) = 0;
  // Frames the device has played (render) or captured (capture) since
  // Start.
  virtual int64_t Position() = 0;
};

// Endpoint arrival and removal.
struct AudioEndpointEvent {
  enum Kind { kAdded, kRemoved } kind;
  AudioDirection direction;
  std::string id;
};

class NYX_OS_API AudioSystem {
 public:
  virtual ~AudioSystem();

  virtual std::vector<AudioEndpointInfo> Endpoints(
      AudioDirection direction) = 0;
  virtual bool DefaultEndpoint(AudioDirection direction,
                               AudioRole role,
                               AudioEndpointInfo* info) = 0;
  virtual bool IsFormatSupported(const std::string& id,
                                 AudioDirection direction,
                                 const AudioFormat& format) = 0;
  // A stream in |format| with room for |buffer_ms| (0: the system's
  // default); null when the endpoint is gone or refuses.
  virtual std::unique_ptr<AudioStream> OpenStream(const std::string& id,
                                                  AudioDirection direction,
                                                  const AudioFormat& format,
                                                  int buffer_ms) = 0;
  // The format what is played to render endpoint |id| is mixed in; false
  // when the endpoint cannot be captured back.
  virtual bool LoopbackFormat(const std::string& id, AudioFormat* format) = 0;
  // A capture stream of what is played to render endpoint |id|, or null
  // ("not available").
  virtual std::unique_ptr<AudioStream> OpenLoopback(const std::string& id) = 0;

  // Endpoint volume as a scalar 0..1 and mute; false when the endpoint has
  // no such control.
  virtual bool GetVolume(const std::string& id,
                         AudioDirection direction,
                         float* scalar) = 0;
  virtual bool SetVolume(const std::string& id,
                         AudioDirection direction,
                         float scalar) = 0;
  virtual bool GetMute(const std::string& id,
                       AudioDirection direction,
                       bool* mute) = 0;
  virtual bool SetMute(const std::string& id,
                       AudioDirection direction,
                       bool mute) = 0;

  // Whether the system answers at all; when it does not, the device layer
  // falls back to wave audio.
  virtual bool IsUsable() { return true; }

  // Called on a system thread when endpoints come and go.
  typedef std::function<void(const AudioEndpointEvent&)> EndpointListener;
  virtual void SetEndpointListener(EndpointListener listener) = 0;
};

// The sound system in use: the one a test installed, else ALSA.
NYX_OS_API AudioSystem* CurrentAudioSystem();
// Makes |system| the one in use (null restores ALSA) and returns the
// previous one. The caller keeps ownership; meant for tests.
NYX_OS_API AudioSystem* SetAudioSystem(AudioSystem* system);

// Whether a key was pressed since the last query; the key itself is never
// kept. X11 when a display is open, else always false.
class NYX_OS_API KeyPressProvider {
 public:
  virtual ~KeyPressProvider();
  virtual bool KeyPressedSinceLastQuery() = 0;
};
// The provider over X display |display_name| (null: $DISPLAY): true while a
// typing key (space, paging and arrow keys, digits, letters, the numeric
// pad, function keys) is down at the query. Without a display, always
// false.
NYX_OS_API std::unique_ptr<KeyPressProvider> CreateX11KeyPressProvider(
    const char* display_name);
NYX_OS_API KeyPressProvider* CurrentKeyPressProvider();
NYX_OS_API KeyPressProvider* SetKeyPressProvider(KeyPressProvider* provider);

}  // namespace nyx_os
