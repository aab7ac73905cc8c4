#include "src/localrecorder/exporteritem.h"
#include "src/localrecorder/exporterlocalitem.h"
#include "src/localrecorder/exporterserveimp.h"
#include "src/nyxbase/rtguid.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

ExporterItem* ExporterItem::createExporter(int type,
                                           std::string& eId,
                                           const std::string& destUrl) {
  ExporterItem* item = nullptr;
  switch (type) {
    case vexo::nyx::et_local_recorder:
      item = new ExporterItemLocalRecorder();
      break;
    case vexo::nyx::et_local_realtime_recorder:
      item = new ExporterItemLocalRealTimeRecorder();
      break;
    case vexo::nyx::et_local_livecast:
      item = new ExporterItemLocalRealTimeLivecast();
      break;
    case vexo::nyx::et_server_recorder:
      item = new ExporterItemServeRecorder();
      break;
    case vexo::nyx::et_server_realtime_recorder:
      item = new ExporterItemServeRealTimeRecorder();
      break;
    case vexo::nyx::et_server_livecast:
      item = new ExporterItemServeRealTimeLivecast();
      break;
    default:
      break;
  }
  if (!item) {
    RTLOG_F(LS_WARNING) << "invalid params. type=" << type << ", eId=" << eId
                        << ", destUrl=" << destUrl;
    return nullptr;
  }
  if (eId.empty())
    eId = rtcbase::GenerateGUID();
  item->m_info.exporterId = eId;
  item->m_info.destUrl = destUrl;
  return item;
}

}  // namespace rtcimp
