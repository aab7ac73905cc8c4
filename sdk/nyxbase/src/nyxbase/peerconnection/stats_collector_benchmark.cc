// One statistics cycle of a session with eight streams (the report list
// digested into records and upload entries) against the floor of any
// digest: reading the same values of the same reports into a plain array
// of structs.

#include <stdio.h>

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "src/nyxbase/peerconnection/streamsessionstats.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/stats_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/stats_report_table.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/testing/fake_clock.h"

namespace {

using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
using rtcimp::MediaId;

// Reports() builds this many streams and two more reports, the pair and the bandwidth estimate, so
// a list has ten reports.
constexpr int kStreams = 8;

// The values one stream's entry and record read, in the order read.
const webrtc::StatsReport::StatsValueName kVideoValues[] = {
    kTrackId,          kSsrc,          kBytesReceived,      kBytesSent,
    kPacketsLost,      kPacketsReceived, kPacketsSent,      kCodecName,
    kTransportId,      kNacksReceived, kNacksSent,          kCurrentDelayMs,
    kFrameWidthSent,   kFrameWidthReceived, kFrameHeightSent,
    kFrameHeightReceived, kFrameRateSent, kFrameRateReceived,
    kFrameRateDecoded, kFrameRateInput, kFrameRateOutput,   kDecodeMs,
    kFirsSent,         kJitterBufferMs, kMaxDecodeMs,       kMinPlayoutDelayMs,
    kPlisSent,         kRenderDelayMs, kTargetDelayMs};
// Follows the table above, so a value added there is read by the floor measurement and given a
// number by Reports() without further changes.
constexpr int kValueCount = sizeof(kVideoValues) / sizeof(kVideoValues[0]);

// Four remote videos and four remote audios of four participants, the
// candidate pair and the bandwidth estimate.
webrtc::StatsReports Reports(rtcimp::StreamResourceManager* streams) {
  rtcimp::testing::StatsReportTable table;
  table.Pair(rtcimp::testing::PairRow{}).Bwe(2000000, 1500000);
  for (int i = 0; i < kStreams; ++i) {
    // Even indexes are cameras and odd ones microphones, two per user: 4 is the camera of user2
    // and 5 its microphone.
    const bool audio = i % 2 == 1;
    const MediaId id("user" + std::to_string(i / 2), audio ? "mic" : "cam",
                     audio ? MediaId::kAudio : MediaId::kVideo);
    const std::string track = id.userId + "_" + id.deviceId;
    // The same track text is registered with the id factory and given to the table's row, so the
    // two stay matched.
    streams->idFactory()->SetMediaId(id, track);
    std::vector<rtcimp::testing::StatsValueRow> values;
    // Starts at 2 because the track and the ssrc, the first two names, are passed to Ssrc()
    // directly. Numbers follow the position, so kBytesReceived at 2 becomes 102.
    for (int v = 2; v < kValueCount; ++v) {
      if (kVideoValues[v] == kCodecName)
        values.push_back({kCodecName, audio ? "opus" : "VP8"});
      else if (kVideoValues[v] != kTransportId)
        values.push_back({kVideoValues[v], 100 + v});
    }
    table.Ssrc(1000 + i, track, values);
  }
  return table.Build(1.7e12);
}

void BM_StatsCycle(benchmark::State& state) {
  // Declared first, so it is destroyed last and the faked time holds for everything created below.
  rtc::ScopedFakeClock clock(1000);
  rtcimp::testing::FakeRoom room;
  auto streams = rtcimp::StreamResourceManager::Create(&room);
  const webrtc::StatsReports reports = Reports(streams.get());
  auto conn = rtcimp::testing::StatsPeerConnection::Create();
  auto stats = rtcimp::StreamSessionStats::Create();
  stats->setStreamMananger(streams);
  stats->resetConnection(conn, "me");
  for (auto _ : state) {
    // Moves the faked time by two seconds per cycle without waiting. The reports are built once
    // before the loop, so building them is not measured.
    clock.AdvanceMs(2000);
    stats->OnComplete(reports);
  }
  // Reading the result once after the loop keeps it in use without adding to the measured time.
  benchmark::DoNotOptimize(stats->getRoomStats());
  stats->resetConnection(nullptr, "");
}
BENCHMARK(BM_StatsCycle);

// A number is stored at the position of its name in kVideoValues. The track goes to the first
// text, and the other strings share the second, where a later one overwrites an earlier one.
struct PlainStream {
  int64_t values[kValueCount];
  std::string texts[2];
};

void BM_ReadIntoPlainStructs(benchmark::State& state) {
  rtcimp::testing::FakeRoom room;
  auto streams = rtcimp::StreamResourceManager::Create(&room);
  const webrtc::StatsReports reports = Reports(streams.get());
  // Sized for the streams, the pair and the bandwidth estimate; a further report in Reports()
  // needs a further element here. It stays outside the loop so that the strings can reuse their
  // memory.
  PlainStream plain[kStreams + 2];
  for (auto _ : state) {
    int n = 0;
    for (const auto& r : reports) {
      PlainStream& p = plain[n++];
      for (int v = 0; v < kValueCount; ++v) {
        const webrtc::StatsReport::Value* value = r->FindValue(kVideoValues[v]);
        if (!value) {
          p.values[v] = 0;
        } else if (value->type() == webrtc::StatsReport::Value::kString) {
          p.texts[v == 0 ? 0 : 1] = value->string_val();
        } else {
          p.values[v] = value->int64_val();
        }
      }
    }
    // Makes the compiler treat the array as read, so the copying cannot be optimized away.
    benchmark::DoNotOptimize(plain);
  }
}
BENCHMARK(BM_ReadIntoPlainStructs);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* cycle = reporter.Find("BM_StatsCycle");
  const rtc::MedianReporter::Figures* plain =
      reporter.Find("BM_ReadIntoPlainStructs");
  // A filter on the command line can leave out either benchmark, and then there is no ratio to
  // print. The check on the time guards the division.
  if (cycle && plain && plain->real_time > 0) {
    printf("Statistics cycle of %d streams: %.0f ns, %.1f times reading the "
           "same values into plain structs\n",
           kStreams, cycle->real_time, cycle->real_time / plain->real_time);
  }
  return 0;
}
