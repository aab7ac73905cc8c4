#include "src/pdu/room_pdu_envelope.h"

#include "src/pdu/room_pdu_catalogue.h"

namespace room_pdu {
namespace {

// The protocol's parse limit per record; the runtime we link would take up
// to 2 GiB.
constexpr size_t kMaxEnvelopeBytes = size_t{64} << 20;

}  // namespace

std::string SerializeBody(const google::protobuf::MessageLite& body) {
  std::string bytes;
  body.SerializePartialToString(&bytes);
  return bytes;
}

std::string SerializeEnvelope(RoomPduType type,
                              int32_t priority,
                              int32_t src,
                              int32_t dst,
                              const std::string& body) {
  Packet packet;
  packet.set_type(type);
  packet.set_priority(priority);
  packet.set_src(src);
  packet.set_dst(dst);
  packet.set_body(body);
  return SerializeBody(packet);
}

int BuildRoomPacket(RoomPduType type,
                    int32_t src,
                    int32_t dst,
                    const std::string& body,
                    std::string* packet) {
  if (src < 0 || dst < 0 || body.empty())
    return kPduIllegalArgument;
  *packet = SerializeEnvelope(type, 0, src, dst, body);
  return kPduOk;
}

std::string BuildPing(int32_t last_sequence) {
  Packet packet;
  packet.set_type(PING);
  packet.set_priority(last_sequence);
  return SerializeBody(packet);
}

bool ParseEnvelope(const void* data, size_t size, Packet* packet) {
  if (size > kMaxEnvelopeBytes) {
    packet->Clear();
    return false;
  }
  return packet->ParsePartialFromArray(data, static_cast<int>(size));
}

bool ParseCleanEnvelope(const void* data, size_t size, Packet* packet) {
  return ParseEnvelope(data, size, packet) &&
         packet->unknown_fields().field_count() == 0;
}

bool PeerConnectionTakes(const Packet& packet, int32_t peer_node_id) {
  return packet.src() == peer_node_id ||
         packet.type() == UNPUB_ROOM_RESOURCE_MSG;
}

bool ReadBody(RoomPduType type,
              const std::string& body,
              google::protobuf::MessageLite* message) {
  const PduTypeInfo* info = FindPduType(type);
  uint32_t flags = info ? info->flags : 0;
  if (!(flags & kPduCompleteBodyParse)) {
    message->ParsePartialFromString(body);
    return true;
  }
  bool complete = message->ParseFromString(body);
  return complete || !(flags & kPduDropIncompleteBody);
}

}  // namespace room_pdu
