#pragma once

// The counterpart of the recorder's encoder: queues encoded frames,
// decodes them on "VideoDecoderThread" and hands every picture to its
// listener there.

#include <stdint.h>

#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class IVideoFrame;

class NYXBASE_API INYXVideoDecoder {
 public:
  class IListener {
   public:
    // |frame| is valid only during the call.
    virtual void onDecodedFrame(IVideoFrame* frame) = 0;

   protected:
    ~IListener() = default;
  };

  static INYXVideoDecoder* create();
  static void destroy(INYXVideoDecoder* decoder);

  virtual int32_t setListener(IListener* listener) = 0;
  virtual int32_t setVideoCodec(VideoCodec codec) = 0;
  // Copies |data|.
  virtual int32_t inputFrame(const uint8_t* data,
                             int32_t length,
                             bool keyFrame,
                             uint32_t timeStamp,
                             int32_t width,
                             int32_t height) = 0;
  // Takes nothing in; kept for the interface's layout.
  virtual int32_t reserved(int32_t value) = 0;
  virtual int32_t start() = 0;
  virtual int32_t stop() = 0;

 protected:
  virtual ~INYXVideoDecoder() = default;
};

}  // namespace nyx
}  // namespace vexo
