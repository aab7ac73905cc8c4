#pragma once

#include <string>
#include <vector>

#include "talk/app/webrtc/statstypes.h"

namespace cricket {
class Candidate;
struct ConnectionInfo;
}  // namespace cricket

namespace rtc {
class SSLCertificate;
}

namespace webrtc {

// The reports of one statistics update that come straight from transport
// objects, each stamped with the update's time (ms since 1970).

// Minimum time between two updates: calls closer than this update nothing.
const double kMinStatsUpdateIntervalMs = 50.0;
bool StatsUpdateDue(double last_update_ms, double now_ms);

// The candidate's report; an existing one is returned unchanged.
StatsReport* AddCandidateReport(StatsCollection* reports,
                                const cricket::Candidate& candidate,
                                bool local,
                                double time_ms);

// The report of connection |index| of a component, with the reports of its
// two candidates.
StatsReport* AddConnectionReport(StatsCollection* reports,
                                 const std::string& transport_name,
                                 int component,
                                 int index,
                                 const StatsReport::Id& component_id,
                                 const cricket::ConnectionInfo& info,
                                 double time_ms);

// The reports of a certificate and its chain, each naming its issuer's.
// Returns the certificate's own report, or null when its digest algorithm
// or fingerprint cannot be had.
StatsReport* AddCertificateReports(StatsCollection* reports,
                                   const rtc::SSLCertificate* cert,
                                   double time_ms);

// The report of one data channel; null (with a warning) for a state outside
// connecting, open, closing and closed.
StatsReport* AddDataChannelReport(StatsCollection* reports,
                                  int id,
                                  const std::string& label,
                                  const std::string& protocol,
                                  int state,
                                  double time_ms);

// The reports one track's statistics request receives: the session report
// (when there is one), the track's report and, only when that exists, every
// local SSRC report of the track. An empty track id selects every report.
std::vector<const StatsReport*> SelectTrackReports(
    const StatsCollection& reports,
    const std::string& session_id,
    const std::string& track_id);

// "host", "serverreflexive", "peerreflexive", "relayed" or "unknown".
const char* CandidateTypeToStatsType(const std::string& candidate_type);
// "lan", "wlan", ... for an adapter type bit; "" for others.
const char* AdapterTypeToStatsType(int adapter_type);

}  // namespace webrtc
