// RTP input on one thread, RTCP input on another and the process-thread
// stepper on a third, all on one stream's receive statistics, payload
// registry, RTP receiver, RTCP sender and RTCP receiver: meant to be run
// under ThreadSanitizer, with the lock-order checker watching.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_sender.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/modules/rtp_rtcp/testing/lock_order_checker.h"
#include "webrtc/modules/rtp_rtcp/testing/recording_rtcp_listeners.h"
#include "webrtc/modules/rtp_rtcp/testing/recording_rtp_listeners.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_packet_bytes.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"

namespace webrtc {
namespace {

const uint32_t kLocalSsrc = 0x1111;
const uint32_t kRemoteSsrc = 0x2222;

// The parts of the RTP/RTCP module these paths call into.
class ModuleGlue : public RtcpReceiverModule, public RtcpBoundingSetSource {
 public:
  RTCPSender* sender = nullptr;
  RTCPReceiver* receiver = nullptr;
  std::atomic<int> nacks{0};
  std::atomic<int> sr_requests{0};

  void OnRequestSendReport() override { ++sr_requests; }
  void OnReceivedNACK(const std::vector<uint16_t>&) override { ++nacks; }
  int32_t SetTMMBN(const TmmbrSet* bounding_set) override {
    return sender->SetTMMBN(bounding_set, 0);
  }
  int64_t SendTimeOfSendReport(uint32_t send_report) override {
    return sender->SendTimeOfSendReport(send_report);
  }
  bool SendTimeOfXrRrReport(uint32_t mid_ntp, int64_t* time_ms) const override {
    return sender->SendTimeOfXrRrReport(mid_ntp, time_ms);
  }
  int32_t BoundingSet(bool* owner, TmmbrSet* set) override {
    return receiver->BoundingSet(owner, set);
  }
};

// Regular RTCP as the module's Process would send it.
class RtcpProcess : public ProcessModule {
 public:
  RtcpProcess(RTCPSender* sender, RTCPReceiver* receiver, ModuleGlue* glue)
      : sender_(sender), receiver_(receiver), glue_(glue) {}
  int64_t NextProcessDelayMs() override { return 5; }
  int32_t Process() override {
    if (sender_->TimeToSendRTCPReport()) {
      RtcpFeedbackState feedback;
      feedback.module = glue_;
      feedback.send_bitrate = 500000;
      sender_->SendRTCP(feedback, kRtcpKindReport);
      ++reports;
    }
    if (receiver_->UpdateRTCPReceiveInformationTimers())
      receiver_->UpdateTMMBR();
    return 0;
  }
  std::atomic<int> reports{0};

