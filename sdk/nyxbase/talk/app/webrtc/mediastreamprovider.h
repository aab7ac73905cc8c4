#pragma once

// What the stream handlers need of the session: switching a negotiated
// SSRC's sending and playout on the media channels.

#include <stdint.h>

namespace cricket {
class AudioRendererInterface;
typedef AudioRendererInterface AudioRenderer;
struct AudioOptions;
class VideoCapturer;
class VideoRenderer;
struct VideoOptions;
}  // namespace cricket

namespace webrtc {

class AudioProviderInterface {
 public:
  // |renderer| may be null.
  virtual void SetAudioPlayout(uint32_t ssrc,
                               bool enable,
                               cricket::AudioRenderer* renderer) = 0;
  virtual void SetAudioSend(uint32_t ssrc,
                            bool enable,
                            const cricket::AudioOptions& options,
                            cricket::AudioRenderer* renderer) = 0;
  // 0 to 10; the playout of a disabled track stays muted.
  virtual void SetAudioPlayoutVolume(uint32_t ssrc, double volume) = 0;

 protected:
  virtual ~AudioProviderInterface() {}
};

class VideoProviderInterface {
 public:
  virtual bool SetCaptureDevice(uint32_t ssrc,
                                cricket::VideoCapturer* camera) = 0;
  virtual void SetVideoPlayout(uint32_t ssrc,
                               bool enable,
                               cricket::VideoRenderer* renderer) = 0;
  // |options| may be null.
  virtual void SetVideoSend(uint32_t ssrc,
                            bool enable,
                            const cricket::VideoOptions* options) = 0;

 protected:
  virtual ~VideoProviderInterface() {}
};

}  // namespace webrtc
