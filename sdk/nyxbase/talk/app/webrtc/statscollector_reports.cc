#include "talk/app/webrtc/statscollector_reports.h"

#include <memory>
#include <vector>

#include "talk/app/webrtc/statsvaluenames.h"
#include "webrtc/base/base64.h"
#include "webrtc/base/buffer.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/ice/base/candidate.h"
#include "webrtc/ice/base/transportchannel.h"

namespace webrtc {
namespace {

using namespace stats_value;  // NOLINT(build/namespaces)

const char* DataStateString(int state) {
  switch (state) {
    case 0:
      return "connecting";
    case 1:
      return "open";
    case 2:
      return "closing";
    case 3:
      return "closed";
  }
  return nullptr;
}

StatsReport* AddOneCertificateReport(StatsCollection* reports,
                                     const rtc::SSLCertificate& cert,
                                     const StatsReport* issuer,
                                     double time_ms) {
  std::string algorithm;
  if (!cert.GetSignatureDigestAlgorithm(&algorithm))
    return nullptr;
  std::unique_ptr<rtc::SSLFingerprint> fp(
      rtc::SSLFingerprint::Create(algorithm, &cert));
  if (!fp)
    return nullptr;
  std::string fingerprint = fp->GetRfc4572Fingerprint();
  rtc::Buffer der;
  cert.ToDER(&der);
  StatsReport* report = reports->ReplaceOrAdd(StatsReport::NewTypedStringId(
      StatsReport::kStatsReportTypeCertificate, fingerprint));
  report->set_timestamp(time_ms);
  report->AddString(kFingerprint, fingerprint);
  report->AddString(kFingerprintAlgorithm, algorithm);
  report->AddString(kDer, rtc::Base64::Encode(std::string(
                              reinterpret_cast<const char*>(der.data()),
                              der.size())));
  if (issuer)
    report->AddId(kIssuerId, issuer->id());
  return report;
}

}  // namespace

bool StatsUpdateDue(double last_update_ms, double now_ms) {
  return last_update_ms == 0.0 ||
         now_ms >= last_update_ms + kMinStatsUpdateIntervalMs;
}

const char* CandidateTypeToStatsType(const std::string& type) {
  if (type == "local")
    return "host";
  if (type == "stun")
    return "serverreflexive";
  if (type == "prflx")
    return "peerreflexive";
  if (type == "relay")
    return "relayed";
  return "unknown";
}

const char* AdapterTypeToStatsType(int adapter_type) {
  switch (adapter_type) {
    case 0:
      return "unknown";
    case 1:
      return "lan";
    case 2:
      return "wlan";
    case 4:
      return "wwan";
    case 8:
      return "vpn";
    case 16:
      return "loopback";
  }
  return "";
}

StatsReport* AddCandidateReport(StatsCollection* reports,
                                const cricket::Candidate& candidate,
                                bool local,
                                double time_ms) {
  StatsReport::Id id = StatsReport::NewCandidateId(local, candidate.id());
  StatsReport* report = reports->Find(id);
  if (report)
    return report;
  report = reports->InsertNew(id);
  report->set_timestamp(time_ms);
  if (local) {
    report->AddString(kCandidateNetworkType,
                      AdapterTypeToStatsType(candidate.network_type()));
  }
  report->AddString(kCandidateIPAddress, candidate.address().ipaddr().ToString());
  report->AddString(kCandidatePortNumber,
                    std::to_string(candidate.address().port()));
  report->AddInt(kCandidatePriority, static_cast<int>(candidate.priority()));
  report->AddString(kCandidateType, CandidateTypeToStatsType(candidate.type()));
  report->AddString(kCandidateTransportType, candidate.protocol());
  return report;
}

StatsReport* AddConnectionReport(StatsCollection* reports,
                                 const std::string& transport_name,
                                 int component,
                                 int index,
                                 const StatsReport::Id& component_id,
                                 const cricket::ConnectionInfo& info,
                                 double time_ms) {
  StatsReport* report = reports->ReplaceOrAdd(
      StatsReport::NewConnectionId(transport_name, component, index));
  report->set_timestamp(time_ms);
  report->AddBoolean(kActiveConnection, info.best_connection);
  report->AddBoolean(kReadable, info.readable);
  report->AddBoolean(kWritable, info.writable);
  report->AddId(kChannelId, component_id);
  report->AddId(kLocalCandidateId,
                AddCandidateReport(reports, info.local_candidate, true, time_ms)
                    ->id());
  report->AddId(
      kRemoteCandidateId,
      AddCandidateReport(reports, info.remote_candidate, false, time_ms)->id());
  report->AddInt64(kBytesReceived, static_cast<int64_t>(info.recv_total_bytes));
  report->AddInt64(kBytesSent, static_cast<int64_t>(info.sent_total_bytes));
  report->AddInt64(kPacketsSent, static_cast<int64_t>(info.sent_total_packets));
  report->AddInt64(kRtt, static_cast<int64_t>(info.rtt));
  report->AddInt64(kSendPacketsDiscarded,
                   static_cast<int64_t>(info.sent_discarded_packets));
  report->AddString(kLocalAddress, info.local_candidate.address().ToString());
  report->AddString(kRemoteAddress, info.remote_candidate.address().ToString());
  report->AddString(kLocalCandidateType, info.local_candidate.type());
  report->AddString(kRemoteCandidateType, info.remote_candidate.type());
  report->AddString(kTransportType, info.local_candidate.protocol());
  return report;
}

StatsReport* AddCertificateReports(StatsCollection* reports,
                                   const rtc::SSLCertificate* cert,
                                   double time_ms) {
  if (!cert)
    return nullptr;
  StatsReport* first_issuer = nullptr;
  rtc::SSLCertChain* raw_chain = nullptr;
  if (cert->GetChain(&raw_chain)) {
    std::unique_ptr<rtc::SSLCertChain> chain(raw_chain);
    if (chain && chain->GetSize() > 0) {
      // From the root down, so each certificate can name its issuer's.
      StatsReport* issuer = nullptr;
      for (size_t i = chain->GetSize(); i-- > 0;)
        issuer = AddOneCertificateReport(reports, chain->Get(i), issuer,
                                         time_ms);
      first_issuer = issuer;
    }
  }
  return AddOneCertificateReport(reports, *cert, first_issuer, time_ms);
}

std::vector<const StatsReport*> SelectTrackReports(
    const StatsCollection& reports,
    const std::string& session_id,
    const std::string& track_id) {
  std::vector<const StatsReport*> out;
  if (track_id.empty()) {
    out.assign(reports.begin(), reports.end());
    return out;
  }
  if (const StatsReport* session = reports.Find(StatsReport::NewTypedStringId(
          StatsReport::kStatsReportTypeSession, session_id)))
    out.push_back(session);
  const StatsReport* track = reports.Find(StatsReport::NewTypedStringId(
      StatsReport::kStatsReportTypeTrack, track_id));
  if (!track)
    return out;
  out.push_back(track);
  for (const StatsReport* r : reports) {
    if (r->type() != StatsReport::kStatsReportTypeSsrc)
      continue;
    const StatsReport::Value* v = r->FindValue(kTrackId);
    if (v && v->ToString() == track_id)
      out.push_back(r);
  }
  return out;
}

StatsReport* AddDataChannelReport(StatsCollection* reports,
                                  int id,
                                  const std::string& label,
                                  const std::string& protocol,
                                  int state,
                                  double time_ms) {
  const char* state_text = DataStateString(state);
  if (!state_text) {
    // Skipped rather than fatal: one odd channel must not end the update.
    LOG(LS_WARNING) << "Unknown DataChannel state: " << state;
    return nullptr;
  }
  StatsReport* report = reports->ReplaceOrAdd(
      StatsReport::NewTypedIntId(StatsReport::kStatsReportTypeDataChannel, id));
  report->set_timestamp(time_ms);
  report->AddString(kLabel, label);
  report->AddInt(kDataChannelId, id);
  report->AddString(kProtocol, protocol);
  report->AddString(kState, state_text);
  return report;
}

}  // namespace webrtc
