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

#include "room_cmd_2.1.0.pb.h"
#include "src/whiteboard/testing/board_world.h"
#include "src/whiteboard/whiteboardtransferfile.h"

namespace {

// What the inputs piled up goes now and then, so that a long run stays
// small.
void Sweep(rtcimp::testing::BoardWorld& world) {
  static unsigned inputs = 0;
  if (++inputs % 64 != 0)
    return;
  std::vector<vexo::nyx::Whiteboard> boards;
  world.wb->getWhiteBoards(boards);
  for (const auto& b : boards)
    world.wb->removeBoard(b.id);
  world.OpenBoard();
  world.screenLayer->clearOthers("", vexo::nyx::clear_all);
  world.screenLayer->clearMy();
}

rtcimp::testing::BoardWorld& TheWorld() {
  static rtcimp::testing::BoardWorld* world = new rtcimp::testing::BoardWorld();
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  rtcimp::testing::BoardWorld& world = TheWorld();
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
  Sweep(world);
  return 0;
}
