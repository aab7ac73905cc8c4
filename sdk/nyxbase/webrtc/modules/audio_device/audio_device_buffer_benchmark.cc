// 10 ms blocks from a virtual microphone through the module's device
// buffer into a transport that does nothing, against a bare loop handing
// the same blocks straight to the same transport. Both read each block from
// the virtual device the same way, so the ratio shows what the buffer (its
// locks, format checks and copy) costs per block.

#include <stdio.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "nyx_os/virtual_audio_system.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/modules/audio_device/audio_device_buffer.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_device/testing/recording_audio_device_generic.h"

namespace webrtc {
namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
// Samples per channel in 10 ms: 480, so a stereo block holds 960 values.
constexpr int kBlock = kRate / 100;

class NullTransport : public AudioTransport {
 public:
  int32_t OnRecordedData(const void* audio_samples,
                         uint32_t n_samples,
                         uint8_t,
                         uint8_t,
                         uint32_t,
                         uint32_t,
                         int32_t,
                         uint32_t,
                         bool,
                         uint32_t& new_mic_level) override {
    // Keeps the compiler from dropping the work that produced the block, since nothing here reads
    // it.
    benchmark::DoNotOptimize(audio_samples);
    benchmark::DoNotOptimize(n_samples);
    new_mic_level = 0;
    // A result other than -1 makes the device buffer store new_mic_level, so that step is part of
    // what is timed.
    return 0;
  }
  int32_t OnPlayoutDataNeeded(uint32_t,
                              uint8_t,
                              uint8_t,
                              uint32_t,
                              void*,
                              uint32_t& n_samples_out,
                              int64_t*,
                              int64_t*) override {
    n_samples_out = 0;
    return 0;
  }
};

// A virtual microphone streaming a tone, read one block at a time.
struct VirtualMicrophone {
  VirtualMicrophone() {
    nyx_os::VirtualAudioSystem::Endpoint mic;
    mic.direction = nyx_os::AudioDirection::kCapture;
    mic.id = "mic";
    mic.formats = {{kRate, kChannels}};
    mic.source = nyx_os::VirtualAudioSystem::Sine(1000, 8000, kRate);
    system.AddEndpoint(mic);
    stream = system.OpenStream("mic", nyx_os::AudioDirection::kCapture,
                               {kRate, kChannels}, 20);
    stream->Start();
  }
  const int16_t* NextBlock() {
    // Moves virtual time on by one block's length before reading it. The returned pointer refers
    // to the block member, which the next call overwrites.
    system.Advance(10);
    stream->Read(block.data(), kBlock);
    return block.data();
  }
  // Declared before stream, so it is destroyed after the stream it opened.
  nyx_os::VirtualAudioSystem system;
  std::unique_ptr<nyx_os::AudioStream> stream;
  std::vector<int16_t> block = std::vector<int16_t>(kBlock * kChannels);
};

void BM_BlocksThroughModuleBuffer(benchmark::State& state) {
  VirtualMicrophone mic;
  NullTransport transport;
  auto* device = new testing::RecordingAudioDeviceGeneric();
  AudioDeviceModule* adm = AudioDeviceModuleImpl::CreateForTesting(0, device);
  // Balanced by the Release after the loop, once the buffer is no longer used.
  adm->AddRef();
  // Without a transport DeliverRecordedData returns before the gain and the callback, and the loop
  // would time less than a real delivery.
  adm->RegisterAudioCallback(&transport);
  AudioDeviceBuffer* buffer = device->attached_buffer_;
  // The format has to be set before the loop: with no channel count SetRecordedBuffer refuses the
  // block, and with no rate DeliverRecordedData returns -1.
  buffer->SetRecordingSampleRate(kRate);
  buffer->SetRecordingChannels(kChannels);
  for (auto _ : state) {
    buffer->SetRecordedBuffer(mic.NextBlock(), kBlock);
    // The delays add up to 30 ms, far below the warning threshold, so no logging enters the
    // timing. The reference loop passes the same 30 directly.
    buffer->SetDelayData(20, 10, 0);
    buffer->SetCurrentMicLevel(100);
    buffer->SetTypingStatus(false);
    buffer->DeliverRecordedData();
  }
  // One item is one block, so items_per_second reads as blocks per second.
  state.SetItemsProcessed(state.iterations());
  adm->Release();
}
BENCHMARK(BM_BlocksThroughModuleBuffer);

void BM_BlocksThroughModuleBufferReference(benchmark::State& state) {
  VirtualMicrophone mic;
  NullTransport transport;
  std::vector<int16_t> copy(kBlock * kChannels);
  for (auto _ : state) {
    const int16_t* block = mic.NextBlock();
    // Matches the copy SetRecordedBuffer makes, so the ratio shows the cost beyond moving the
    // samples.
    std::copy(block, block + copy.size(), copy.begin());
    uint32_t level = 0;
    transport.OnRecordedData(copy.data(), kBlock, 2 * kChannels, kChannels,
                             kRate, 30, 0, 100, false, level);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlocksThroughModuleBufferReference);

}  // namespace
}  // namespace webrtc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Gives 0 when the benchmark did not run, for instance because a filter left it out, or has no
  // rate counter.
  auto rate = [&reporter](const char* name) {
    const rtc::MedianReporter::Figures* f = reporter.Find(name);
    if (!f)
      return 0.0;
    auto it = f->counters.find("items_per_second");
    return it == f->counters.end() ? 0.0 : it->second;
  };
  const double module = rate("BM_BlocksThroughModuleBuffer");
  const double reference = rate("BM_BlocksThroughModuleBufferReference");
  // Needs both figures, which also avoids dividing by zero. At 800000 blocks/s against 1000000 for
  // the bare loop it prints 0.800; closer to 1 means less overhead.
  if (module > 0 && reference > 0)
    printf("Device buffer: %.0f blocks/s, %.3f of the bare loop\n", module,
           module / reference);
  return 0;
}
