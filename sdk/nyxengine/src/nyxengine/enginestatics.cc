// The static operations of the engine interface.

#include "nyx/nyx_engine.h"
#include "src/nyxbase/rtcoption.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxengine/logparams.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/sdkversion.h"
#include "src/room/roommanager.h"

namespace vexo {
namespace nyx {

std::string INYXEngine::getVersion() {
  return rtcimp::sdkVersion();
}

int INYXEngine::setLogParams(const std::string& params,
                             const std::string& fileName) {
  // The log's folder becomes the engine's temp folder too: the engine is
  // made first, so that its default does not replace the folder.
  rtcimp::NYXEngineImp* engine = rtcimp::NYXEngineImp::instance();
  std::string tempDir;
  const int result = rtcimp::applyLogParams(params, fileName, &tempDir);
  if (result == 0 && !tempDir.empty())
    engine->setTempDir(tempDir);
  if (result == 0 && rtcimp::RTCOption::Instance()->getLogStats())
    rtcimp::RoomManager::Instance()->enableStatsAll(true);
  return result;
}

int INYXEngine::uploadLogFile(const std::string& fileName) {
  RTLOG_F(LS_WARNING) << "fileName=" << fileName << ": function is not implemented";
  return 1004;
}

bool INYXEngine::setSupportedCapabilities(
    const std::vector<CameraCapability>& high,
    const std::vector<CameraCapability>& normal,
    const std::vector<CameraCapability>& low) {
  return vexo::nyx::setSupportedCapabilities(high, normal, low);
}

}  // namespace nyx
}  // namespace vexo
