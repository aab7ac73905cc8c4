#include "nyx/nyx_annotation.h"
#include "nyx/nyx_common.h"

namespace vexo {

const char NYX_userId_allUser[] = "userId2allUser";
const char NYX_userId_allUserWithoutMe[] = "userId2withoutMe";
const char NYX_userId_noneUser[] = "userId2None";

namespace nyx {

// The drawing layer's tool set: the fourteen tools from the mouse (1) to
// the failure mark (8192).
int NYX_supportedAnnotationTools = 0x3FFF;

}  // namespace nyx
}  // namespace vexo

namespace vexo {
namespace nyx {

bool IMAnnotation::isSupported(AnnotationToolType tool) {
  return (tool & NYX_supportedAnnotationTools) != 0;
}

}  // namespace nyx
}  // namespace vexo
