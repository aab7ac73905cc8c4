#include "nyx/nyx_annotation.h"
#include "nyx/nyx_common.h"
#include "src/nyxbase/annotation/annotationcapture.h"

namespace vexo {

const char NYX_userId_allUser[] = "userId2allUser";
const char NYX_userId_allUserWithoutMe[] = "userId2withoutMe";
const char NYX_userId_noneUser[] = "userId2None";

namespace nyx {

// The drawing layer's tool set (the fourteen tools from the mouse, 1, to
// the failure mark, 8192), as nyxbase's drawing layer answers it when the
// engine loads.
int NYX_supportedAnnotationTools =
    rtcimp::AnnotationCapture::supportAnnotationToolTypes();

}  // namespace nyx
}  // namespace vexo

namespace vexo {
namespace nyx {

bool IMAnnotation::isSupported(AnnotationToolType tool) {
  return rtcimp::AnnotationCapture::isSupported(tool);
}

}  // namespace nyx
}  // namespace vexo
