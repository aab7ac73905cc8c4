#pragma once

// The statistics report of a session for upload: each statistics cycle
// becomes one list of entries (the connection in use, then one entry per
// measured stream), and the room's upload takes from the last list the
// entries it has not had yet, numbered per stream.
//
// Not locked: the session statistics guard it with their own lock.

#include <stdint.h>

#include <map>
#include <string>
#include <utility>

#include "statistic.pb.h"
#include "talk/app/webrtc/statstypes.h"

namespace rtcimp {

// The numbers of an upload's entries: per ssrc (the connection's entry
// under 0), each entry reported counts on from the ones of its ssrc
// before it. A stream's first reported entry is its second number, the
// connection's first has none.
class UploadNumbering {
 public:
  // The ssrc an entry is numbered under.
  static int64_t KeyOf(const statistic_pdu::StatisticMediaInfo& entry);
  // A stream of |key| was measured.
  void Measured(int64_t key) { counts_.emplace(key, 1); }
  // |entry|, as measured, is reported: it takes the next number of |key|.
  void Number(int64_t key, statistic_pdu::StatisticMediaInfo* entry);
  // An entry another numbering reported is numbered anew by this one, as
  // if it had measured and reported it.
  void Renumber(statistic_pdu::StatisticMediaInfo* entry);

 private:
  std::map<int64_t, int> counts_;
};

class StatisticReport {
 public:
  // |owner| names the collector in the log lines.
  explicit StatisticReport(const void* owner);

  // A new working list whose first entry is the connection's.
  void BeginCycle();
  // A candidate pair's flags go into the connection's entry; an active and
  // readable pair fills the rest of it (the last such pair wins). Returns
  // whether the pair was accepted.
  bool AddCandidatePair(const webrtc::StatsReport& pair);
  // The entry of one RTP stream of the medium on |deviceId|, by kind: sent
  // when |local|, audio or video.
  void AddStream(const webrtc::StatsReport& ssrc,
                 const std::string& deviceId,
                 bool audio,
                 bool local);
  // The working list becomes the one the upload reads.
  void EndCycle();

  // Appends to |out| each entry of the last cycle not reported before: one
  // per kind, stream and time stamp. An entry without its measurement or
  // time stamp is left out. Returns 0, or 1000 when entries were left out
  // and nothing was appended.
  int GetPduStatisticInfo(statistic_pdu::StatisticDataInfo& out);

 private:
  const void* owner_;
  statistic_pdu::StatisticDataInfo working_;
  statistic_pdu::StatisticDataInfo stored_;
  UploadNumbering numbering_;
  // Per kind and ssrc: the time stamp last reported.
  std::map<std::pair<int, int64_t>, int64_t> reported_;
};

}  // namespace rtcimp
