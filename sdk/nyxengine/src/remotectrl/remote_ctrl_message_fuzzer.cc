// Remote-control messages from other participants reach both sides as they
// come: whatever the bytes, they are applied or dropped, never crash.
//
// Input: one byte choosing the type (its low bits: 20001 + n % 9; its top
// bit: a command gets the pair's token, so that its fields reach the
// injection), one byte choosing the sender (0 a's node, 1 b's, 2 none,
// else the byte itself), then the body.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "room_cmd_2.1.0.pb.h"
#include "src/remotectrl/testing/remote_ctrl_world.h"

namespace {

rtcimp::testing::RemoteCtrlWorld& TheWorld() {
  static rtcimp::testing::RemoteCtrlWorld* world =
      new rtcimp::testing::RemoteCtrlWorld();
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  rtcimp::testing::RemoteCtrlWorld& world = TheWorld();
  static std::string token = world.Control();
  static unsigned inputs = 0;
  // Now and then control starts afresh, so that commands keep reaching the
  // injection, and what piled up goes.
  if (++inputs % 64 == 0)
    token = world.Control();
  const int type = room_pdu::REQUEST_CTRL + (data[0] & 0x7F) % 9;
  const int src = data[1] == 0 ? 21 : data[1] == 1 ? 22 : data[1] == 2 ? 0
                                                                        : data[1];
  std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
  if (type == room_pdu::CMD_CTRL_MSG && (data[0] & 0x80)) {
    room_pdu::CmdCtrlMsg command;
    command.ParsePartialFromString(body);
    command.set_token(token);
    body = command.SerializePartialAsString();
  }
  world.Deliver(type, body, src);
  return 0;
}
