#pragma once

// The annotation module of a room as render objects see it: drawing over a
// video, sized to the video's picture.

namespace vexo {
namespace nyx {

class IMAnnotation {
 public:
  // Ends the annotation drawing.
  virtual void stop() = 0;
  // The picture size of the video the annotation is drawn over.
  virtual void setAnnotationSize(int width, int height) = 0;

  virtual ~IMAnnotation() {}
};

}  // namespace nyx
}  // namespace vexo
