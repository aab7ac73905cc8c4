#pragma once

// A room for programs without a test fixture (fuzz targets, benchmarks):
// made on the calling thread, which is its worker and event thread, on a
// headless 1920 x 1080 desktop with one 800 x 600 window; u1 (the local
// user, node 11), u2 (22) and u3 (33) announced; the local user's shared
// screen layer and board "b1" started over the window.

#include <memory>
#include <string>

#include "nyx_os/virtual_window_presenter.h"
#include "nyx_os/virtual_window_system.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/annotation/annotationimp.h"
#include "src/annotation/annotationinternalimp.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/rtthread.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/roomimp.h"
#include "src/room/roommanager.h"
#include "src/whiteboard/whiteboardmoduleimp.h"

namespace rtcimp {
namespace testing {

class BoardWorld {
 public:
  BoardWorld() : screen_(1920, 1080) {
    nyx_os::SetWindowPresenter(&screen_);
    desktop_.AddMonitor({0, 0, 1920, 1080}, true);
    nyx_os::VirtualWindowSystem::Window w;
    w.title = u"Shared";
    w.rect = {0, 0, 800, 600};
    target_ = desktop_.AddWindow(w);
    nyx_os::SetWindowSystem(&desktop_);

    rtcbase::RtThread* self = rtcbase::RtThread::wrapCurrentThread();
    room = RoomManager::Instance()->createRoom(nullptr, "board-world", "u1");
    room->initRoom(nullptr, nullptr, self, self);
    room_pdu::UserInfoMsg users;
    const char* ids[] = {"u1", "u2", "u3"};
    for (int i = 0; i < 3; ++i) {
      room_pdu::UserInfo* info = users.add_user();
      info->set_user_id(ids[i]);
      info->set_user_name(ids[i]);
      info->set_role(room_pdu::attendee);
      info->set_privileges(0);
      info->set_status(room_pdu::online);
      info->set_node_id(11 * (i + 1));
    }
    const std::string record = room_pdu::SerializeEnvelope(
        room_pdu::USER_INFO_MSG, 0, 0, 0, room_pdu::SerializeBody(users));
    room->HandleRecord(nullptr, record.data(), static_cast<int>(record.size()));
    self_id = room->getUserManagerImp()->getSelfUserId();

    screenLayer.reset(new AnnotationImp(false, false));
    screenLayer->bindRoom(room.get(), self, self);
    screenLayer->setOwnerUserId(self_id);
    screenLayer->setAnnotationId(self_id + "_screen1");
    screenLayer->setApplicationWindow(vexo::nyx::WindowId(target_), false);
    screenLayer->start();
    wb = room->getWhiteboardModuleImp();
    OpenBoard();
  }

  // Board "b1" afresh (the one before, with its objects, goes).
  void OpenBoard() {
    AnnotationInternalImp* manager = room->getAnnotationInternalImp();
    manager->delAnnotationMoudle("b1");
    board = manager->addAnnotationModule("b1", false, true);
    board->setOwnerUserId(self_id);
    board->bindRoom(room.get(), nullptr, nullptr);
    board->setBoardId("b1");
    board->setIsWhiteboard(true);
    board->setApplicationWindow(vexo::nyx::WindowId(target_), true);
    board->setAnnotationSize(800, 600);
    board->start();
  }

  rtcbase::scoped_refptr<RoomImp> room;
  std::string self_id;
  std::unique_ptr<AnnotationImp> screenLayer;
  std::shared_ptr<AnnotationImp> board;
  WhiteboardModuleImp* wb = nullptr;

 private:
  nyx_os::VirtualWindowPresenter screen_;
  nyx_os::VirtualWindowSystem desktop_;
  nyx_os::WindowId target_ = 0;
};

}  // namespace testing
}  // namespace rtcimp
