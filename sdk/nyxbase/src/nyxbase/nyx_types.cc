#include "nyx/nyx_types.h"

#include <inttypes.h>
#include <stdio.h>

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

RoomStats::RoomStats() : recvBandwidth(0), sendBandwidth(0) {}

void RoomStats::reset() {
  NetworkStats::reset();
  recvBandwidth = 0;
  sendBandwidth = 0;
  localAddress.clear();
  remoteAddress.clear();
  transportType.clear();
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
  codecName.clear();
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

std::string toString(const NetworkStats& s) {
  char text[256];
  snprintf(text, sizeof(text),
           " net[ bps:%d %d %d %d %d  bytes:%" PRId64 " %" PRId64
           " pkt:%" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64
           " ]",
           s.recvBitrate, s.sendBitrate, s.lostRate, s.recvLostRate,
           s.sendLostRate, s.recvBytes, s.sendBytes, s.recvPackets,
           s.sendPackets, s.lostPackets, s.recvLostPackets, s.sendLostPackets);
  return text;
}

std::string toString(const RoomStats& s) {
  char text[512];
  snprintf(text, sizeof(text), " room [ %s %s -> %s bps:%d %d ] %s",
           s.transportType.c_str(), s.localAddress.c_str(),
           s.remoteAddress.c_str(), s.recvBandwidth, s.sendBandwidth,
           toString(static_cast<const NetworkStats&>(s)).c_str());
  return text;
}

std::string toString(const MediaStats& s) {
  const std::string net = toString(static_cast<const NetworkStats&>(s));
  char text[512];
  if (s.mediaType == "audio") {
    snprintf(text, sizeof(text), " audio[ %s lev:%d %d ] %s",
             s.codecName.c_str(), s.inputLevel, s.outputLevel, net.c_str());
  } else if (s.mediaType == "video") {
    snprintf(text, sizeof(text), " video[ %s dsp:%dx%d %d %d] %s",
             s.codecName.c_str(), s.frameWidth, s.frameHeight, s.frameRate,
             s.codecFrameRate, net.c_str());
  } else {
    snprintf(text, sizeof(text), " media[ %s a-%d %d v-%dx%d %d] %s",
             s.codecName.c_str(), s.inputLevel, s.outputLevel, s.frameWidth,
             s.frameHeight, s.frameRate, net.c_str());
  }
  return text;
}

}  // namespace nyx
}  // namespace vexo
