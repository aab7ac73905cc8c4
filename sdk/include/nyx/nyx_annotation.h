#pragma once

// The annotation module of a room as render objects see it: drawing over a
// video, sized to the video's picture.

#include <string>

#include "nyx/nyx_common.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class IMAnnotation {
 public:
  // Ends the annotation drawing.
  virtual void stop() = 0;
  // The picture size of the video the annotation is drawn over.
  virtual void setAnnotationSize(int width, int height) = 0;
  // From the drawing layer: its whiteboard window was closed; a snapshot
  // was saved (|result| 0) or not, under the file name |path|.
  virtual int OnWhiteBoardClosed() { return 0; }
  virtual void OnSaveBmpResult(int result, std::string path) {
    (void)result;
    (void)path;
  }

  // Whether the drawing layer has the tool (of the engine: nyxengine
  // answers it).
  NYXENGINE_API static bool isSupported(AnnotationToolType tool);

  virtual ~IMAnnotation() {}
};

}  // namespace nyx
}  // namespace vexo
