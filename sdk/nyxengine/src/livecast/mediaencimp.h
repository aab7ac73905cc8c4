#pragma once

// The livecast's encoder: the mixed picture to H.264 through the SDK's
// video encoder (an application's hardware encoder first when asked and
// registered, else the built-in one), the mixed sound (44.1 kHz mono 16-bit
// PCM, 10 ms a call) to AAC with ADTS headers. The video bit rate follows
// the send queue's congestion feedback in 10 % steps between 0.6 and 1.5
// times a standard rate for the picture size.

#include <stdint.h>

#include <memory>
#include <mutex>
#include <vector>

#include "nyx/nyx_audio_codec.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_frame.h"
#include "src/livecast/rtmppusher.h"

namespace webrtc {
class VideoEncoder;
}  // namespace webrtc

namespace rtcimp {

class AudioEncoder;
class MediaEncImp;

// The receiver of the encoder's output, on the thread that encodes.
class IMediaEncListener {
 public:
  // Without start codes; a missing one is null with length 0.
  virtual void onEncodedSpsPps(const uint8_t* sps,
                               int spsLength,
                               const uint8_t* pps,
                               int ppsLength) = 0;
  // The picture of one frame: its NAL units, each after a 4-byte start
  // code; null with length 0 when the frame had none.
  virtual void onEncodedVideo(const uint8_t* data, int length, bool keyFrame) = 0;
  // One AAC frame with its ADTS header.
  virtual void onEncodedAudio(const uint8_t* data, int length) = 0;
  virtual ~IMediaEncListener() {}
};

class BitrateCalc {
 public:
  explicit BitrateCalc(MediaEncImp* encoder);

  void initVideoInfo(int width, int height, int frameRate);
  // 0, or 1008 outside [0.49, 2.01]; takes effect at the next initVideoInfo.
  int setBitrateLevel(float level);
  void onBiterateChanged(float change);

  int framerate() const { return std_framerate; }
  uint32_t bitrate() const { return m_bitrate; }
  uint32_t stdBitrate() const { return std_bitrate; }
  uint32_t minBitrate() const { return m_min; }
  uint32_t maxBitrate() const { return m_max; }

 private:
  MediaEncImp* m_encoder;
  int std_framerate = 0;
  uint32_t m_bitrate = 0;
  uint32_t std_bitrate = 0;
  uint32_t m_min = 0;
  uint32_t m_max = 0;
  float m_level = 1.0f;
};

class MediaEncImp : public IBitrateListener {
 public:
  // One NAL unit of an encoded image: where it starts (its header byte,
  // the start code lies before it) and its length without the start code.
  struct Fragment {
    size_t offset;
    size_t length;
  };

  explicit MediaEncImp(IMediaEncListener* listener);
  ~MediaEncImp() override;

  // 0; 1001 when either encoder cannot start.
  int Init(const vexo::nyx::CameraCapability& format, bool hwPriority);
  int setVideoSize(int width, int height);
  // Util_EncodeYuv's result; 1015 without a video encoder.
  int EncodeYuv(vexo::nyx::IVideoFrame* frame);
  // 0; -1 for a length other than one 10 ms block; 1015 without an audio
  // encoder.
  int EncodePcm(const char* pcm, int length);
  void Release();

  void onBiterateChanged(float change, float unused, int unused2) override;

  // Bytes of one PCM block (samples per 10 ms x 2 x channels); 0 before Init.
  int inputLength() const;
  int width() const { return m_width; }
  int height() const { return m_height; }
  const BitrateCalc& bitrateCalc() const { return m_calc; }
  BitrateCalc& bitrateCalc() { return m_calc; }
  bool keyFrameRequested() const { return m_keyFrame; }

  // The encoded-image path: |buffer| holds the fragments, each preceded by
  // its start code.
  void onEncodedImage(const uint8_t* buffer,
                      const Fragment* fragments,
                      int count,
                      bool keyFrame);

 private:
  friend class BitrateCalc;
  class Callback;

  int resetVideoCodec(bool hwPriority);
  int applyBitrate();
  void releaseLocked();

  std::recursive_mutex m_lock;
  IMediaEncListener* m_listener;
  webrtc::VideoEncoder* _video = nullptr;
  std::unique_ptr<Callback> m_callback;
  int m_width = 320;
  int m_height = 240;
  int m_maxFramerate = 0;
  bool hw_priority = true;
  bool m_keyFrame = false;
  uint64_t m_lastSpsTime = 0;
  BitrateCalc m_calc;
  AudioEncoder* _audio = nullptr;
  std::vector<uint8_t> m_aac_out;
  int m_insample = 0;
  int m_aac_encoded_max = 0;
  vexo::nyx::AudioCodecInst m_audioCodec;
  std::vector<uint8_t> m_picture;
  // The last AAC frame, handed on outside the lock.
  std::vector<uint8_t> m_audioFrame;
};

}  // namespace rtcimp
