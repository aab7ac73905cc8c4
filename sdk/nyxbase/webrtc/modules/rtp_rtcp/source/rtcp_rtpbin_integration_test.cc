// A GStreamer rtpbin session and one of ours on 127.0.0.1 exchange RTP and
// RTCP both ways: SR, RR, SDES and BYE. Each side must have parsed the
// other's reports (rtpbin's receiver reports carry our SR's time as their
// LSR and its log shows our BYE; we take its SR, CNAME and BYE), and the
// round trip we measure from its reports matches the delay this test
// injects into its RTCP on the way to us. Runs in real time: the peer does.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/testing/port_reservation.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/peer_process.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"
#include "webrtc/modules/rtp_rtcp/testing/udp_loopback.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const uint32_t kOurSsrc = 0xAABBCC01;
const int64_t kInjectedDelayMs = 40;

// The peer's log lines about BYE, for a failure message.
std::string ByeLines(const std::string& log) {
  std::string lines;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos)
      end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.find("BYE") != std::string::npos)
      lines += "\n" + line;
    start = end + 1;
  }
  return lines;
}

class UdpTransport : public Transport {
 public:
  UdpTransport(int rtp_port, int rtcp_port)
      : rtp_(rtp_port), rtcp_(rtcp_port) {}
  int SendPacket(int, const void* data, size_t len) override {
    return rtp_.Send(static_cast<const uint8_t*>(data), len)
               ? static_cast<int>(len)
               : -1;
  }
  int SendRTCPPacket(int, const void* data, size_t len) override {
    ++rtcp_sent;
    return rtcp_.Send(static_cast<const uint8_t*>(data), len)
               ? static_cast<int>(len)
               : -1;
  }
  int rtcp_sent = 0;

 private:
  testing::UdpSender rtp_;
  testing::UdpSender rtcp_;
};

// The real clock, held back while a delayed datagram is handed over late:
// the receiver then sees it at the moment it was due, so that the loop's own
// lateness does not count as round trip.
class DueTimeClock : public Clock {
 public:
  explicit DueTimeClock(Clock* real) : real_(real) {}
  int64_t TimeInMilliseconds() const override {
    return real_->TimeInMilliseconds() - back_ms_;
  }
  int64_t TimeInMicroseconds() const override {
    return real_->TimeInMicroseconds() - back_ms_ * 1000;
  }
  void CurrentNtp(uint32_t& seconds, uint32_t& fractions) const override {
    const int64_t ms = CurrentNtpInMilliseconds();
    seconds = static_cast<uint32_t>(ms / 1000);
    fractions = static_cast<uint32_t>((ms % 1000) * 4294967.296);
  }
  int64_t CurrentNtpInMilliseconds() const override {
    return real_->CurrentNtpInMilliseconds() - back_ms_;
  }
  void set_back_ms(int64_t ms) { back_ms_ = ms; }

 private:
  Clock* const real_;
  int64_t back_ms_ = 0;
};

class SenderGlue : public RtcpReceiverModule {
 public:
  explicit SenderGlue(RTCPSender* sender) : sender_(sender) {}
  void OnRequestSendReport() override {}
  void OnReceivedNACK(const std::vector<uint16_t>&) override {}
  int32_t SetTMMBN(const TmmbrSet*) override { return 0; }
  int64_t SendTimeOfSendReport(uint32_t send_report) override {
    return sender_->SendTimeOfSendReport(send_report);
  }
  bool SendTimeOfXrRrReport(uint32_t mid_ntp, int64_t* ms) const override {
    return sender_->SendTimeOfXrRrReport(mid_ntp, ms);
  }

 private:
  RTCPSender* sender_;
};

