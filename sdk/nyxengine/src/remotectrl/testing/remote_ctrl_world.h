#pragma once

// A room for programs without a test fixture (fuzz targets, benchmarks):
// made on the calling thread, which is its worker and event thread, on a
// headless 1920 x 1080 desktop whose input goes to a recording injector;
// u1 (the local user, node 11), a (21) and b (22) announced; u1 controlled
// by a once Control() ran. No signalling session: what the sides send is
// refused, what they receive is handled.

#include <string>

#include "nyx_os/testing/recording_input_injector.h"
#include "nyx_os/virtual_window_system.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/rtthread.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/remotectrl/remotectrlimp.h"
#include "src/room/roomimp.h"
#include "src/room/roommanager.h"

namespace rtcimp {
namespace testing {

class RemoteCtrlWorld {
 public:
  RemoteCtrlWorld() {
    desktop_.AddMonitor({0, 0, 1920, 1080}, true);
    nyx_os::SetWindowSystem(&desktop_);
    nyx_os::SetInputInjector(&input);

    rtcbase::RtThread* self = rtcbase::RtThread::wrapCurrentThread();
    room = RoomManager::Instance()->createRoom(nullptr, "remote-world", "u1");
    room->initRoom(nullptr, nullptr, self, self);
    // As the join would have it.
    vexo::nyx::User own;
    own.userId = "u1";
    own.userName = "u1";
    room->getUserManagerImp()->SetSelf(own);
    room->getUserManagerImp()->SetSelfNodeId(11);
    room_pdu::UserInfoMsg users;
    const char* ids[] = {"u1", "a", "b"};
    const int nodes[] = {11, 21, 22};
    for (int i = 0; i < 3; ++i) {
      room_pdu::UserInfo* info = users.add_user();
      info->set_user_id(ids[i]);
      info->set_user_name(ids[i]);
      info->set_role(room_pdu::attendee);
      info->set_privileges(0);
      info->set_status(room_pdu::online);
      info->set_node_id(nodes[i]);
    }
    Deliver(room_pdu::USER_INFO_MSG, room_pdu::SerializeBody(users), 0);
    remote = room->getRemoteCtlModule();
  }

  // A room message from node |src| through the room's routing.
  void Deliver(int type, const std::string& body, int src) {
    const std::string record = room_pdu::SerializeEnvelope(
        static_cast<room_pdu::RoomPduType>(type), 0, src, 11, body);
    room->HandleRecord(nullptr, record.data(), static_cast<int>(record.size()));
  }

  // Both sides back to the start and the mode to both sides; then a asks
  // and u1 accepts. The pair's token.
  std::string Control() {
    remote->setRemoteMode(vexo::nyx::IRemoteCtrl::kModeBoth);
    remote->controllerSide()->reset();
    CRemoteEndImp* end = remote->controlledSide();
    end->reset();
    end->setScreenRect(0, 0, 1920, 1080);
    room_pdu::RequestCtrl request;
    request.set_requid(1);
    request.set_cmtype(room_pdu::ctrl);
    request.set_client(room_pdu::Win_pc);
    request.set_bectrluserid("u1");
    request.set_ctrluserid("a");
    request.set_timestamp(0);
    Deliver(room_pdu::REQUEST_CTRL, room_pdu::SerializeBody(request), 21);
    end->DoApplyCtrl("a", 1);
    input.Clear();
    return end->getToken();
  }

  nyx_os::testing::RecordingInputInjector input;
  rtcbase::scoped_refptr<RoomImp> room;
  CRemoteCtrlImp* remote = nullptr;

 private:
  nyx_os::VirtualWindowSystem desktop_;
};

}  // namespace testing
}  // namespace rtcimp
