// Annotation and board messages from other participants, and the meeting
// service's answers, reach their handlers as they come: whatever the bytes,
// they are applied or dropped, never crash.
//
// Input: one byte choosing the handler, one byte of sender node id, then
// the body: 0 ANNOTATION_MSG to the owner of a shared screen, 1
// UPDATE_ANNOTATION_MSG through the whiteboard module to board "b1", 2
// UPDATE_BOARD_MSG, 3 an upload reply, 4 a download address.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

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
#include "src/whiteboard/whiteboardtransferfile.h"

namespace {

struct World {
  World() : screen(1920, 1080) {
    nyx_os::SetWindowPresenter(&screen);
    desktop.AddMonitor({0, 0, 1920, 1080}, true);
    nyx_os::VirtualWindowSystem::Window w;
    w.title = u"Shared";
    w.rect = {0, 0, 800, 600};
    target = desktop.AddWindow(w);
    nyx_os::SetWindowSystem(&desktop);

    rtcbase::RtThread* self = rtcbase::RtThread::wrapCurrentThread();
    room = rtcimp::RoomManager::Instance()->createRoom(nullptr, "fuzz", "u1");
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

    screenLayer.reset(new rtcimp::AnnotationImp(false, false));
    screenLayer->bindRoom(room.get(), self, self);
    screenLayer->setOwnerUserId(self_id);
    screenLayer->setAnnotationId(self_id + "_screen1");
    screenLayer->setApplicationWindow(vexo::nyx::WindowId(target), false);
    screenLayer->start();
    wb = room->getWhiteboardModuleImp();
    OpenBoard();
  }

  void OpenBoard() {
    board = room->getAnnotationInternalImp()->addAnnotationModule("b1", false,
                                                                  true);
    board->setOwnerUserId(self_id);
    board->bindRoom(room.get(), nullptr, nullptr);
    board->setBoardId("b1");
    board->setIsWhiteboard(true);
    board->setApplicationWindow(vexo::nyx::WindowId(target), true);
    board->setAnnotationSize(800, 600);
    board->start();
  }

  // What the inputs piled up goes now and then, so that a long run stays
  // small.
  void Sweep() {
    if (++inputs % 64 != 0)
      return;
    std::vector<vexo::nyx::Whiteboard> boards;
    wb->getWhiteBoards(boards);
    for (const auto& b : boards)
      wb->removeBoard(b.id);
    room->getAnnotationInternalImp()->delAnnotationMoudle("b1");
    board.reset();
    OpenBoard();
    screenLayer->clearOthers("", vexo::nyx::clear_all);
    screenLayer->clearMy();
  }

  nyx_os::VirtualWindowPresenter screen;
  nyx_os::VirtualWindowSystem desktop;
  nyx_os::WindowId target = 0;
  rtcbase::scoped_refptr<rtcimp::RoomImp> room;
  std::string self_id;
  std::unique_ptr<rtcimp::AnnotationImp> screenLayer;
  std::shared_ptr<rtcimp::AnnotationImp> board;
  rtcimp::WhiteboardModuleImp* wb = nullptr;
  unsigned inputs = 0;
};

World& TheWorld() {
  static World* world = new World();
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  World& world = TheWorld();
  const int src = data[1];
  const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
  switch (data[0] % 5) {
    case 0:
      world.screenLayer->DispatchData(room_pdu::ANNOTATION_MSG, 0, src, 11,
                                      body);
      break;
    case 1:
      world.wb->HandleMessage(room_pdu::UPDATE_ANNOTATION_MSG, src, body);
      break;
    case 2:
      world.wb->HandleMessage(room_pdu::UPDATE_BOARD_MSG, src, body);
      break;
    case 3: {
      std::string message;
      std::string url;
      rtcimp::WhiteBoardTransferFile::ReadUploadReply(true, body, &message,
                                                      &url);
      break;
    }
    case 4: {
      std::string path;
      std::string name;
      rtcimp::WhiteBoardTransferFile::SplitDownloadUrl(body, "127.0.0.1",
                                                       &path, &name);
      break;
    }
  }
  world.Sweep();
  return 0;
}
