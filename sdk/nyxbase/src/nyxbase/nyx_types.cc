#include "nyx/nyx_types.h"

namespace vexo {
namespace nyx {

NetworkStats::NetworkStats() {
  NetworkStats::reset();
}

void NetworkStats::reset() {
  recvBitrate = 0;
  sendBitrate = 0;
  lostRate = 0;
  recvLostRate = 0;
  sendLostRate = 0;
  recvBytes = 0;
  sendBytes = 0;
  lostPackets = 0;
  recvLostPackets = 0;
  sendLostPackets = 0;
  recvPackets = 0;
  sendPackets = 0;
}

RoomStats::RoomStats() : roomBps1(0), roomBps2(0) {}

void RoomStats::reset() {
  NetworkStats::reset();
  roomBps1 = 0;
  roomBps2 = 0;
  endpointFrom.clear();
  endpointTo.clear();
  endpointLabel.clear();
}

MediaStats::MediaStats()
    : inputLevel(0),
      outputLevel(0),
      frameWidth(0),
      frameHeight(0),
      frameRate(0),
      codecFrameRate(0),
      nacksSent(0),
      nacksReceived(0),
      avgDelayMs(0),
      delayMs(0) {}

void MediaStats::reset() {
  NetworkStats::reset();
  mediaType.clear();
  mediaName.clear();
  inputLevel = 0;
  outputLevel = 0;
  frameWidth = 0;
  frameHeight = 0;
  frameRate = 0;
  codecFrameRate = 0;
  nacksSent = 0;
  nacksReceived = 0;
  avgDelayMs = 0;
  delayMs = 0;
}

}  // namespace nyx
}  // namespace vexo
