// The writer against fwrite of the same bytes into the same folder: ten
// seconds of a 720p30 H.264 camera with 16 kHz PCM sound in 20 ms chunks,
// as a meeting recording gets them. Each iteration writes one whole file.
// Run with --benchmark_repetitions=5; the last line is the ratio of the
// medians (writer / fwrite).

#include <stdio.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "mediacrate/kvf.h"
#include "testing/kvf_test_media.h"

namespace {

struct Chunk {
  bool video;
  bool key;
  std::string data;
};

// Video and sound interleaved as they arrive: a frame every 33 ms, sound
// every 20 ms.
const std::vector<Chunk>& TenSeconds() {
  static const std::vector<Chunk> chunks = [] {
    std::vector<Chunk> out;
    const std::vector<mediacrate_testing::EncodedFrame> clip =
        mediacrate_testing::EncodeH264Clip(1280, 720, 60, 30);
    if (clip.empty())
      return out;
    const std::string pcm = mediacrate_testing::Tone(1000, 20);
    int frame = 0;
    int chunk = 0;
    while (frame < 300 || chunk < 500) {
      if (chunk >= 500 || (frame < 300 && frame * 1000 / 30 <= chunk * 20)) {
        const auto& f = clip[size_t(frame) % clip.size()];
        out.push_back(Chunk{true, f.key, f.data});
        ++frame;
      } else {
        out.push_back(Chunk{false, false, pcm});
        ++chunk;
      }
    }
    return out;
  }();
  return chunks;
}

std::string Folder() {
  static mediacrate_testing::TempDir dir;
  return dir.path();
}

void SetBytes(benchmark::State& state) {
  int64_t bytes = 0;
  for (const Chunk& c : TenSeconds())
    bytes += int64_t(c.data.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_KvfWriter(benchmark::State& state) {
  if (TenSeconds().empty()) {
    state.SkipWithError("no H.264 encoder");
    return;
  }
  const std::string name = Folder() + "/bench.kvf";
  const std::string video_parm = IKvfFile::videoparm2string(1, 1280, 720, 0, 0);
  const std::string key_parm = IKvfFile::videoparm2string(1, 1280, 720, 0, 1);
  const std::string audio_parm = IKvfFile::audioparm2string(0);
  for (auto _ : state) {
    IKvfWriter* writer = IKvfWriter::create(name, false);
    writer->addMetaData("recordid", "bench");
    writer->addCommand("mergeview", IKvfFile::mergeview2string(1280, 720));
    writer->addStream("user-a", 0, "");
    writer->addStream("cam-a", 0, "");
    for (const Chunk& c : TenSeconds()) {
      writer->writeMedia(c.video ? "cam-a" : "user-a", c.video ? 2 : 1,
                         reinterpret_cast<const uint8_t*>(c.data.data()),
                         uint32_t(c.data.size()),
                         c.video ? (c.key ? key_parm : video_parm) : audio_parm);
    }
    IKvfWriter::destroy(writer);
  }
  unlink(name.c_str());
  SetBytes(state);
}
BENCHMARK(BM_KvfWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes with the writer's file buffer (1 MiB): what is measured
// is the writer's own cost (record heads, its lock, the stream check).
void BM_Fwrite(benchmark::State& state) {
  const std::string name = Folder() + "/bench.raw";
  std::vector<char> buffer(1u << 20);
  for (auto _ : state) {
    FILE* file = fopen(name.c_str(), "wb");
    setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    for (const Chunk& c : TenSeconds())
      fwrite(c.data.data(), 1, c.data.size(), file);
    fclose(file);
  }
  unlink(name.c_str());
  SetBytes(state);
}
BENCHMARK(BM_Fwrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console output, and the median real time of each benchmark (the one
// run without repetitions).
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate &&
                          run.aggregate_name == "median";
      if (run.error_occurred ||
          (run.run_type == Run::RT_Aggregate && !median))
        continue;
      const std::string name = run.run_name.function_name;
      if (median || !has_median_[name])
        medians_[name] = run.GetAdjustedRealTime();
      has_median_[name] |= median;
    }
  }
  std::map<std::string, double> medians_;

 private:
  std::map<std::string, bool> has_median_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double writer = reporter.medians_["BM_KvfWriter"];
  const double reference = reporter.medians_["BM_Fwrite"];
  if (writer > 0 && reference > 0)
    printf("writer / fwrite (medians): %.3f (target <= 1.25)\n",
           writer / reference);
  benchmark::Shutdown();
  return 0;
}
