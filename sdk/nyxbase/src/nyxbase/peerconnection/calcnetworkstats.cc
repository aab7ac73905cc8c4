#include "src/nyxbase/peerconnection/calcnetworkstats.h"

namespace rtcimp {
namespace {

// |part| of |whole| in percent when both grew, else 0.
int32_t Percent(int64_t part, int64_t whole) {
  if (part <= 0 || whole <= 0)
    return 0;
  return static_cast<int32_t>(part * 100 / whole);
}

int32_t Bitrate(int64_t bytes, int64_t intervalMs) {
  if (bytes <= 0)
    return 0;
  return static_cast<int32_t>(bytes * 8 * 1000 / intervalMs);
}

}  // namespace

CalcNetworkStats::CalcNetworkStats(vexo::nyx::NetworkStats* stats)
    : stats_(stats) {}

CalcNetworkStats::CalcNetworkStats(const CalcNetworkStats& other,
                                   vexo::nyx::NetworkStats* stats)
    : stats_(stats) {
  copySnapshot(other);
}

CalcNetworkStats::~CalcNetworkStats() {}

void CalcNetworkStats::copySnapshot(const CalcNetworkStats& other) {
  recvBytes_ = other.recvBytes_;
  sendBytes_ = other.sendBytes_;
  lostPackets_ = other.lostPackets_;
  recvLostPackets_ = other.recvLostPackets_;
  sendLostPackets_ = other.sendLostPackets_;
  recvPackets_ = other.recvPackets_;
  sendPackets_ = other.sendPackets_;
}

void CalcNetworkStats::reset() {
  recvBytes_ = stats_->recvBytes;
  sendBytes_ = stats_->sendBytes;
  lostPackets_ = stats_->lostPackets;
  recvLostPackets_ = stats_->recvLostPackets;
  sendLostPackets_ = stats_->sendLostPackets;
  recvPackets_ = stats_->recvPackets;
  sendPackets_ = stats_->sendPackets;
}

void CalcNetworkStats::calculate(int64_t intervalMs) {
  if (intervalMs < 1)
    return;
  vexo::nyx::NetworkStats& s = *stats_;
  const int64_t recvBytes = s.recvBytes - recvBytes_;
  const int64_t sendBytes = s.sendBytes - sendBytes_;
  const int64_t lost = s.lostPackets - lostPackets_;
  const int64_t recvLost = s.recvLostPackets - recvLostPackets_;
  const int64_t sendLost = s.sendLostPackets - sendLostPackets_;
  const int64_t recvPackets = s.recvPackets - recvPackets_;
  const int64_t sendPackets = s.sendPackets - sendPackets_;
  s.recvBitrate = Bitrate(recvBytes, intervalMs);
  s.sendBitrate = Bitrate(sendBytes, intervalMs);
  s.lostRate = Percent(lost, recvPackets + sendPackets + lost);
  s.recvLostRate = Percent(recvLost, recvPackets + recvLost);
  s.sendLostRate = Percent(sendLost, sendPackets + sendLost);
}

RoomStatsImp::RoomStatsImp() : CalcNetworkStats(this) {}

RoomStatsImp::RoomStatsImp(const RoomStatsImp& other)
    : RoomStats(other), CalcNetworkStats(other, this) {}

RoomStatsImp& RoomStatsImp::operator=(const RoomStatsImp& other) {
  if (this != &other) {
    RoomStats::operator=(other);
    copySnapshot(other);
  }
  return *this;
}

void RoomStatsImp::reset() {
  CalcNetworkStats::reset();
  RoomStats::reset();
}

MediaStatsImp::MediaStatsImp(bool local)
    : CalcNetworkStats(this), isLocal(local) {}

MediaStatsImp::MediaStatsImp(const MediaStatsImp& other)
    : MediaStats(other),
      CalcNetworkStats(other, this),
      lastTimestamp(other.lastTimestamp),
      spanMs(other.spanMs),
      isLocal(other.isLocal) {}

MediaStatsImp& MediaStatsImp::operator=(const MediaStatsImp& other) {
  if (this != &other) {
    MediaStats::operator=(other);
    copySnapshot(other);
    lastTimestamp = other.lastTimestamp;
    spanMs = other.spanMs;
    isLocal = other.isLocal;
  }
  return *this;
}

void MediaStatsImp::reset() {
  CalcNetworkStats::reset();
  MediaStats::reset();
}

}  // namespace rtcimp
