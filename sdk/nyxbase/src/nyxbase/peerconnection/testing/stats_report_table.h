#pragma once

// Statistics report lists as a peer connection's GetStats hands them out,
// built from a table: candidate pairs, the bandwidth estimate and SSRC
// reports, each with the values a test names.
//
//   StatsReportTable table;
//   table.Pair(PairRow{}).Bwe(300000, 250000);
//   table.Ssrc(1111, "u1_cam_main", {{kBytesSent, 5000}});
//   collector->OnComplete(table.Build(1000.0));

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "talk/app/webrtc/peerconnectioninterface.h"
#include "talk/app/webrtc/statstypes.h"
#include "talk/app/webrtc/statsvaluenames.h"

namespace rtcimp {
namespace testing {

// One value of a report, typed as the peer connection stores it.
struct StatsValueRow {
  enum Kind { kInt, kInt64, kFloat, kString, kBool };

  StatsValueRow(webrtc::StatsReport::StatsValueName n, int v)
      : name(n), kind(kInt), number(v) {}
  StatsValueRow(webrtc::StatsReport::StatsValueName n, int64_t v)
      : name(n), kind(kInt64), number(v) {}
  StatsValueRow(webrtc::StatsReport::StatsValueName n, float v)
      : name(n), kind(kFloat), decimal(v) {}
  StatsValueRow(webrtc::StatsReport::StatsValueName n, const char* v)
      : name(n), kind(kString), text(v) {}
  StatsValueRow(webrtc::StatsReport::StatsValueName n, const std::string& v)
      : name(n), kind(kString), text(v) {}
  StatsValueRow(webrtc::StatsReport::StatsValueName n, bool v)
      : name(n), kind(kBool), flag(v) {}

  webrtc::StatsReport::StatsValueName name;
  Kind kind;
  int64_t number = 0;
  float decimal = 0;
  std::string text;
  bool flag = false;
};

// A candidate pair: active and readable (so accepted) unless told not.
struct PairRow {
  bool active = true;
  bool readable = true;
  bool writable = true;
  int64_t bytesReceived = 0;
  int64_t bytesSent = 0;
  int64_t packetsReceived = 0;
  int64_t packetsSent = 0;
  int64_t rtt = 0;
  std::string transport = "udp";
  std::string local = "127.0.0.1:5000";
  std::string remote = "127.0.0.1:6000";
  std::string localType = "local";
  std::string remoteType = "local";
  std::string channelId = "Channel-audio-1";
};

class StatsReportTable {
 public:
  StatsReportTable& Pair(const PairRow& p) {
    using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
    Row row{webrtc::StatsReport::NewConnectionId(
                "audio", 1, static_cast<int>(rows_.size())),
            {}};
    row.values = {{kActiveConnection, p.active},
                  {kReadable, p.readable},
                  {kWritable, p.writable},
                  {kBytesReceived, p.bytesReceived},
                  {kBytesSent, p.bytesSent},
                  {kPacketsSent, p.packetsSent},
                  {kRtt, p.rtt},
                  {kTransportType, p.transport},
                  {kLocalAddress, p.local},
                  {kRemoteAddress, p.remote},
                  {kLocalCandidateType, p.localType},
                  {kRemoteCandidateType, p.remoteType},
                  {kChannelId, p.channelId}};
    // Ours reports no received packets for a pair, but the statistics read
    // them when present.
    if (p.packetsReceived)
      row.values.push_back({kPacketsReceived, p.packetsReceived});
    rows_.push_back(std::move(row));
    return *this;
  }

  StatsReportTable& Bwe(int recvBps, int sendBps) {
    using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
    rows_.push_back(Row{webrtc::StatsReport::NewBweId(),
                        {{kAvailableReceiveBandwidth, recvBps},
                         {kAvailableSendBandwidth, sendBps}}});
    return *this;
  }

  // An "ssrc" report with its ssrc, track id (none when empty), a transport
  // id and |values|.
  StatsReportTable& Ssrc(int64_t ssrc,
                         const std::string& trackId,
                         std::vector<StatsValueRow> values = {}) {
    using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
    Row row{webrtc::StatsReport::NewTypedStringId(
                webrtc::StatsReport::kStatsReportTypeSsrc,
                std::to_string(ssrc) + "_" + std::to_string(rows_.size())),
            {{kSsrc, ssrc}}};
    if (!trackId.empty())
      row.values.push_back({kTrackId, trackId});
    row.transport = true;
    for (auto& v : values)
      row.values.push_back(std::move(v));
    rows_.push_back(std::move(row));
    return *this;
  }

  // A report of another type, which the statistics pass over.
  StatsReportTable& Other(webrtc::StatsReport::StatsType type,
                          std::vector<StatsValueRow> values = {}) {
    rows_.push_back(
        Row{webrtc::StatsReport::NewTypedStringId(
                type, "other" + std::to_string(rows_.size())),
            std::move(values)});
    return *this;
  }

  // Every report stamped |timestampMs|, as one refresh stamps them.
  webrtc::StatsReports Build(double timestampMs) const {
    using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
    webrtc::StatsReports out;
    for (const Row& row : rows_) {
      auto report = std::make_shared<webrtc::StatsReport>(row.id);
      report->set_timestamp(timestampMs);
      for (const StatsValueRow& v : row.values) {
        switch (v.kind) {
          case StatsValueRow::kInt:
            report->AddInt(v.name, static_cast<int>(v.number));
            break;
          case StatsValueRow::kInt64:
            report->AddInt64(v.name, v.number);
            break;
          case StatsValueRow::kFloat:
            report->AddFloat(v.name, v.decimal);
            break;
          case StatsValueRow::kString:
            report->AddString(v.name, v.text);
            break;
          case StatsValueRow::kBool:
            report->AddBoolean(v.name, v.flag);
            break;
        }
      }
      if (row.transport) {
        report->AddId(kTransportId,
                      webrtc::StatsReport::NewTypedStringId(
                          webrtc::StatsReport::kStatsReportTypeComponent,
                          "audio-1"));
      }
      out.push_back(std::move(report));
    }
    return out;
  }

  size_t size() const { return rows_.size(); }

 private:
  struct Row {
    webrtc::StatsReport::Id id;
    std::vector<StatsValueRow> values;
    bool transport = false;
  };

  std::vector<Row> rows_;
};

}  // namespace testing
}  // namespace rtcimp
