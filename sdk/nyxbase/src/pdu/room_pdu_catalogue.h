#pragma once

#include <cstddef>
#include <cstdint>

#include "nyx_export.h"
#include "room_cmd_2.1.0.pb.h"

namespace room_pdu {

// The parts of the SDK that send or receive room packets, as bits.
enum PduParty : uint32_t {
  kPartyTcpSignalSession = 1u << 0,   // rtcimp::SignalSessionImp
  kPartyUdpSignalSession = 1u << 1,   // rtcimp::SignalSessionImpUDP
  kPartyMcuStreamSession = 1u << 2,   // rtcimp::McuStreamSession
  kPartyP2PStreamSession = 1u << 3,   // rtcimp::P2PStreamSession
  kPartyP2PPeerConnection = 1u << 4,  // rtcimp::P2PPeerConnection
  kPartyRoomCore = 1u << 5,           // rtcimp::RoomImp
  kPartyAudioModule = 1u << 6,        // rtcimp::AudioImp
  kPartyVideoModule = 1u << 7,        // rtcimp::VideoImp
  kPartyScreenModule = 1u << 8,       // rtcimp::ScreenImp
  kPartyAnnotationModule = 1u << 9,   // rtcimp::AnnotationImp
  kPartyWhiteboardModule = 1u << 10,  // rtcimp::WhiteboardModuleImp
  kPartyUserManager = 1u << 11,       // rtcimp::UserManagerImp
  kPartyChatModule = 1u << 12,        // rtcimp::ChatImp
  kPartySvrLiveModule = 1u << 13,     // rtcimp::SvrLiveImp
  kPartyStreamExporter = 1u << 14,    // rtcimp::Exporter4Serve
  kPartyRemoteController = 1u << 15,  // rtcimp::CRemoteCtrllorImp
  kPartyRemoteControlled = 1u << 16,  // rtcimp::CRemoteEndImp
};

// Both stream sessions share these handlers (rtcimp::StreamSessionBase).
constexpr uint32_t kPartyStreamSessions =
    kPartyMcuStreamSession | kPartyP2PStreamSession;
constexpr uint32_t kPartySignalSessions =
    kPartyTcpSignalSession | kPartyUdpSignalSession;

// What a sender puts in `dst`.
enum PduAddressing {
  kToRoom,        // 0: the server, or every participant
  kToNode,        // the node id of one participant
  kToRoomOrNode,  // depends on the room mode or the answer
};

enum PduFlag : uint32_t {
  // No code of the SDK builds or reads a body for the type; the message is
  // only the schema's message of the matching name.
  kPduBodyUnused = 1u << 0,
  // Travels only inside the INVITE_ROOM_REQ / INVITE_ROOM_REP tunnel.
  kPduTunnelled = 1u << 1,
  // The engine reads the body with the complete parse (the runtime logs the
  // missing required fields), and goes on with what was read.
  kPduCompleteBodyParse = 1u << 2,
  // ...except here: a body that fails the complete parse is dropped.
  kPduDropIncompleteBody = 1u << 3,
};

struct PduTypeInfo {
  RoomPduType type;
  // The message that travels in `body`, or null for types without a body
  // (RoomPduType_Unkonw, PING, PONG).
  const google::protobuf::Descriptor* (*body)();
  uint32_t senders;    // PduParty bits; 0: the SDK never sends it
  uint32_t receivers;  // PduParty bits; 0: the room core logs and drops it
  PduAddressing addressing;
  uint32_t flags;  // PduFlag bits
};

// The catalogue, one entry per RoomPduType value in declaration order.
NYXBASE_API size_t PduTypeCount();
NYXBASE_API const PduTypeInfo& PduTypeAt(size_t index);

// The entry of a type, or null for a number that is no RoomPduType value.
NYXBASE_API const PduTypeInfo* FindPduType(int type);

}  // namespace room_pdu
