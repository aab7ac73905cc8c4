#pragma once

// The room's microphones and speakers. So far the module's binding to its room
// (and the stream session, where it takes one) and its message entry.

#include <string>

#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class AudioImp;

class AudioDeviceImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  AudioDeviceImp();
  ~AudioDeviceImp() override;

  void Init(RoomImp* room,
            AudioImp* owner,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  AudioImp* owner() const { return m_owner; }

 private:
  AudioImp* m_owner = nullptr;
};

}  // namespace rtcimp
