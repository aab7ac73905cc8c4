// The room's log upload against the protobuf work it cannot avoid: merging
// 200 records into one batch and framing it as an upload record, against
// serializing the same 200 records one by one.

#include <stdio.h>

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "statistic_log.pb.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxengine/testing/median_reporter.h"
#include "src/room/roomimp.h"

namespace rtcimp {
namespace {

// Serves both as the number of input records and as the limit handed to CombineLogStaticInfo, so
// the batch should become full exactly on the last record.
constexpr int kRecords = 200;

// Builds records that share every header field and carry one log line each. Only the time and the
// text differ: record 0 has 1700000000000 and ends in "u1_cam0", record 199 has 1700000000199 and
// ends in "u1_cam199".
std::vector<statistic_log_pdu::StatisticLogDataInfo> Records() {
  std::vector<statistic_log_pdu::StatisticLogDataInfo> records(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    statistic_log_pdu::StatisticLogDataInfo& r = records[i];
    r.set_app_id("log-app");
    r.set_user_id("u1");
    r.set_room_id("r1");
    r.set_user_name("Una");
    r.set_user_agent("Linux 6.1");
    r.set_client_type(statistic_log_pdu::win_pc);
    r.set_trace_id("trace");
    statistic_log_pdu::StatisticLogInfo* info = r.add_log_infos();
    info->set_timestamp(1700000000000ll + i);
    info->set_log_level(2);
    info->set_log_content("rtcimp::VideoImp::publishLocalCamera:deviceId=u1_cam" +
                          std::to_string(i));
  }
  return records;
}

// The records and the room are made before the timed loop, so only merging and framing count. The
// room is used without initRoom.
void BM_MergeAndFrame(benchmark::State& state) {
  const auto records = Records();
  rtcbase::scoped_refptr<RoomImp> room =
      new rtcbase::RefCountedObject<RoomImp>(nullptr, "r1", "u1");
  for (auto _ : state) {
    // A fresh batch for each iteration; a kept one would already hold 200 lines when the next pass
    // starts.
    statistic_log_pdu::StatisticLogDataInfo batch;
    bool full = false;
    bool merged = false;
    for (const auto& record : records)
      room->CombineLogStaticInfo(batch, record, kRecords, &full, &merged);
    std::string upload = RoomImp::UploadRecord(3, batch);
    benchmark::DoNotOptimize(upload);
    // A batch that stopped early would look fast, so the run is marked as failed instead of giving
    // a time.
    if (!full || batch.log_infos_size() != kRecords)
      state.SkipWithError("the batch did not take the 200 records");
  }
}
BENCHMARK(BM_MergeAndFrame)->Unit(benchmark::kMicrosecond);

// The reference gives each record its own new string, so the allocation of the output is part of
// the measured cost.
void BM_BareSerialize(benchmark::State& state) {
  const auto records = Records();
  for (auto _ : state) {
    for (const auto& record : records) {
      std::string bytes;
      record.SerializeToString(&bytes);
      benchmark::DoNotOptimize(bytes);
    }
  }
}
BENCHMARK(BM_BareSerialize)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rtcimp

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtcimp::testing::MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The keys must match the names of the benchmark functions. If a filter leaves one of them out,
  // no ratio is printed.
  const auto ours = reporter.medians.find("BM_MergeAndFrame");
  const auto reference = reporter.medians.find("BM_BareSerialize");
  if (ours != reporter.medians.end() && reference != reporter.medians.end() &&
      reference->second > 0) {
    // With medians of 150 and 100 this prints 1.500. The aim is only printed: the exit code is 0
    // whatever the ratio.
    printf("ratio merge and frame / bare serialize (aim: at most 1.5): %.3f\n",
           ours->second / reference->second);
  }
  return 0;
}
