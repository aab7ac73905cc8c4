#pragma once

// The room's cameras, local and remote. So far the module's binding to its room
// (and the stream session, where it takes one) and its message entry.

#include <string>

#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class VideoImp;

class CameraDeviceImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  CameraDeviceImp();
  ~CameraDeviceImp() override;

  void Init(RoomImp* room,
            VideoImp* owner,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  VideoImp* owner() const { return m_owner; }

 private:
  VideoImp* m_owner = nullptr;
};

}  // namespace rtcimp
