#pragma once

// What the session reports to the metrics observer when ICE first
// completes on a transport.

namespace cricket {
struct TransportStats;
}

namespace webrtc {

class MetricsObserverInterface;

// The address family of the first best connection: counter 2 for IPv4, 3
// for IPv6, nothing otherwise.
void ReportBestConnectionState(const cricket::TransportStats& stats,
                               MetricsObserverInterface* metrics);

// The first channel's SRTP and SSL cipher texts into the histograms of the
// transport's content ("audio", "video", "data"); nothing for other names.
void ReportNegotiatedCiphers(const cricket::TransportStats& stats,
                             MetricsObserverInterface* metrics);

}  // namespace webrtc
