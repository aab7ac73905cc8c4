#pragma once

// The recorder's encoder. Frames come from the capture's delivery thread,
// control from the application's; encoding, the set-up a size change
// triggers and the listener calls run on "EncoderThread". The codec lock
// keeps a codec change between two Encode calls.

#include <stdint.h>

#include <atomic>
#include <deque>
#include <memory>

#include "src/nyxbase/screenrecorder/codecthread.h"
#include "src/nyxbase/screenrecorder/nyxvideoencoder.h"
#include "talk/media/base/videoframe.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/event.h"
#include "webrtc/base/thread.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace rtcimp {

class NYXVideoEncoderImp : public vexo::nyx::INYXVideoEncoder,
                                       public webrtc::EncodedImageCallback,
                                       public rtc::Runnable {
 public:
  // Frames waiting beyond this many push the oldest out.
  static const size_t kQueueLimit = 5;

  NYXVideoEncoderImp();
  ~NYXVideoEncoderImp() override;

  int32_t setListener(IListener* listener) override;
  int32_t setBitrate(int32_t bitrate) override;
  int32_t setFrameRate(uint8_t frameRate) override;
  int32_t setVideoCodec(vexo::nyx::VideoCodec codec) override;
  int32_t inputFrame(const cricket::VideoFrame* frame) override;
  int32_t inputFrameData(int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t) override;
  int32_t pause(bool paused) override;
  int32_t start() override;
  int32_t stop() override;

  // webrtc::EncodedImageCallback
  int32_t OnEncodedImage(const webrtc::EncodedImage& image,
                         const webrtc::CodecFrameInfo* info,
                         const webrtc::RTPFragmentationHeader* fragmentation)
      override;

  // rtc::Runnable
  void Run(rtc::Thread* thread) override;

  // For tests: what waits, and the settings of the last set-up.
  size_t queued_for_testing() const { return frames.size(); }
  webrtc::VideoCodecSettings settings_for_testing() const;
  // The RTP time of a frame time in ns: 90 kHz units.
  static uint32_t RtpTimeStamp(int64_t time_stamp_ns);

 protected:
  // The encoder of the codec value; null for codecs without one.
  virtual webrtc::VideoEncoder* CreateVideoEncoder(int32_t codec);

 private:
  // The input queue with its own lock: owned copies sharing picture
  // buffers with the frames they were made from.
  class EncodedFrames {
   public:
    ~EncodedFrames() { clear(nullptr); }
    void push(const cricket::VideoFrame* frame);
    std::unique_ptr<cricket::VideoFrame> pop();
    void clear(const void* owner);
    size_t size() const;
    // Waits up to |ms| for a push since the last wait.
    void wait(int ms) { pushed_.Wait(ms); }

   private:
    mutable rtc::CriticalSection lock_;
    std::deque<std::unique_ptr<cricket::VideoFrame>> frames_;
    rtc::Event pushed_{false, false};
  };

  // Under codecLock.
  int32_t resetVideoCodec();
  void releaseEncoder();
  void encode(const cricket::VideoFrame& frame);
  bool keyFrameDue();

  std::atomic<bool> paused{false};
  std::atomic<bool> running{false};
  std::atomic<IListener*> listener{nullptr};
  // Guards encoder, settings, keyFrameTimer, codec and bitrate.
  mutable rtc::CriticalSection codecLock;
  std::unique_ptr<webrtc::VideoEncoder> encoder;
  std::unique_ptr<rtc::Thread> thread;
  struct KeyFrameTimer {
    uint32_t interval = 5000;
    uint32_t last = 0;
    bool force = true;
  } keyFrameTimer;
  webrtc::VideoCodecSettings settings;
  int32_t codec = vexo::nyx::codec_h264;
  uint32_t bitrate = 3200;
  std::atomic<uint8_t> frameRate{15};
  EncodedFrames frames;
};

}  // namespace rtcimp
