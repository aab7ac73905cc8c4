// The collector's threads as a call has them: answers digested on the
// signalling thread while the SDK thread and the application read the
// records and the upload, and the application clears.

#include <atomic>
#include <string>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/streamsessionstats.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/stats_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/stats_report_table.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/event.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace {

using namespace webrtc::stats_value;  // NOLINT(build/namespaces)

class StreamSessionStatsThreadsTest
    : public rtcbase::testing::RtThreadLayerTest {
 protected:
  // Outlives the SDK thread, which reads it until the fixture stops it.
  rtc::ScopedFakeClock clock_{1000};
};

TEST_F(StreamSessionStatsThreadsTest, AnswersReadsAndClearsMeetSafely) {
  constexpr int kCycles = 300;
  rtc::ScopedFakeClock& clock = clock_;
  testing::FakeRoom room;
  auto streams = StreamResourceManager::Create(&room);
  const MediaId cam("him", "cam", MediaId::kVideo);
  const MediaId mic("me", "mic", MediaId::kAudio);
  streams->idFactory()->SetMediaId(cam, "him_cam_main");
  streams->idFactory()->SetMediaId(mic, "me_mic");
  auto conn = testing::StatsPeerConnection::Create();
  auto stats = StreamSessionStats::Create();
  stats->setStreamMananger(streams);
  stats->resetConnection(conn, "me");
  ASSERT_EQ(0, stats->enableStats(true));

  rtc::Thread signalling;
  signalling.SetName("signaling_thread", nullptr);
  ASSERT_TRUE(signalling.Start());
  // After each block of answers but the last, the signalling thread tells
  // the application and goes on answering, and it answers no further than
  // the next block's end before the application has read and cleared: each
  // clear, and a read on the SDK thread before it, lands among the answers
  // of the block after, and the application reads until the last clear.
  constexpr int kBlock = 50;
  constexpr int kClears = kCycles / kBlock - 1;
  rtc::Event block_answered(false, false);
  rtc::Event cleared(false, false);
  std::atomic<bool> stop{false};
  rtc::Event done(false, false);
  rtc::AsyncInvoker invoker;
  auto answer = [&](int i) {
    testing::StatsReportTable table;
    testing::PairRow pair;
    pair.bytesReceived = 1000 * i;
    table.Pair(pair)
        .Bwe(1000, 1000)
        .Ssrc(1, "him_cam_main", {{kBytesReceived, int64_t{500} * i}})
        .Ssrc(2, "me_mic", {{kBytesSent, int64_t{100} * i}});
    clock.AdvanceMs(2000);
    stats->OnComplete(table.Build(1000.0 * i));
  };
  invoker.AsyncInvoke<void>(&signalling, [&] {
    for (int i = 1; i <= kCycles; ++i) {
      answer(i);
      if (i % kBlock != 0)
        continue;
      if (i > kBlock) {
        EXPECT_TRUE(cleared.Wait(rtcbase::testing::kTimeoutMs)) << i;
      }
      if (i < kCycles)
        block_answered.Set();
    }
    done.Set();
  });

  // The SDK thread reads while the answers come in.
  auto readSdk = [&] {
    stats->getVideoStats();
    stats->getMediaStats(cam);
  };
  std::atomic<int> sdkReads{0};
  std::function<void()> readOnSdk = [&] {
    readSdk();
    ++sdkReads;
    if (!stop)
      invoker.AsyncInvoke<void>(GetSdkThread(), readOnSdk);
  };
  invoker.AsyncInvoke<void>(GetSdkThread(), readOnSdk);

  int clears = 0;
  while (clears < kClears) {
    vexo::nyx::RoomStats r = stats->getRoomStats();
    EXPECT_GE(r.recvBytes, 0);
    stats->getAudioStats();
    statistic_pdu::StatisticDataInfo upload;
    stats->GetPduStatisticInfo(upload);
    if (block_answered.Wait(0)) {
      GetSdkThread()->Invoke<void>(readSdk);
      stats->clear();
      ++clears;
      cleared.Set();
    }
  }
  ASSERT_TRUE(done.Wait(10000));
  stop = true;
  // Runs whatever the SDK thread still has queued.
  rtc::Event drained(false, false);
  invoker.AsyncInvoke<void>(GetSdkThread(), [&] { drained.Set(); });
  ASSERT_TRUE(drained.Wait(5000));
  EXPECT_GT(sdkReads, 0);
  // One more answer after the last clear is published whole.
  signalling.Invoke<void>([&] { answer(kCycles + 1); });
  EXPECT_EQ(500 * (kCycles + 1), stats->getMediaStats(cam).recvBytes);

  stats->resetConnection(nullptr, "");
  signalling.Stop();
}

// A request runs on the SDK thread from a message: its owner may let go
// and the connection answer (dropping the reference the request gave it)
// while the request is still running, here from inside the request. The
// message's own hold keeps the collector whole to the request's end; the
// next request finds nobody else holding it, asks nothing and lets it go,
// and with it the connection.
TEST_F(StreamSessionStatsThreadsTest, AnOwnerLettingGoInsideARequestLeavesItWhole) {
  testing::FakeRoom room;
  auto streams = StreamResourceManager::Create(&room);
  auto conn = testing::StatsPeerConnection::Create();
  auto stats = StreamSessionStats::Create();
  stats->setStreamMananger(streams);
  stats->resetConnection(conn, "me");
  ASSERT_EQ(0, stats->enableStats(true));
  ASSERT_EQ(1, conn->requests());
  conn->Answer(webrtc::StatsReports());
  rtc::Event requested(false, false);
  conn->set_on_request([&] {
    stats = nullptr;
    conn->Answer(webrtc::StatsReports());
    requested.Set();
  });
  rtc::AsyncInvoker invoker;
  // The next request is due; a message wakes the SDK thread to it.
  clock_.AdvanceMs(StreamSessionStats::kRequestIntervalMs);
  invoker.AsyncInvoke<void>(GetSdkThread(), [] {});
  ASSERT_TRUE(requested.Wait(5000));
  // The request posts its successor after the connection was asked; a
  // call behind it on the SDK thread returns once that is queued, so the
  // clock below moves past the successor's time and not before it.
  GetSdkThread()->Invoke<void>([] {});
  EXPECT_EQ(2, conn->requests());
  // The request after it is the collector's last: then only this test
  // holds the connection.
  clock_.AdvanceMs(StreamSessionStats::kRequestIntervalMs);
  for (int i = 0; i < 10 && !conn->HasOneRef(); ++i)
    GetSdkThread()->Invoke<void>([] {});
  EXPECT_TRUE(conn->HasOneRef());
  EXPECT_EQ(2, conn->requests());
  EXPECT_EQ(0u, conn->pending());
}

}  // namespace
}  // namespace rtcimp
