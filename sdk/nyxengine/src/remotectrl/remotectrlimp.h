#pragma once

// Remote control of a participant's desktop. So far the module's binding to its
// room (and the stream session, where it takes one).

#include <string>

#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class CRemoteCtrlImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  CRemoteCtrlImp();
  ~CRemoteCtrlImp() override;

  void Init(RoomImp* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();

  // The two parts the module plays: the controlled desktop and the
  // controller of another one. Each takes the remote-control messages of
  // its part; a module without a part has no side for it.
  class Side {
   public:
    explicit Side(const char* name) : m_name(name) {}
    void DispatchData(int type,
                      int priority,
                      int srcNodeId,
                      int dstNodeId,
                      const std::string& body);

   private:
    const char* m_name;
  };
  Side* controlledSide() { return &m_controlled; }
  Side* controllerSide() { return &m_controller; }

 private:
  Side m_controlled{"controlled"};
  Side m_controller{"controller"};
};

}  // namespace rtcimp
