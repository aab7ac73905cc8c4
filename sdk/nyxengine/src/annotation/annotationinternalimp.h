#pragma once

// Annotation over the room's shared screens. So far the module's binding to its
// room (and the stream session, where it takes one).

#include <string>

#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class AnnotationInternalImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  AnnotationInternalImp();
  ~AnnotationInternalImp() override;

  void Init(RoomImp* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
};

}  // namespace rtcimp
