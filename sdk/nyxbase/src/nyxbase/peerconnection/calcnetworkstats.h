#pragma once

// The statistics records the session statistics keep: the public records
// with a calculator that turns the growth of their cumulative counters
// between two cycles into bit rates and loss percentages.

#include <stdint.h>

#include "nyx/nyx_types.h"

namespace rtcimp {

class CalcNetworkStats {
 public:
  // |stats| is not owned; it is the record whose counters are measured.
  explicit CalcNetworkStats(vexo::nyx::NetworkStats* stats);
  virtual ~CalcNetworkStats();

  // Takes the snapshot the next calculation measures from.
  virtual void reset();
  // Writes the five rates of the record from the growth since the snapshot
  // over |intervalMs| (at least 1). Counters that did not grow give 0.
  void calculate(int64_t intervalMs);

 protected:
  // The snapshot of |other|, measuring |stats|: a copied record measures
  // its own counters, never the source's.
  CalcNetworkStats(const CalcNetworkStats& other,
                   vexo::nyx::NetworkStats* stats);
  void copySnapshot(const CalcNetworkStats& other);

 private:
  CalcNetworkStats(const CalcNetworkStats&) = delete;
  CalcNetworkStats& operator=(const CalcNetworkStats&) = delete;

  int64_t recvBytes_ = 0;
  int64_t sendBytes_ = 0;
  int64_t lostPackets_ = 0;
  int64_t recvLostPackets_ = 0;
  int64_t sendLostPackets_ = 0;
  int64_t recvPackets_ = 0;
  int64_t sendPackets_ = 0;
  vexo::nyx::NetworkStats* stats_;
};

class RoomStatsImp : public vexo::nyx::RoomStats, public CalcNetworkStats {
 public:
  RoomStatsImp();
  RoomStatsImp(const RoomStatsImp& other);
  RoomStatsImp& operator=(const RoomStatsImp& other);

  // Snapshot, then zero.
  void reset() override;
};

class MediaStatsImp : public vexo::nyx::MediaStats, public CalcNetworkStats {
 public:
  explicit MediaStatsImp(bool local = false);
  MediaStatsImp(const MediaStatsImp& other);
  MediaStatsImp& operator=(const MediaStatsImp& other);

  // Snapshot, then zero.
  void reset() override;

  // Time stamp (ms) of the last statistics report written here, and the
  // time since the report before it (0 without one): what the counters'
  // growth spans.
  double lastTimestamp = 0;
  double spanMs = 0;
  // The medium is the local participant's.
  bool isLocal;
};

}  // namespace rtcimp
