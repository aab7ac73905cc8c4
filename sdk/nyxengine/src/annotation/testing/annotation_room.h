#pragma once

// A joined room (u1 on node 11, u2 on node 22 and u3 on node 33 announced)
// on a headless 1920 x 1080 desktop with one 800 x 600 window to draw over,
// annotation layers bound to the room, and the annotation messages the main
// channel carried.
//
//   class MyTest : public testing::AnnotationRoom {};
//   TEST_F(MyTest, X) {
//     auto board = Layer("u1", true);   // the local user's board, started
//     Line(board.get(), {10, 10}, {90, 90});
//     EXPECT_EQ(1u, Sent(room_pdu::UPDATE_ANNOTATION_MSG).size());
//   }

#include <memory>
#include <string>
#include <vector>

#include "nyx_os/virtual_window_presenter.h"
#include "nyx_os/virtual_window_system.h"
#include "nyx_os/window_messages.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/annotation/annotationimp.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/testing/joined_room.h"

namespace rtcimp {
namespace testing {

class AnnotationRoom : public JoinedRoom {
 protected:
  AnnotationRoom() : screen_(1920, 1080) {
    nyx_os::SetWindowPresenter(&screen_);
    desktop_.AddMonitor({0, 0, 1920, 1080}, true);
    nyx_os::VirtualWindowSystem::Window w;
    w.title = u"Shared";
    w.rect = {100, 100, 900, 700};
    target_ = desktop_.AddWindow(w);
    nyx_os::SetWindowSystem(&desktop_);
  }
  ~AnnotationRoom() override {
    // The room's board layers close their windows on this desktop.
    room_ = nullptr;
    RoomManager::release();
    nyx_os::SetWindowSystem(nullptr);
    nyx_os::SetWindowPresenter(nullptr);
  }

  void JoinAll() {
    JoinRoom();
    Announce({{"u2", 22}, {"u3", 33}});
  }

  // A layer over the window owned by |owner|: a board ("b1") when
  // |whiteboard|, a shared screen ("<owner>_screen1") otherwise; started
  // unless asked not to.
  std::unique_ptr<AnnotationImp> Layer(const std::string& owner,
                                       bool whiteboard,
                                       bool started = true) {
    std::unique_ptr<AnnotationImp> layer(new AnnotationImp(false, false));
    layer->bindRoom(room_.get(), room_->worker(), nullptr);
    layer->setOwnerUserId(owner);
    if (whiteboard) {
      layer->setBoardId("b1");
      layer->setIsWhiteboard(true);
    } else {
      layer->setAnnotationId(owner + "_screen1");
    }
    layer->setApplicationWindow(vexo::nyx::WindowId(target_), whiteboard);
    layer->setAnnotationSize(800, 600);
    if (started)
      layer->start();
    Drain();
    return layer;
  }

  // Draws with |tool| from |from| to |to| through the controller's input.
  static void Draw(AnnotationImp* layer,
                   vexo::nyx::AnnotationToolType tool,
                   const std::vector<rtcimp::tagPoint>& points) {
    layer->setCurrentType(tool);
    AnnotationCapture* capture = layer->capture();
    capture->TouchDown(points.front());
    for (size_t i = 1; i < points.size(); ++i)
      capture->MoveTo(points[i]);
    capture->TouchUp(points.back());
    Drain();
  }
  static void Line(AnnotationImp* layer, rtcimp::tagPoint from,
                   rtcimp::tagPoint to) {
    Draw(layer, vexo::nyx::att_line, {from, to});
  }

  static void Drain() {
    nyx_os::PostQuitWindowMessage(0);
    nyx_os::WindowMessage m;
    while (nyx_os::GetWindowMessage(&m))
      nyx_os::DispatchWindowMessage(m);
  }

  // The packets of |type| the main channel carried, oldest first.
  std::vector<room_pdu::Packet> Sent(int type) {
    std::vector<room_pdu::Packet> packets;
    for (const std::string& frame : main()->Sent()) {
      room_pdu::Packet packet;
      room_pdu::ParseEnvelope(frame.data(), frame.size(), &packet);
      if (static_cast<int>(packet.type()) == type)
        packets.push_back(packet);
    }
    return packets;
  }
  std::vector<room_pdu::UpdateAnnotationMsg> Updates() {
    std::vector<room_pdu::UpdateAnnotationMsg> updates;
    for (const room_pdu::Packet& p : Sent(room_pdu::UPDATE_ANNOTATION_MSG)) {
      room_pdu::UpdateAnnotationMsg m;
      m.ParsePartialFromString(p.body());
      updates.push_back(m);
    }
    return updates;
  }

  // The annotation ids of the enabled objects of a layer: the local
  // user's, or the others'.
  static std::vector<std::string> Mine(AnnotationImp* layer) {
    std::vector<AnnotationObject*> objects;
    layer->capture()->getMyAnnoObj(objects);
    return Ids(objects);
  }
  static std::vector<std::string> Others(AnnotationImp* layer) {
    std::vector<AnnotationObject*> objects;
    layer->capture()->getOtherAnnoObj(objects);
    return Ids(objects);
  }
  static std::vector<std::string> Ids(
      const std::vector<AnnotationObject*>& objects) {
    std::vector<std::string> ids;
    for (AnnotationObject* o : objects) {
      if (o->IsEnable() && !o->Is(vexo::nyx::att_eraser_line))
        ids.push_back(o->GetAnnotationId());
    }
    return ids;
  }

  nyx_os::VirtualWindowPresenter screen_;
  nyx_os::VirtualWindowSystem desktop_;
  nyx_os::WindowId target_ = 0;
};

}  // namespace testing
}  // namespace rtcimp
