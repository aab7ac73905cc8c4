#include "src/annotation/annotationinternalimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

AnnotationInternalImp::AnnotationInternalImp() {
  ModuleCallLog::Record("AnnotationInternalImp::AnnotationInternalImp");
}

AnnotationInternalImp::~AnnotationInternalImp() {
  ModuleCallLog::Record("AnnotationInternalImp::~AnnotationInternalImp");
}

void AnnotationInternalImp::Init(RoomImp* room,
                                 rtcbase::RtThread* workThread,
                                 rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("AnnotationInternalImp::Init");
  initRoomModule(room, workThread, signalThread);
}

void AnnotationInternalImp::UnInit() {
  ModuleCallLog::Record("AnnotationInternalImp::UnInit");
  uninitRoomModule();
}

}  // namespace rtcimp
