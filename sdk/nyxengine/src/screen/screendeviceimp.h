#pragma once

// The room's shared screens and windows. So far the module's binding to its
// room (and the stream session, where it takes one).

#include <string>

#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class ScreenImp;

class ScreenDeviceImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  ScreenDeviceImp();
  ~ScreenDeviceImp() override;

  void Init(RoomImp* room,
            ScreenImp* owner,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  ScreenImp* owner() const { return m_owner; }

 private:
  ScreenImp* m_owner = nullptr;
};

}  // namespace rtcimp
