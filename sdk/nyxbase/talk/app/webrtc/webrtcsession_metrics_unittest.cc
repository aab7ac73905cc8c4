/*
 * Checks the two metrics functions on hand-built transport statistics, without a session or
 * network. A recording observer writes each call down as text, so one comparison of string lists
 * covers which calls came, their values and their order. Each case uses a fresh observer, which
 * keeps events from leaking between cases.
 */
#include "talk/app/webrtc/webrtcsession_metrics.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/metricsobserverinterface.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/ice/base/transport.h"

namespace webrtc {
namespace {

// Writes the raw enum numbers, for example "count 2", so the expectations also pin the numeric
// values of the counters and histograms. The reference counting comes from the RefCountedObject
// wrapper at creation.
class RecordingMetrics : public MetricsObserverInterface {
 public:
  void IncrementCounter(int counter) override {
    events.push_back("count " + std::to_string(counter));
  }
  void AddHistogramSample(int histogram, const std::string& value) override {
    events.push_back("sample " + std::to_string(histogram) + " " + value);
  }
  std::vector<std::string> events;
};

typedef std::vector<std::string> Events;

// The port is the same throughout, as only the address family and the best flag matter to the code
// under test.
cricket::ConnectionInfo Connection(const char* ip, bool best) {
  cricket::ConnectionInfo info;
  info.best_connection = best;
  info.local_candidate.set_address(rtc::SocketAddress(ip, 5000));
  return info;
}

// Case one skips a connection that isn't best and counts the IPv6 one, ignoring the IPv4 best in
// the next channel. Case two passes over an empty channel and stops at its first best, IPv4. Case
// three has no best connection and expects no events.
TEST(SessionMetricsTest, FirstBestConnectionDecidesTheFamily) {
  struct Case {
    std::vector<std::vector<cricket::ConnectionInfo>> channels;
    Events expected;
  } cases[] = {
      {{{Connection("10.0.0.1", false), Connection("::1", true)},
        {Connection("10.0.0.2", true)}},
       {"count 3"}},
      {{{}, {Connection("10.0.0.2", true), Connection("::1", true)}},
       {"count 2"}},
      {{{Connection("10.0.0.1", false)}}, {}},
  };
  for (const Case& c : cases) {
    cricket::TransportStats stats;
    for (const auto& infos : c.channels) {
      cricket::TransportChannelStats channel;
      channel.connection_infos = infos;
      stats.channel_stats.push_back(channel);
    }
    rtc::scoped_refptr<RecordingMetrics> metrics(
        new rtc::RefCountedObject<RecordingMetrics>());
    ReportBestConnectionState(stats, metrics);
    EXPECT_EQ(c.expected, metrics->events);
  }
}

// The cases cover both ciphers, each one alone, an unknown content name and two empty ciphers.
TEST(SessionMetricsTest, CiphersGoToTheContentsHistograms) {
  struct Case {
    const char* content;
    const char* srtp;
    const char* ssl;
    Events expected;
  } cases[] = {
      {"audio", "AES_CM_128_HMAC_SHA1_80",
       "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256",
       {"sample 5 AES_CM_128_HMAC_SHA1_80",
        "sample 6 TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256"}},
      {"video", "AES_CM_128_HMAC_SHA1_32", "", {"sample 7 AES_CM_128_HMAC_SHA1_32"}},
      {"data", "", "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384",
       {"sample 10 TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"}},
      {"screen", "AES_CM_128_HMAC_SHA1_80", "TLS_X", {}},
      {"audio", "", "", {}},
  };
  for (const Case& c : cases) {
    cricket::TransportStats stats;
    stats.content_name = c.content;
    cricket::TransportChannelStats channel;
    channel.srtp_cipher = c.srtp;
    channel.ssl_cipher = c.ssl;
    stats.channel_stats.push_back(channel);
    // Only the first channel counts.
    cricket::TransportChannelStats second;
    // If the code read past the first channel, "OTHER" would show up in the recorded events.
    second.srtp_cipher = "OTHER";
    stats.channel_stats.push_back(second);
    rtc::scoped_refptr<RecordingMetrics> metrics(
        new rtc::RefCountedObject<RecordingMetrics>());
    ReportNegotiatedCiphers(stats, metrics);
    EXPECT_EQ(c.expected, metrics->events) << c.content;
  }
  rtc::scoped_refptr<RecordingMetrics> metrics(
      new rtc::RefCountedObject<RecordingMetrics>());
  // Statistics without channels must return before the first channel is accessed.
  ReportNegotiatedCiphers(cricket::TransportStats(), metrics);
  EXPECT_TRUE(metrics->events.empty());
}

}  // namespace
}  // namespace webrtc
