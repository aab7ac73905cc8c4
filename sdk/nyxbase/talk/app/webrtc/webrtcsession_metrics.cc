/*
 * Turns a snapshot of transport statistics into observer calls. Both functions keep no state, read
 * only the stats passed in and call metrics without a null check, so the caller must have an
 * observer.
 */
#include "talk/app/webrtc/webrtcsession_metrics.h"

#include "talk/app/webrtc/metricsobserverinterface.h"
#include "webrtc/base/inet.h"
#include "webrtc/ice/base/transport.h"

namespace webrtc {

void ReportBestConnectionState(const cricket::TransportStats& stats,
                               MetricsObserverInterface* metrics) {
  for (const cricket::TransportChannelStats& channel : stats.channel_stats) {
    for (const cricket::ConnectionInfo& info : channel.connection_infos) {
      if (!info.best_connection)
        continue;
      const int family = info.local_candidate.address().family();
      if (family == rtc::kAfInet)
        metrics->IncrementCounter(kBestConnections_IPv4);
      else if (family == rtc::kAfInet6)
        metrics->IncrementCounter(kBestConnections_IPv6);
      // The return stands outside the family test: a first best connection of another family ends
      // the search uncounted, and later ones are not tried.
      return;
    }
  }
}

void ReportNegotiatedCiphers(const cricket::TransportStats& stats,
                             MetricsObserverInterface* metrics) {
  if (stats.channel_stats.empty())
    return;
  const cricket::TransportChannelStats& first = stats.channel_stats[0];
  if (first.srtp_cipher.empty() && first.ssl_cipher.empty())
    return;
  // The content name picks a pair of histograms, one per cipher kind.
  int srtp_histogram;
  int ssl_histogram;
  if (stats.content_name == "audio") {
    srtp_histogram = kAudioSrtpCipher;
    ssl_histogram = kAudioSslCipher;
  } else if (stats.content_name == "video") {
    srtp_histogram = kVideoSrtpCipher;
    ssl_histogram = kVideoSslCipher;
  } else if (stats.content_name == "data") {
    srtp_histogram = kDataSrtpCipher;
    ssl_histogram = kDataSslCipher;
  } else {
    return;
  }
  // Each cipher is tested by itself, so a channel with only an SRTP cipher still yields its one
  // sample.
  if (!first.srtp_cipher.empty())
    metrics->AddHistogramSample(srtp_histogram, first.srtp_cipher);
  if (!first.ssl_cipher.empty())
    metrics->AddHistogramSample(ssl_histogram, first.ssl_cipher);
}

}  // namespace webrtc
