// The statistics of a peer-to-peer session: gathered from its connections.

#include <algorithm>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/p2pstreamsession.h"

namespace rtcimp {
namespace {

// Volumes and rates add up over the connections; a loss percentage is
// that of the worst one.
void AddNetwork(const vexo::nyx::NetworkStats& from,
                vexo::nyx::NetworkStats* to) {
  to->recvBitrate += from.recvBitrate;
  to->sendBitrate += from.sendBitrate;
  to->lostRate = std::max(to->lostRate, from.lostRate);
  to->recvLostRate = std::max(to->recvLostRate, from.recvLostRate);
  to->sendLostRate = std::max(to->sendLostRate, from.sendLostRate);
  to->recvBytes += from.recvBytes;
  to->sendBytes += from.sendBytes;
  to->lostPackets += from.lostPackets;
  to->recvLostPackets += from.recvLostPackets;
  to->sendLostPackets += from.sendLostPackets;
  to->recvPackets += from.recvPackets;
  to->sendPackets += from.sendPackets;
}

bool Carried(const vexo::nyx::NetworkStats& s) {
  return s.recvBytes > 0 || s.sendBytes > 0 || s.recvPackets > 0 ||
         s.sendPackets > 0;
}

// One medium (or the audio or video of a connection) over several
// connections. Each connection sending a local medium encodes it for its
// own peer: the picture is the largest any of them sends.
vexo::nyx::MediaStats MergeMedia(
    const std::vector<vexo::nyx::MediaStats>& records) {
  vexo::nyx::MediaStats sum;
  int64_t delaySum = 0;
  int32_t delayed = 0;
  for (const vexo::nyx::MediaStats& m : records) {
    AddNetwork(m, &sum);
    if (sum.mediaType.empty())
      sum.mediaType = m.mediaType;
    if (sum.codecName.empty())
      sum.codecName = m.codecName;
    sum.inputLevel = std::max(sum.inputLevel, m.inputLevel);
    sum.outputLevel = std::max(sum.outputLevel, m.outputLevel);
    sum.frameWidth = std::max(sum.frameWidth, m.frameWidth);
    sum.frameHeight = std::max(sum.frameHeight, m.frameHeight);
    sum.frameRate = std::max(sum.frameRate, m.frameRate);
    sum.codecFrameRate = std::max(sum.codecFrameRate, m.codecFrameRate);
    sum.nacksSent += m.nacksSent;
    sum.nacksReceived += m.nacksReceived;
    sum.delayMs = std::max(sum.delayMs, m.delayMs);
    // A connection without any of it says nothing about the delay.
    if (Carried(m)) {
      delaySum += m.avgDelayMs;
      ++delayed;
    }
  }
  if (delayed > 0)
    sum.avgDelayMs = static_cast<int32_t>(delaySum / delayed);
  return sum;
}

}  // namespace

int P2PStreamSession::enableStats(bool on) {
  // The session's own collector keeps its answer (1015 before the session
  // has its connection); it collects nothing worth reading.
  const int rv = StreamSessionBase::enableStats(on);
  if (rv != 0)
    return rv;
  // Before the connections are read: one made meanwhile reads the switch.
  m_statsOn = on;
  for (const auto& connection : Connections())
    connection->enableStats(on);
  return rv;
}

int P2PStreamSession::getPduStatisticInfo(
    statistic_pdu::StatisticDataInfo& report) {
  const auto connections = Connections();
  if (connections.empty())
    return StreamSessionBase::getPduStatisticInfo(report);
  // 0 when any connection added to the report or had nothing left out.
  int rv = -1;
  const int from = report.data_infos_size();
  for (const auto& connection : connections) {
    const int one = connection->getPduStatisticInfo(report);
    if (rv != 0)
      rv = one;
  }
  // The upload is the session's: numbered as one collector would number
  // it, so that the connections' entries (each its own candidate pair's)
  // never share a number, nor start again with a connection made anew.
  std::lock_guard<std::mutex> lock(m_uploadLock);
  for (int i = from; i < report.data_infos_size(); ++i)
    m_uploadNumbering.Renumber(report.mutable_data_infos(i));
  return rv;
}

vexo::nyx::RoomStats P2PStreamSession::getRoomStats() {
  vexo::nyx::RoomStats sum;
  for (const auto& connection : Connections()) {
    const vexo::nyx::RoomStats room = connection->getRoomStats();
    AddNetwork(room, &sum);
    sum.recvBandwidth += room.recvBandwidth;
    sum.sendBandwidth += room.sendBandwidth;
    // The path shown is the first connection's that has one.
    if (sum.transportType.empty() && !room.transportType.empty()) {
      sum.transportType = room.transportType;
      sum.localAddress = room.localAddress;
      sum.remoteAddress = room.remoteAddress;
    }
  }
  return sum;
}

vexo::nyx::MediaStats P2PStreamSession::getMediaStats(
    const std::string& deviceId) {
  // Resources are one set for the session and its connections: each finds
  // the medium as the session would, and the connections that do not carry
  // it answer with an empty record.
  std::vector<vexo::nyx::MediaStats> records;
  for (const auto& connection : Connections())
    records.push_back(connection->getMediaStats(deviceId));
  return MergeMedia(records);
}

vexo::nyx::MediaStats P2PStreamSession::getAudioStats() {
  std::vector<vexo::nyx::MediaStats> records;
  for (const auto& connection : Connections())
    records.push_back(connection->getAudioStats());
  vexo::nyx::MediaStats sum = MergeMedia(records);
  sum.mediaType = "audio";
  return sum;
}

vexo::nyx::MediaStats P2PStreamSession::getVideoStats() {
  std::vector<vexo::nyx::MediaStats> records;
  for (const auto& connection : Connections())
    records.push_back(connection->getVideoStats());
  vexo::nyx::MediaStats sum = MergeMedia(records);
  sum.mediaType = "video";
  return sum;
}

}  // namespace rtcimp
