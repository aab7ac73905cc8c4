#pragma once

// The room's live streams made by the server. So far the module's binding to
// its room (and the stream session, where it takes one) and its message entry.

#include <string>

#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class SvrLiveImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  SvrLiveImp();
  ~SvrLiveImp() override;

  void Init(RoomImp* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
};

}  // namespace rtcimp
