#pragma once

// The annotation module of a room as render objects see it: drawing over a
// video, sized to the video's picture.

#include <stdint.h>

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

  // What the drawing toolbar chooses: the tool, the pen, the colours, and
  // the history and snapshot commands. The toolbar ignores the results.
  virtual int setCurrentType(AnnotationToolType type) {
    (void)type;
    return 0;
  }
  virtual int setLineWidth(int width) {
    (void)width;
    return 0;
  }
  virtual int setLineArrow(LineArrowType arrow) {
    (void)arrow;
    return 0;
  }
  virtual int setLineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    (void)r, (void)g, (void)b, (void)a;
    return 0;
  }
  virtual int setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    (void)r, (void)g, (void)b, (void)a;
    return 0;
  }
  virtual int undo() { return 0; }
  virtual int redo() { return 0; }
  virtual int clear(ClearType type) {
    (void)type;
    return 0;
  }
  virtual int save() { return 0; }

  // Whether the drawing layer has the tool (of the engine: nyxengine
  // answers it).
  NYXENGINE_API static bool isSupported(AnnotationToolType tool);

  virtual ~IMAnnotation() {}
};

}  // namespace nyx
}  // namespace vexo
