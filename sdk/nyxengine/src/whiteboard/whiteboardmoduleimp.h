#pragma once

// The room's whiteboards. So far the module's binding to its room (and the
// stream session, where it takes one) and its message entry.

#include <string>

#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class WhiteboardModuleImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  WhiteboardModuleImp();
  ~WhiteboardModuleImp() override;

  void Init(RoomImp* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  // Tells the room about the whiteboards this participant holds.
  void DistributWhiteInfo();
};

}  // namespace rtcimp
