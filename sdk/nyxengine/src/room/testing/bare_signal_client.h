#pragma once

// A client of the test signalling server made of a plain TCP socket and
// the room envelope only: what a connection costs without the SDK, and a
// participant whose every packet a test writes and reads itself.
//
//   BareSignalClient client;
//   ASSERT_TRUE(client.Connect(port) && client.Open());
//   client.SendPacket(room_pdu::INVITE_ROOM_REQ1, body);
//   room_pdu::Packet reply;
//   ASSERT_TRUE(client.ReadPacketOf(room_pdu::INVITE_ROOM_REP1, &reply));

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

#include "room_cmd_2.1.0.pb.h"
#include "src/pdu/room_pdu_envelope.h"

namespace rtcimp {
namespace testing {

class BareSignalClient {
 public:
  BareSignalClient() = default;
  ~BareSignalClient() {
    if (fd_ >= 0)
      close(fd_);
  }

  // To 127.0.0.1:|port|, without Nagle's delay; reads give up after 10 s.
  bool Connect(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0)
      return false;
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    timeval limit = {10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  }

  // The first record of a connection: the prologue and an OPEN_REQ.
  static std::string OpenRecord() {
    room_pdu::OpenReq open;
    open.set_id(7001);
    open.set_access_tocken("t");
    open.set_version("bare");
    return std::string("Xvexanyx\x02\x01", 10) +
           room_pdu::SerializeEnvelope(room_pdu::OPEN_REQ, 0, 0, 0,
                                       room_pdu::SerializeBody(open));
  }
  // Sends the open record and reads the OPEN_REP, whose destination is the
  // node id the server gave this connection.
  bool Open() {
    room_pdu::Packet reply;
    if (!SendRecord(OpenRecord()) || !ReadPacket(&reply) ||
        reply.type() != room_pdu::OPEN_REP)
      return false;
    node_ = reply.dst();
    return true;
  }
  int node() const { return node_; }

  bool SendRecord(const std::string& payload) {
    std::string data;
    data.push_back(static_cast<char>(payload.size() >> 8));
    data.push_back(static_cast<char>(payload.size() & 0xff));
    data += payload;
    return send(fd_, data.data(), data.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(data.size());
  }
  bool SendPacket(room_pdu::RoomPduType type,
                  const std::string& body,
                  int dst = 0) {
    return SendRecord(room_pdu::SerializeEnvelope(type, 0, node_, dst, body));
  }

  // One record's payload, or empty on failure.
  std::string ReadRecord() {
    unsigned char head[2];
    if (recv(fd_, head, 2, MSG_WAITALL) != 2)
      return std::string();
    std::string payload((head[0] << 8) | head[1], '\0');
    if (!payload.empty() &&
        recv(fd_, &payload[0], payload.size(), MSG_WAITALL) !=
            static_cast<ssize_t>(payload.size()))
      return std::string();
    return payload;
  }
  bool ReadPacket(room_pdu::Packet* packet) {
    const std::string record = ReadRecord();
    return !record.empty() &&
           room_pdu::ParseEnvelope(record.data(), record.size(), packet);
  }
  // Reads on, past other packets, to the next one of |type|.
  bool ReadPacketOf(room_pdu::RoomPduType type, room_pdu::Packet* packet) {
    while (ReadPacket(packet)) {
      if (packet->type() == type)
        return true;
    }
    return false;
  }

 private:
  int fd_ = -1;
  int node_ = 0;

  BareSignalClient(const BareSignalClient&) = delete;
  BareSignalClient& operator=(const BareSignalClient&) = delete;
};

}  // namespace testing
}  // namespace rtcimp
