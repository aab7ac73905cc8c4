#pragma once

// A joined room for the remote-control tests: the local user u1 (node 11)
// with a and b (nodes 21 and 22) and c (33), a headless 1920 x 1080 desktop
// and a recording input injector, listeners on both sides that record
// their events as lines ("ctrl onApplyCtrlResult u1 a 1"), and the room's
// remote-control messages as they were sent.
//
//   class MyTest : public testing::RemoteCtrlRoom {};
//   TEST_F(MyTest, X) {
//     Deliver(room_pdu::REQUEST_CTRL, RequestBody("a", "u1", 1), 21);
//     EXPECT_EQ(1u, SentOf(room_pdu::RESPOND_CTRL).size());
//   }

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_remote_ctrl.h"
#include "nyx_os/testing/recording_input_injector.h"
#include "nyx_os/virtual_window_system.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/remotectrl/remotectrlimp.h"
#include "src/room/testing/joined_room.h"

namespace rtcimp {
namespace testing {

class RemoteCtrlEvents : public vexo::nyx::IRemoteCtrllor::IListener,
                         public vexo::nyx::IRemoteEnd::IListener {
 public:
  void onApplyCtrlResult(const std::string& c,
                         const std::string& b,
                         int r) override {
    Add("ctrl onApplyCtrlResult", c, b, r);
  }
  void onCancelCtrlResult(const std::string& c,
                          const std::string& b,
                          int r) override {
    Add("ctrl onCancelCtrlResult", c, b, r);
  }
  void onStopCtrlbyControlEnd(const std::string& c,
                              const std::string& b) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back("ctrl onStopCtrlbyControlEnd " + c + " " + b);
  }
  void onInvitNotify(const std::string& c,
                     const std::string& b,
                     int r) override {
    Add("ctrl onInvitNotify", c, b, r);
  }
  void onApplyCtrlNotify(const std::string& c,
                         const std::string& b,
                         int r) override {
    Add("end onApplyCtrlNotify", c, b, r);
  }
  void onCancelCtrlNotify(const std::string& c,
                          const std::string& b,
                          int r) override {
    Add("end onCancelCtrlNotify", c, b, r);
  }
  void onInvitResult(const std::string& c,
                     const std::string& b,
                     int r) override {
    Add("end onInvitResult", c, b, r);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
  }

