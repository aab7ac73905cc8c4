#pragma once

// The recorder's decoder: encoded frames wait in a queue with its own
// lock and are decoded on "VideoDecoderThread", which also calls the
// listener. The codec lock keeps a codec change between two Decode calls.

#include <stdint.h>

#include <atomic>
#include <deque>
#include <memory>

#include "src/nyxbase/screenrecorder/nyxvideodecoder.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace rtcimp {

class NYXVideoDecoderImp : public vexo::nyx::INYXVideoDecoder,
                                       public webrtc::DecodedImageCallback,
                                       public rtc::Runnable {
 public:
  // A key frame finding more than this many waiting drops them.
  static const size_t kQueueLimit = 30;

  NYXVideoDecoderImp();
  ~NYXVideoDecoderImp() override;

  int32_t setListener(IListener* listener) override;
  int32_t setVideoCodec(vexo::nyx::VideoCodec codec) override;
  int32_t inputFrame(const uint8_t* data,
                     int32_t length,
                     bool keyFrame,
                     uint32_t timeStamp,
                     int32_t width,
                     int32_t height) override;
  int32_t reserved(int32_t) override { return 0; }
  int32_t start() override;
  int32_t stop() override;

  // webrtc::DecodedImageCallback
  int32_t OnDecodedFrame(webrtc::VideoFrame& picture) override;

  // rtc::Runnable
  void Run(rtc::Thread* thread) override;

  size_t queued_for_testing() const { return frames.size(); }

 protected:
  // The decoder of the codec value; null for codecs without one.
  virtual webrtc::VideoDecoder* CreateVideoDecoder(int32_t codec);

 private:
  struct Image {
    webrtc::EncodedImage image;
    std::unique_ptr<uint8_t[]> bytes;
  };
  class DecodedFrames {
   public:
    void input(const uint8_t* data, size_t length, bool keyFrame,
               uint32_t timeStamp, int32_t width, int32_t height);
    std::unique_ptr<Image> pop();
    void clear();
    size_t size() const;

   private:
    mutable rtc::CriticalSection lock_;
    std::deque<std::unique_ptr<Image>> frames_;
  };

  // Under codecLock.
  void resetVideoCodec();
  void releaseDecoder();

  std::atomic<bool> running{false};
  std::atomic<IListener*> listener{nullptr};
  // Guards decoder and codec.
  rtc::CriticalSection codecLock;
  std::unique_ptr<webrtc::VideoDecoder> decoder;
  std::unique_ptr<rtc::Thread> thread;
  int32_t codec = vexo::nyx::codec_h264;
  DecodedFrames frames;
};

}  // namespace rtcimp
