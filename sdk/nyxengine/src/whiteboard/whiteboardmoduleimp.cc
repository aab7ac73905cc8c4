#include "src/whiteboard/whiteboardmoduleimp.h"

#include <memory>

#include "room_cmd_2.1.0.pb.h"
#include "src/annotation/annotationinternalimp.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {

WhiteboardModuleImp::WhiteboardModuleImp() {
  ModuleCallLog::Record("WhiteboardModuleImp::WhiteboardModuleImp");
}

WhiteboardModuleImp::~WhiteboardModuleImp() {
  ModuleCallLog::Record("WhiteboardModuleImp::~WhiteboardModuleImp");
  m_invoker->Clear();
}

void WhiteboardModuleImp::Init(RoomImp* room,
                               rtcbase::RtThread* workThread,
                               rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("WhiteboardModuleImp::Init");
  initRoomModule(room, workThread, signalThread);
}

void WhiteboardModuleImp::UnInit() {
  ModuleCallLog::Record("WhiteboardModuleImp::UnInit");
  uninitRoomModule();
}

void WhiteboardModuleImp::DispatchData(int type,
                                       int /*priority*/,
                                       int srcNodeId,
                                       int /*dstNodeId*/,
                                       const std::string& body) {
  ModuleCallLog::Record("WhiteboardModuleImp::DispatchData " +
                        std::to_string(type));
  RTLOG_THIS(LS_INFO) << ",type=" << type;
  rtcbase::RtThread* work = workThread();
  if (!work)
    return;
  if (type == room_pdu::UPDATE_ANNOTATION_MSG) {
    m_invoker->InvokeAsync(work, [this, srcNodeId, body] {
      HandleAnnotationData(srcNodeId, body);
    });
  }
}

void WhiteboardModuleImp::HandleAnnotationData(int srcNodeId,
                                               const std::string& body) {
  room_pdu::UpdateAnnotationMsg message;
  message.ParsePartialFromString(body);
  const std::string& boardId = message.objectid();
  const std::string text =
      "rtcimp::WhiteboardModuleImp::HandleAnnotationData:,oper=" +
      std::to_string(message.opertype()) + "," +
      std::to_string(message.annotationtype()) +
      ",annomsg=" + boardId + "," + message.annotationid() + "," +
      message.operuserid() + "," + std::to_string(message.opernodeid());
  RTLOG_THIS(LS_INFO) << text;
  if (m_room)
    m_room->createLogPduMsg(text, 2, 0);
  AnnotationInternalImp* manager =
      m_room ? m_room->getAnnotationInternalImp() : nullptr;
  if (!manager) {
    RTLOG_THIS(LS_WARNING) << "annMgr null" << ",boarid=" << boardId;
    return;
  }
  std::shared_ptr<AnnotationImp> board = manager->boardModule(boardId);
  if (!board) {
    RTLOG_THIS(LS_WARNING) << "have no board ,boardId=" << boardId;
    return;
  }
  board->HandleWhiteBoardAnnotation(message, srcNodeId);
}

void WhiteboardModuleImp::DistributWhiteInfo() {
  ModuleCallLog::Record("WhiteboardModuleImp::DistributWhiteInfo");
}

int WhiteboardModuleImp::closeBoardInner(const std::string& boardId) {
  RTLOG_THIS(LS_INFO) << ",id=" << boardId;
  return 0;
}

void WhiteboardModuleImp::onSaveResult(int result, const std::string& path) {
  RTLOG_THIS(LS_INFO) << "result=" << result << ",path=" << path;
}

}  // namespace rtcimp
