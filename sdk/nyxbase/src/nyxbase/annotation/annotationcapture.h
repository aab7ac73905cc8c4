#pragma once

// The drawing layer over a shared screen, as far as the engine and the
// stream sessions need it today: the set of tools it supports, and the one
// screen capturer that the session hands it while the screen is shared.

#include <stdint.h>

#include "nyx_export.h"

namespace cricket {
class VideoCapturer;
}  // namespace cricket

namespace rtcimp {

class NYXBASE_API AnnotationCapture {
 public:
  AnnotationCapture();
  virtual ~AnnotationCapture();

  // The AnnotationToolType bits the drawing layer supports: all fourteen.
  static int32_t supportAnnotationToolTypes();
  // Whether |toolType| (an AnnotationToolType, possibly several bits) has a
  // bit in common with the supported set.
  static bool isSupported(int32_t toolType);

  // Lets go of the capturer held before and holds |capturer| (null: none)
  // with a reference of its own, so the capture factory's sweep cannot
  // stop a capturer the drawing still uses. Returns 0.
  int SetScreenCapture(cricket::VideoCapturer* capturer);
  cricket::VideoCapturer* screenCapture() const;

 private:
  AnnotationCapture(const AnnotationCapture&) = delete;
  AnnotationCapture& operator=(const AnnotationCapture&) = delete;

  // Holds one reference.
  cricket::VideoCapturer* m_screenCapture = nullptr;
};

}  // namespace rtcimp
