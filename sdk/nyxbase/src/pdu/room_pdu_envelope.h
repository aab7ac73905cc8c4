#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "nyx_export.h"
#include "room_cmd_2.1.0.pb.h"

// Building and reading the envelope (`room_pdu::Packet`) that every record of
// a signalling connection holds. Senders never test required fields: a
// message goes out with what was set. Receivers keep going with what was
// read, the defaults standing in for the rest.
namespace room_pdu {

// Codes of the engine's error table that the send path returns.
constexpr int kPduOk = 0;
constexpr int kPduIllegalArgument = 1008;

// Serializes `body` on its own, without the required-field test.
NYXBASE_API std::string SerializeBody(
    const google::protobuf::MessageLite& body);

// Serializes an envelope from its five values, in the order every sender
// fills them. The body is written even when empty (field 5 of length 0).
NYXBASE_API std::string SerializeEnvelope(RoomPduType type,
                                          int32_t priority,
                                          int32_t src,
                                          int32_t dst,
                                          const std::string& body);

// The send path of the stream sessions and the room core: `src` is the own
// node id (0 before the room is entered), `dst` 0 for the room or the node id
// of the addressee. A negative node id or an empty body is refused with
// kPduIllegalArgument before anything is built. `priority` is 0: only the
// keep-alive carries a sequence number.
NYXBASE_API int BuildRoomPacket(RoomPduType type,
                                int32_t src,
                                int32_t dst,
                                const std::string& body,
                                std::string* packet);

// The keep-alive: `type` PING and, in `priority`, the last sequence number
// that the session recorded; no `src`, `dst` or body.
NYXBASE_API std::string BuildPing(int32_t last_sequence);

// Reads a record the way the signal sessions and the room core do: the
// partial parse, whose fields are used whatever it returns (an envelope
// without `type` reads RoomPduType_Unkonw). Records above 64 MiB are refused
// unread.
NYXBASE_API bool ParseEnvelope(const void* data, size_t size, Packet* packet);

// The stream sessions and the peer-to-peer connections take a record only
// when the partial parse succeeds and leaves no unknown field (an unknown
// `type` number is one).
NYXBASE_API bool ParseCleanEnvelope(const void* data,
                                    size_t size,
                                    Packet* packet);

// A peer-to-peer connection handles the packets of its own peer, and an
// unpublication from anybody.
NYXBASE_API bool PeerConnectionTakes(const Packet& packet,
                                     int32_t peer_node_id);

// Reads a received body as the engine's handler of `type` does: the complete
// parse where the catalogue asks for it, the partial one otherwise; either
// way the fields read stay in `message`. Returns false only when the handler
// is to drop the packet.
NYXBASE_API bool ReadBody(RoomPduType type,
                          const std::string& body,
                          google::protobuf::MessageLite* message);

}  // namespace room_pdu