 private:
  void Add(const char* what, const std::string& c, const std::string& b,
           int r) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::string(what) + " " + c + " " + b + " " +
                     std::to_string(r));
  }
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class RemoteCtrlRoom : public JoinedRoom {
 protected:
  using Lines = std::vector<std::string>;

  RemoteCtrlRoom() {
    desktop_.AddMonitor({0, 0, 1920, 1080}, true);
    nyx_os::SetWindowSystem(&desktop_);
    nyx_os::SetInputInjector(&input_);
  }
  ~RemoteCtrlRoom() override {
    // The sides go with the room, before the desktop they read.
    room_ = nullptr;
    RoomManager::release();
    nyx_os::SetInputInjector(nullptr);
    nyx_os::SetWindowSystem(nullptr);
  }

  void SetUp() override {
    JoinRoom();
    Announce({{"a", 21}, {"b", 22}, {"c", 33}});
    controller()->setListener(&events_);
    controlled()->setListener(&events_);
    controller()->reset();
    controlled()->reset();
  }

  CRemoteCtrlImp* remote() { return room_->getRemoteCtlModule(); }
  CRemoteCtrllorImp* controller() { return remote()->controllerSide(); }
  CRemoteEndImp* controlled() { return remote()->controlledSide(); }

  // A remote-control message from node |src|; handled on return.
  void Deliver(room_pdu::RoomPduType type,
               const google::protobuf::MessageLite& body,
               int src) {
    Send(type, room_pdu::SerializeBody(body), src);
  }
  // The packets of |type| sent so far.
  std::vector<room_pdu::Packet> SentOf(int type) {
    std::vector<room_pdu::Packet> packets;
    for (const std::string& frame : main()->Sent()) {
      room_pdu::Packet packet;
      room_pdu::ParseEnvelope(frame.data(), frame.size(), &packet);
      if (packet.type() == type)
        packets.push_back(packet);
    }
    return packets;
  }
  template <class M>
  static M Body(const room_pdu::Packet& packet) {
    M message;
    message.ParsePartialFromString(packet.body());
    return message;
  }
  // The listener events once |count| came (or a while passed), taken.
  Lines Events(size_t count) {
    rtcbase::testing::PumpMainThreadUntil(
        [&] { return events_.size() >= count; });
    return events_.Take();
  }
  // The events after a short quiet spell, taken.
  Lines QuietEvents() {
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 50);
    return events_.Take();
  }

  static room_pdu::RequestCtrl RequestBody(const std::string& controller,
                                           const std::string& controlled,
                                           int cmtype,
                                           int32_t requId = 5) {
    room_pdu::RequestCtrl request;
    request.set_requid(requId);
    request.set_cmtype(static_cast<room_pdu::CmdType>(cmtype));
    request.set_client(room_pdu::Win_pc);
    request.set_bectrluserid(controlled);
    request.set_ctrluserid(controller);
    request.set_timestamp(1700000000);
    return request;
  }
  static room_pdu::RespondCtrl ResponseBody(const std::string& controller,
                                            const std::string& controlled,
                                            int result,
                                            const std::string& token = "tk",
                                            int cmtype = 1) {
    room_pdu::RespondCtrl response;
    response.set_requid(0);
    response.set_result(result);
    response.set_cmtype(static_cast<room_pdu::CmdType>(cmtype));
    response.set_token(token);
    response.set_ctruserid(controller);
    response.set_bectrleduserid(controlled);
    response.set_desk_width(1920);
    response.set_desk_height(1080);
    return response;
  }
  static room_pdu::CmdCtrlMsg MouseBody(const std::string& token,
                                        uint32_t event,
                                        int x,
                                        int y) {
    room_pdu::CmdCtrlMsg command;
    command.set_otype(1);
    command.set_token(token);
    command.set_requestid(0);
    command.mutable_mousev()->set_mouset(event);
    command.mutable_mousev()->set_x_pos(x);
    command.mutable_mousev()->set_y_pos(y);
    return command;
  }
  static room_pdu::CmdCtrlMsg KeyBody(const std::string& token,
                                      const std::vector<uint32_t>& cc,
                                      const std::vector<uint32_t>& vv) {
    room_pdu::CmdCtrlMsg command;
    command.set_otype(2);
    command.set_token(token);
    command.set_requestid(0);
    for (uint32_t c : cc)
      command.mutable_keyv()->add_cc()->set_keyc(c);
    for (uint32_t v : vv)
      command.mutable_keyv()->add_vv()->set_keyv(v);
    return command;
  }
  // u1 is controlled by a (node 21): a asked, u1 accepted; the token of the
  // pair on return. The messages and events so far are taken.
  std::string ControlledByA() {
    Deliver(room_pdu::REQUEST_CTRL, RequestBody("a", "u1", 1), 21);
    EXPECT_EQ(0, controlled()->DoApplyCtrl("a", 1));
    Events(1);
    input_.Clear();
    return controlled()->getToken();
  }
  // u1 controls a: asked and granted with |token|, the events taken.
  void ControllingA(const std::string& token = "tk") {
    EXPECT_EQ(0, controller()->ApplyCtrl("a"));
    Deliver(room_pdu::RESPOND_CTRL, ResponseBody("u1", "a", 1, token), 21);
    Events(1);
  }

  nyx_os::VirtualWindowSystem desktop_;
  nyx_os::testing::RecordingInputInjector input_;
  RemoteCtrlEvents events_;
};

}  // namespace testing
}  // namespace rtcimp
