// Writing a 720p30 H.264 stream with AAC through the MP4 writer, against
// fwrite of the same sample bytes to the same folder.
//
//   mp4writer_benchmark --benchmark_repetitions=5

#include <stdio.h>
#include <unistd.h>

#include "benchmark/benchmark.h"
#include "comm/testing/temp_dir.h"
#include "recbox/tbmp4fileaac.h"
#include "recbox/testing/h264_fixtures.h"

namespace {

using recbox_testing::Bytes;

struct Media {
  Media() {
    // The 300 frames at 30 fps last ten seconds, as long as the audio below. At 4 Mbit/s that
    // makes roughly 5 MB of video.
    std::string h264 = recbox_testing::MakeH264(
        dir.file("v.h264"), 1280, 720, 300, "keyint=60",
        "-vf noise=alls=12:allf=t -b:v 4M -maxrate 4M -bufsize 8M");
    video = recbox_testing::AccessUnits(recbox_testing::ReadBytes(h264));
    std::string aac = recbox_testing::MakeAdts(dir.file("a.aac"), 10.0);
    audio = recbox_testing::AdtsPayloads(recbox_testing::ReadBytes(aac));
    // Counts sample bytes only, so the container's own overhead does not enter the reported
    // throughput.
    for (const Bytes& v : video)
      bytes += v.size();
    for (const Bytes& a : audio)
      bytes += a.size();
  }
  vexo::testing::TempDir dir;
  std::vector<Bytes> video;
  std::vector<Bytes> audio;
  size_t bytes = 0;
};

// The first call does the encoding, before either timed loop begins. Later calls return the same
// object, so both benchmarks work on identical samples.
Media& TheMedia() {
  static Media* media = new Media();
  return *media;
}

// Video at 30 fps and AAC frames of 64 ms, in time order.
template <class VideoFn, class AudioFn>
void InOrder(const Media& m, VideoFn video, AudioFn audio) {
  size_t a = 0;
  for (size_t v = 0; v < m.video.size(); ++v) {
    // Stamps start at 1000 because 0 would mean that none was given. Frame 2 gets 1000 + 2000 / 30
    // = 1066.
    uint32_t vt = 1000 + static_cast<uint32_t>(v * 1000 / 30);
    // Sends the audio that is due before the picture, and audio goes first on a tie. Before frame
    // 2 at 1066, audio frame 1 at 1064 is sent, while frame 2 at 1128 waits.
    while (a < m.audio.size() && 1000 + a * 64 <= vt) {
      audio(m.audio[a], 1000 + a * 64);
      ++a;
    }
    video(m.video[v], vt);
  }
}

void BM_Mp4Writer(benchmark::State& state) {
  Media& m = TheMedia();
  std::string name = m.dir.file("bench.mp4");
  for (auto _ : state) {
    // A new writer for each round keeps construction, Start and Stop inside the measured time.
    TbMp4FileAAC writer(name, vexo::nyx::codec_h264, kMediaTypeAudioVideo);
    writer.Start();
    InOrder(
        m,
        [&](const Bytes& f, uint32_t t) {
          writer.IncomingVideoData(f.data(), f.size(), t);
        },
        [&](const Bytes& f, uint32_t t) {
          writer.IncomingAudioData(f.data(), f.size(), t);
        });
    writer.Stop();
    // Deleting the output is not measured, and the next round starts without an old file.
    state.PauseTiming();
    unlink(name.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * m.bytes);
}
BENCHMARK(BM_Mp4Writer)->Unit(benchmark::kMillisecond);

// The reference: the same bytes, as they come, with fwrite.
void BM_Fwrite(benchmark::State& state) {
  Media& m = TheMedia();
  std::string name = m.dir.file("bench.raw");
  for (auto _ : state) {
    FILE* f = fopen(name.c_str(), "wb");
    auto write = [&](const Bytes& b, uint32_t) {
      fwrite(b.data(), 1, b.size(), f);
    };
    // One function serves both kinds, so the bytes are written in the same interleaved order as
    // the writer receives them.
    InOrder(m, write, write);
    // Closing is timed because it flushes what stdio still holds in its buffer.
    fclose(f);
    state.PauseTiming();
    unlink(name.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * m.bytes);
}
BENCHMARK(BM_Fwrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
