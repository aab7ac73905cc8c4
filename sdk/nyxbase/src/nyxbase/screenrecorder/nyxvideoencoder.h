#pragma once

// The screen recorder's video encoder: queues captured pictures, encodes
// them on "EncoderThread" and hands every access unit (Annex-B) to its
// listener there.

#include <stdint.h>

#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

namespace cricket {
class VideoFrame;
}  // namespace cricket

namespace vexo {
namespace nyx {

class NYXBASE_API INYXVideoEncoder {
 public:
  class IListener {
   public:
    // |time| is the encoded image's NTP time in ms; |data| is valid only
    // during the call.
    virtual void onEncodedFrame(VideoCodec codec,
                                int64_t time,
                                int32_t width,
                                int32_t height,
                                bool keyFrame,
                                const uint8_t* data,
                                int32_t length) = 0;

   protected:
    ~IListener() = default;
  };

  static INYXVideoEncoder* create();
  static void destroy(INYXVideoEncoder* encoder);

  virtual int32_t setListener(IListener* listener) = 0;
  // Bits per second.
  virtual int32_t setBitrate(int32_t bitrate) = 0;
  virtual int32_t setFrameRate(uint8_t frameRate) = 0;
  virtual int32_t setVideoCodec(VideoCodec codec) = 0;
  // Queues a copy sharing |frame|'s picture buffer.
  virtual int32_t inputFrame(const cricket::VideoFrame* frame) = 0;
  // Raw pictures are not taken: 1004.
  virtual int32_t inputFrameData(int32_t a,
                                 int32_t b,
                                 int32_t c,
                                 int32_t d,
                                 int32_t e,
                                 int32_t f) = 0;
  virtual int32_t pause(bool paused) = 0;
  virtual int32_t start() = 0;
  virtual int32_t stop() = 0;

 protected:
  virtual ~INYXVideoEncoder() = default;
};

}  // namespace nyx
}  // namespace vexo
