#include "src/nyxbase/annotation/annotationcapture.h"

#include "talk/media/base/videocapturer.h"

namespace rtcimp {

namespace {
// annotation_tool_mouse (1) to annotation_tool_failure (8192).
const int32_t kSupportedToolTypes = 0x3FFF;
}  // namespace

AnnotationCapture::AnnotationCapture() = default;

AnnotationCapture::~AnnotationCapture() {
  SetScreenCapture(nullptr);
}

int32_t AnnotationCapture::supportAnnotationToolTypes() {
  return kSupportedToolTypes;
}

bool AnnotationCapture::isSupported(int32_t toolType) {
  return (toolType & kSupportedToolTypes) != 0;
}

int AnnotationCapture::SetScreenCapture(cricket::VideoCapturer* capturer) {
  // Taken before the old one is let go, so that handing in the capturer
  // already held cannot free it on the way.
  if (capturer)
    capturer->AddRef();
  if (m_screenCapture)
    m_screenCapture->Release();
  m_screenCapture = capturer;
  return 0;
}

cricket::VideoCapturer* AnnotationCapture::screenCapture() const {
  return m_screenCapture;
}

}  // namespace rtcimp
