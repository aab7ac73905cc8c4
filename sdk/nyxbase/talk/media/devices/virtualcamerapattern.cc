/*
 * Paints the camera's picture by turning pattern and frame number into a barcode value and handing
 * it to a frame generator kept per thread.
 */
#include "talk/media/devices/virtualcamerapattern.h"

#include <string.h>

#include <memory>

#include "nyx_os/virtual_av.h"
#include "talk/media/devices/yuvframegenerator.h"

namespace cricket {

int32_t VirtualCameraBarcode(int pattern, uint32_t frame) {
  // Pattern 107 at frame 100002 gives 7 * 100000 + 2 = 700002.
  return (pattern % 100) * 100000 + static_cast<int32_t>(frame % 100000);
}

void DrawVirtualCameraFrame(int pattern,
                            uint32_t frame,
                            int width,
                            int height,
                            uint8_t* i420) {
  // One camera thread paints; the generator keeps the pattern's motion
  // from frame to frame.
  thread_local std::unique_ptr<YuvFrameGenerator> generator;
  // A change of size builds a new generator, which starts the motion afresh.
  if (!generator || generator->GetWidth() != width ||
      generator->GetHeight() != height)
    generator.reset(new YuvFrameGenerator(width, height, true));
  generator->GenerateNextFrame(i420, VirtualCameraBarcode(pattern, frame));
}

void InstallVirtualCameraPattern() {
  nyx_os::SetVirtualFramePainter(&DrawVirtualCameraFrame);
}

}  // namespace cricket