 private:
  RTCPSender* sender_;
  RTCPReceiver* receiver_;
  ModuleGlue* glue_;
};

TEST(RtpRtcpThreadsTest, RtpRtcpAndProcessThreadsKeepTheLockOrder) {
  testing::LockOrderChecker checker;
  testing::SimulatedClockPair clocks;
  Clock* clock = clocks.clock();

  std::unique_ptr<ReceiveStatistics> statistics(
      ReceiveStatistics::Create(clock));
  RTPPayloadRegistry registry(RtpPayloadStrategy::Create(false));
  testing::RecordingPayloadSink sink;
  std::unique_ptr<RtpReceiver> rtp_receiver(RtpReceiver::CreateVideoReceiver(
      0, clock, &sink, nullptr, &registry));
  ASSERT_EQ(0, rtp_receiver->RegisterReceivePayload("I420", 96, 90000, 1, 0));

  testing::FakeTransport transport;
  testing::RecordingKeyFrameListener key_frames;
  testing::RecordingBandwidthListener bandwidth;
  ModuleGlue glue;
  RTCPSender sender(0, false, clock, statistics.get(), nullptr);
  RTCPReceiver receiver(0, clock, false, nullptr, &bandwidth, &key_frames,
                        &glue);
  glue.sender = &sender;
  glue.receiver = &receiver;
  sender.RegisterSendTransport(&transport);
  sender.SetSSRC(kLocalSsrc);
  sender.SetRemoteSSRC(kRemoteSsrc);
  sender.SetCNAME("local@test");
  sender.SetRTCPStatus(kRtcpModeCompound);
  sender.SetTargetBitrate(400000);
  sender.SetTMMBRStatus(true);
  receiver.SetSsrcs(kLocalSsrc, {kLocalSsrc});
  receiver.SetRemoteSSRC(kRemoteSsrc);

  RtcpProcess rtcp_process(&sender, &receiver, &glue);
  testing::ManualProcessStepper stepper(&clocks);
  stepper.RegisterModule(statistics.get());
  stepper.RegisterModule(&rtcp_process);
  stepper.Start();

  std::atomic<bool> done{false};
  std::thread rtp_thread([&] {
    const uint8_t payload[] = {0x02, 1, 2, 3, 4};
    for (int i = 0; i < 3000; ++i) {
      RTPHeader header;
      header.ssrc = kRemoteSsrc;
      header.payloadType = 96;
      header.sequenceNumber = static_cast<uint16_t>(i);
      header.timestamp = static_cast<uint32_t>(3000 * (i / 3));
      header.headerLength = 12;
      header.payload_type_frequency = registry.GetPayloadTypeFrequency(96);
      StreamStatistician* s = statistics->GetStatistician(kRemoteSsrc);
      const bool in_order = !s || s->IsPacketInOrder(header.sequenceNumber);
      statistics->IncomingPacket(header, 12 + sizeof(payload), false);
      registry.SetIncomingPayloadType(header);
      RtpPayloadSpecifics specifics;
      rtp_receiver->IncomingRtpPacket(header, payload, sizeof(payload),
                                      &specifics, in_order);
    }
  });
  std::thread rtcp_thread([&] {
    for (int i = 0; i < 1000; ++i) {
      testing::RtcpPacketBytes p;
      uint32_t secs, frac;
      clock->CurrentNtp(secs, frac);
      p.Sr(kRemoteSsrc, secs, frac, 0)
          .Block(kLocalSsrc, 0, 0, static_cast<uint32_t>(i), 0,
                 (secs << 16) | (frac >> 16), 0)
          .Done();
      p.Tmmbr(kRemoteSsrc, 0, kLocalSsrc, 300 + i % 10, 40);
      if (i % 7 == 0)
        p.Nack(kRemoteSsrc, kLocalSsrc).NackEntry(static_cast<uint16_t>(i), 3)
            .Done();
      if (i % 11 == 0)
        p.Pli(kRemoteSsrc, kLocalSsrc);
      RtcpPacketInfo info;
      RtcpCompoundParser parser(p.data().data(), p.data().size(), false);
      receiver.IncomingRTCPPacket(info, &parser);
      receiver.TriggerCallbacksFromRTCPPacket(info);
    }
  });
  // The process thread goes on after the other two until it has sent a
  // report (the first is due up to a few simulated seconds in): on a loaded
  // machine the packet threads can finish before it has stepped that far.
  std::thread process_thread([&] {
    for (int steps = 0; steps < 20000; ++steps) {
      if (done.load() && rtcp_process.reports.load() > 0)
        break;
      stepper.AdvanceTimeMilliseconds(5);
    }
  });
  rtp_thread.join();
  rtcp_thread.join();
  done = true;
  process_thread.join();
  stepper.Stop();

  EXPECT_TRUE(checker.inversions().empty())
      << checker.inversions().front();
  // The orders were exercised, not just avoided.
  EXPECT_GT(checker.nested(), 0);
  EXPECT_GT(rtcp_process.reports.load(), 0);
  EXPECT_GT(glue.nacks.load(), 0);
  EXPECT_FALSE(key_frames.key_frame_requests.empty());
  EXPECT_GT(transport.rtcp_count(), 0u);
  EXPECT_EQ(3000u, sink.count());
}

// The last frame's timestamp read on another thread while frames of two
// streams arrive: it is always a timestamp one of them sent (never 0), and
// a stream's start, which forgets the frame (timestamp 0, no time), reads
// as no timestamp, never as a mix of the two.
TEST(RtpReceiverThreadsTest, LastFrameIsReadWholeWhileStreamsChange) {
  testing::SimulatedClockPair clocks;
  Clock* clock = clocks.clock();
  RTPPayloadRegistry registry(RtpPayloadStrategy::Create(false));
  testing::RecordingPayloadSink sink;
  std::unique_ptr<RtpReceiver> receiver(RtpReceiver::CreateVideoReceiver(
      0, clock, &sink, nullptr, &registry));
  ASSERT_EQ(0, receiver->RegisterReceivePayload("I420", 96, 90000, 1, 0));
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, foreign{0};
  std::thread reader([&] {
    while (!done.load()) {
      uint32_t timestamp = 0;
      if (receiver->Timestamp(&timestamp)) {
        // Stream A sends multiples of 3000, stream B those plus 1.
        if (timestamp == 0 || timestamp % 3000 > 1)
          ++foreign;
      }
      int64_t time_ms = 0;
      receiver->LastReceivedTimeMs(&time_ms);
      ++reads;
    }
  });
  const uint8_t payload[] = {0x02, 1, 2, 3};
  int packets = 0;
  // The reader may start late on a loaded machine: the packets go on until
  // it has read a while.
  while (packets < 3000 || reads.load() < 2000) {
    const bool b = (packets / 50) % 2 == 1;
    RTPHeader header;
    header.ssrc = b ? 0xB : 0xA;
    header.payloadType = 96;
    header.sequenceNumber = static_cast<uint16_t>(packets);
    header.timestamp =
        static_cast<uint32_t>(3000 * (packets / 2 + 1)) + (b ? 1 : 0);
    header.headerLength = 12;
    header.payload_type_frequency = 90000;
    registry.SetIncomingPayloadType(header);
    RtpPayloadSpecifics specifics;
    receiver->IncomingRtpPacket(header, payload, sizeof(payload), &specifics,
                                true);
    clocks.AdvanceTimeMilliseconds(1);
    ++packets;
  }
  done = true;
  reader.join();
  EXPECT_EQ(0, foreign.load());
  uint32_t last = 0;
  ASSERT_TRUE(receiver->Timestamp(&last));
  EXPECT_EQ(static_cast<uint32_t>(3000 * ((packets - 1) / 2 + 1)) +
                (((packets - 1) / 50) % 2 == 1 ? 1u : 0u),
            last);
}

TEST(LockOrderCheckerTest, ReportsAnInversion) {
  testing::LockOrderChecker checker;
  std::unique_ptr<CriticalSectionWrapper> a(
      CriticalSectionWrapper::CreateCriticalSection());
  std::unique_ptr<CriticalSectionWrapper> b(
      CriticalSectionWrapper::CreateCriticalSection());
  {
    RankedCriticalSectionScoped sender(a.get(), LockRank::kRtcpSender);
    RankedCriticalSectionScoped receiver(b.get(), LockRank::kRtcpReceiver);
  }
  EXPECT_TRUE(checker.inversions().empty());
  // The reversed order on fresh locks: the checker goes by rank, and the
  // locks above taken the other way round would be a real inversion that
  // ThreadSanitizer reports on its own.
  std::unique_ptr<CriticalSectionWrapper> c(
      CriticalSectionWrapper::CreateCriticalSection());
  std::unique_ptr<CriticalSectionWrapper> d(
      CriticalSectionWrapper::CreateCriticalSection());
  {
    RankedCriticalSectionScoped receiver(d.get(), LockRank::kRtcpReceiver);
    RankedCriticalSectionScoped sender(c.get(), LockRank::kRtcpSender);
  }
  ASSERT_EQ(1u, checker.inversions().size());
  EXPECT_EQ("RTCP sender taken while RTCP receiver is held",
            checker.inversions()[0]);
}

}  // namespace
}  // namespace webrtc