TEST(RtcpRtpbinIntegrationTest, ExchangesReportsAndMeasuresTheRoundTrip) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::HasGstElements({"rtpbin"}),
                   "GStreamer's rtpbin");
  testing::UdpReceiver our_rtp(0);
  testing::UdpReceiver our_rtcp(0);
  ASSERT_TRUE(our_rtp.ok() && our_rtcp.ok());
  // Held until rtpbin's udpsrc elements have bound them, so that no
  // parallel test gets them.
  rtc::PortReservation their_rtp_hold;
  rtc::PortReservation their_rtcp_hold;
  const int their_rtp = their_rtp_hold.port();
  const int their_rtcp = their_rtcp_hold.port();
  ASSERT_TRUE(their_rtp > 0 && their_rtcp > 0);

  char dir[] = "/tmp/rtpbinXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string log = std::string(dir) + "/gst.log";
  const std::string ours = "127.0.0.1";
  // rtpbin's debug log tells that it took our BYE.
  setenv("GST_DEBUG", "rtpsession:5,rtpsource:5", 1);
  setenv("GST_DEBUG_NO_COLOR", "1", 1);
  testing::PeerProcess gst;
  ASSERT_TRUE(gst.Start(
      {"gst-launch-1.0", "-e", "rtpbin", "name=rtpbin",
       "audiotestsrc", "is-live=true", "num-buffers=160", "!", "audioconvert", "!",
       "audio/x-raw,rate=8000,channels=1", "!", "mulawenc", "!",
       "rtppcmupay", "!", "rtpbin.send_rtp_sink_0",
       "rtpbin.send_rtp_src_0", "!", "udpsink", "host=" + ours,
       "port=" + std::to_string(our_rtp.port()),
       "rtpbin.send_rtcp_src_0", "!", "udpsink", "host=" + ours,
       "port=" + std::to_string(our_rtcp.port()), "sync=false",
       "async=false",
       "udpsrc", "port=" + std::to_string(their_rtp),
       "caps=application/x-rtp,media=audio,clock-rate=8000,"
       "encoding-name=PCMU,payload=0",
       "!", "rtpbin.recv_rtp_sink_0",
       "rtpbin.", "!", "rtppcmudepay", "!", "fakesink",
       "udpsrc", "port=" + std::to_string(their_rtcp), "!",
       "rtpbin.recv_rtcp_sink_0"},
      log));

  Clock* clock = Clock::GetRealTimeClock();
  // udpsrc binds the wildcard address: our hold on 127.0.0.1 would take
  // the datagrams, so it goes once the peer is bound.
  const int64_t wait_start = clock->TimeInMilliseconds();
  while ((testing::UdpPortBindings(their_rtp) < 2 ||
          testing::UdpPortBindings(their_rtcp) < 2) &&
         clock->TimeInMilliseconds() - wait_start < 10000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  their_rtp_hold.Release();
  their_rtcp_hold.Release();
  std::unique_ptr<ReceiveStatistics> statistics(
      ReceiveStatistics::Create(clock));
  UdpTransport transport(their_rtp, their_rtcp);
  RTCPSender sender(0, true, clock, statistics.get(), nullptr);
  SenderGlue glue(&sender);
  DueTimeClock receiver_clock(clock);
  RTCPReceiver receiver(0, &receiver_clock, false, nullptr, nullptr, nullptr,
                        &glue);
  sender.RegisterSendTransport(&transport);
  sender.SetSSRC(kOurSsrc);
  sender.SetCNAME("nyx@127.0.0.1");
  sender.SetRTCPStatus(kRtcpModeCompound);
  receiver.SetSsrcs(kOurSsrc, {kOurSsrc});

  RtcpFeedbackState feedback;
  feedback.frequency_hz = 8000;
  sender.SetSendingStatus(feedback, true);

  uint32_t their_ssrc = 0;
  int their_reports_about_us = 0;
  int64_t rtt = -1;
  std::string cname;
  bool got_bye = false;
  bool sent_bye = false;
  std::deque<std::pair<int64_t, std::vector<uint8_t>>> delayed_rtcp;
  const auto deliver_due_rtcp = [&](bool all) {
    while (!delayed_rtcp.empty() &&
           (all || delayed_rtcp.front().first <= clock->TimeInMilliseconds())) {
      const std::vector<uint8_t>& data = delayed_rtcp.front().second;
      const int64_t late_ms =
          clock->TimeInMilliseconds() - delayed_rtcp.front().first;
      receiver_clock.set_back_ms(all || late_ms < 0 ? 0 : late_ms);
      RtcpPacketInfo info;
      RtcpCompoundParser parser(data.data(), data.size(), false);
      if (parser.Valid()) {
        receiver.IncomingRTCPPacket(info, &parser);
        receiver.TriggerCallbacksFromRTCPPacket(info);
        for (const RtcpReportBlock& block : info.report_blocks) {
          if (block.sourceSSRC == kOurSsrc && block.lastSR != 0)
            ++their_reports_about_us;
        }
      }
      delayed_rtcp.pop_front();
      receiver_clock.set_back_ms(0);
    }
  };

  const int64_t start_ms = clock->TimeInMilliseconds();
  int64_t next_rtp_ms = start_ms;
  uint16_t seq = 0;
  uint32_t timestamp = 0;
  while (clock->TimeInMilliseconds() - start_ms < 30000) {
    const int64_t now = clock->TimeInMilliseconds();
    if (now >= next_rtp_ms && !sent_bye) {
      std::vector<uint8_t> packet = testing::RtpPacketBuilder()
                                        .PayloadType(0)
                                        .Seq(seq++)
                                        .Timestamp(timestamp)
                                        .Ssrc(kOurSsrc)
                                        .Payload(160, 0xFF)
                                        .Build();
      transport.SendPacket(0, packet.data(), packet.size());
      sender.SetLastRtpTime(timestamp, now);
      timestamp += 160;
      ++feedback.packets_sent;
      feedback.media_bytes_sent += 160;
      next_rtp_ms += 20;
    }
    std::vector<uint8_t> datagram;
    while (our_rtp.Receive(&datagram, 0)) {
      RTPHeader header;
      if (!ParseRtpHeader(datagram.data(), datagram.size(), &header, nullptr))
        continue;
      if (their_ssrc == 0) {
        their_ssrc = header.ssrc;
        receiver.SetRemoteSSRC(their_ssrc);
        sender.SetRemoteSSRC(their_ssrc);
      }
      header.payload_type_frequency = 8000;
      statistics->IncomingPacket(header, datagram.size(), false);
    }
    while (our_rtcp.Receive(&datagram, 0)) {
      // Their RTCP reaches our receiver |kInjectedDelayMs| late.
      delayed_rtcp.emplace_back(clock->TimeInMilliseconds() + kInjectedDelayMs,
                                datagram);
    }
    deliver_due_rtcp(false);
    if (sender.TimeToSendRTCPReport()) {
      receiver.NTP(nullptr, nullptr, &feedback.last_rr_ntp_secs,
                   &feedback.last_rr_ntp_frac, nullptr);
      uint32_t remote_secs = 0, remote_frac = 0;
      receiver.NTP(&remote_secs, &remote_frac, nullptr, nullptr, nullptr);
      feedback.remote_sr = (remote_secs << 16) | (remote_frac >> 16);
      sender.SendRTCP(feedback, kRtcpKindReport);
    }
    // The smallest round trip over all of rtpbin's reports: scheduling
    // delays on a loaded machine only ever add to a single one.
    int64_t min_rtt = 0;
    if (their_ssrc != 0 &&
        receiver.RTT(their_ssrc, nullptr, nullptr, &min_rtt, nullptr) == 0 &&
        min_rtt > 0) {
      rtt = min_rtt;
    }
    // Our BYE at 17 s, while rtpbin still listens.
    if (!sent_bye && clock->TimeInMilliseconds() - start_ms >= 17000 &&
        their_reports_about_us >= 2 && rtt > 0) {
      receiver.CNAME(their_ssrc, &cname);
      const int rtcp_before_bye = transport.rtcp_sent;
      EXPECT_EQ(0, sender.SetSendingStatus(feedback, false));
      EXPECT_EQ(rtcp_before_bye + 1, transport.rtcp_sent);
      sent_bye = true;
    }
    // rtpbin says BYE when its 160 buffers (20.5 s) are sent; that takes
    // its CNAME away here.
    std::string probe;
    if (sent_bye && !cname.empty() && !receiver.CNAME(their_ssrc, &probe)) {
      got_bye = true;
      break;
    }
    // Pace the loop on the RTCP socket: what arrives meanwhile is kept.
    if (our_rtcp.Receive(&datagram, 1)) {
      delayed_rtcp.emplace_back(clock->TimeInMilliseconds() + kInjectedDelayMs,
                                datagram);
    }
  }

  const bool had_cname = !cname.empty();
  gst.Stop();
  std::vector<uint8_t> datagram;
  deliver_due_rtcp(true);
  const std::string gst_log = gst.Log();
  system((std::string("rm -rf ") + dir).c_str());

  ASSERT_NE(0u, their_ssrc) << gst_log;
  uint32_t secs, frac, rtp_ts, packets, octets;
  EXPECT_EQ(0, receiver.SenderInfoReceived(&secs, &frac, &rtp_ts, &packets,
                                           &octets))
      << "no SR from rtpbin";
  EXPECT_GT(packets, 0u);
  EXPECT_TRUE(had_cname);
  EXPECT_FALSE(cname.empty());
  EXPECT_GE(their_reports_about_us, 2) << "rtpbin did not report on our SR";
  ASSERT_GT(rtt, 0) << gst_log;
  // Never below the injected delay (but for the compact NTP's rounding);
  // above it only by scheduling, which a loaded machine stretches to a few
  // ms even in the smallest of the round trips. A wrong unit or a missed
  // delay-since-last-SR would be off by far more.
  EXPECT_GE(rtt, kInjectedDelayMs - 1);
  EXPECT_LE(rtt, kInjectedDelayMs + 10);
  printf("rtpbin: ssrc %08x cname %s, %d reports naming our SR; RTT %lld ms "
         "with %lld ms injected\n",
         their_ssrc, cname.c_str(), their_reports_about_us,
         static_cast<long long>(rtt),
         static_cast<long long>(kInjectedDelayMs));
  EXPECT_GT(transport.rtcp_sent, 1);
  EXPECT_TRUE(got_bye) << "no BYE from rtpbin";
  char our_bye[64];
  snprintf(our_bye, sizeof(our_bye), "marking SSRC %08x as BYE", kOurSsrc);
  EXPECT_NE(std::string::npos, gst_log.find(our_bye))
      << "rtpbin missed our BYE" << ByeLines(gst_log);
}

}  // namespace
}  // namespace webrtc
