#pragma once

// Video that the application produces itself (a player, a network stream,
// a hardware encoder) enters the SDK through one of these capturers, which
// the SDK then treats like a camera. Raw frames of any supported pixel
// format go through inputCapturedFrame; a capturer created for H.264 or
// H.265 also takes whole encoded access units through inputEncodedFrame.
//
//   FakeVideoCapturer* cap = FakeVideoCapturer::Create(&listener, false);
//   ... publish it, then per frame:
//   cap->inputCapturedFrame(0, FOURCC_I420, w, h, data, size, 0, false);
//   FakeVideoCapturer::Destroy(cap);

#include <stdint.h>

#include "nyx/nyx_fourcc.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class NYXBASE_API FakeVideoCapturer {
 public:
  // Called on the SDK's main thread; never after Destroy.
  class Listener {
   public:
    virtual bool onStart() = 0;
    virtual void onStop() = 0;

   protected:
    // The SDK never deletes a listener.
    ~Listener() {}
  };

  // A capturer holding one reference for the caller; created on the SDK
  // worker thread (a caller elsewhere waits). Encoded FourCCs give a
  // capturer that takes encoded frames as well.
  static FakeVideoCapturer* Create(Listener* listener,
                                   FourCC fourCC,
                                   bool isScreen);
  static FakeVideoCapturer* Create(Listener* listener, bool isScreen);
  // Gives the caller's reference back; no listener call follows. Null is
  // ignored.
  static void Destroy(FakeVideoCapturer* capturer);

  FakeVideoCapturer() {}
  FakeVideoCapturer(const FakeVideoCapturer&) {}
  FakeVideoCapturer& operator=(const FakeVideoCapturer&) { return *this; }

  virtual bool isRunning() = 0;
  // |timestamp| in nanoseconds, 0 for now; |rotation| 0, 90, 180, 270 (or
  // 360). 0 when taken, 1008 for bad arguments, 1015 while not running,
  // 1018 when the frame could not be converted.
  virtual int inputCapturedFrame(uint64_t timestamp,
                                 FourCC fourCC,
                                 int32_t width,
                                 int32_t height,
                                 const uint8_t* data,
                                 uint32_t size,
                                 int32_t rotation,
                                 bool keepFrame) = 0;
  // One Annex-B access unit. 1004 on a raw capturer, 1008 for malformed
  // data, 1015 while not running.
  virtual int inputEncodedFrame(uint64_t timestamp,
                                int32_t width,
                                int32_t height,
                                const uint8_t* data,
                                uint32_t size) = 0;
  virtual FourCC getFourFormat() = 0;
  // 1009 when |fourCC| is not of the same kind (raw or encoded).
  virtual int setFourFormat(FourCC fourCC) = 0;

 protected:
  virtual ~FakeVideoCapturer() {}
};

}  // namespace nyx
}  // namespace vexo
