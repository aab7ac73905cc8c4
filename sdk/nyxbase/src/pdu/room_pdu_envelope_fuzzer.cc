// A record from the room server or a peer: read as the signal sessions read
// it (ParseEnvelope), as the stream sessions do (ParseCleanEnvelope), and its
// body as the engine's handler of its type reads it (ReadBody). Nothing may
// fail a check or abort; a clean envelope is also a partial one.

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include <google/protobuf/message.h>

#include "room_cmd_2.1.0.pb.h"
#include "src/pdu/room_pdu_catalogue.h"
#include "src/pdu/room_pdu_envelope.h"
#include "webrtc/base/checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Missing required fields are expected here, not worth a log line each.
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  room_pdu::Packet packet;
  room_pdu::ParseEnvelope(data, size, &packet);
  room_pdu::Packet clean;
  if (room_pdu::ParseCleanEnvelope(data, size, &clean))
    RTC_CHECK(clean.type() == packet.type());

  const room_pdu::PduTypeInfo* info = room_pdu::FindPduType(packet.type());
  if (info == nullptr || info->body == nullptr)
    return 0;
  const google::protobuf::Message* prototype =
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(
          info->body());
  RTC_CHECK(prototype);
  std::unique_ptr<google::protobuf::Message> body(prototype->New());
  room_pdu::ReadBody(packet.type(), packet.body(), body.get());
  room_pdu::PeerConnectionTakes(packet, 7);
  return 0;
}
