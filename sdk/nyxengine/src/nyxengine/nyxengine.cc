// The engine's entry points: the process-wide engine and its trace facet.

#include "nyx/nyx_engine.h"
#include "src/nyxengine/nyxengineimp.h"

namespace vexo {
namespace nyx {

INYXEngine* INYXEngine::Instance() {
  return rtcimp::NYXEngineImp::instance();
}

INYXTrace* INYXTrace::Instance() {
  return rtcimp::NYXEngineImp::instance();
}

}  // namespace nyx
}  // namespace vexo
