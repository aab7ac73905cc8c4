#pragma once

// Real voice and video engines on virtual devices and simulated time, for
// calls through the session channels. Each RealMediaEngine is one side's
// media engine: the voice engine on an extended device module whose
// microphone the test feeds and whose speaker the test pulls, and the video
// engine whose calls run on the shared simulated clock. RealEngineCall owns
// that clock and moves the call in 10 ms ticks: the worker thread's
// messages (posted sends), the packets in flight between the sides'
// in-memory transports and the due module work run at every simulated
// millisecond, then the test waits for
// the sending side's capture thread to take its block and every speaker
// plays 10 ms. Header-only.

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "talk/media/base/mediaengine.h"
#include "talk/media/base/videoframe.h"
#include "talk/media/base/videorenderer.h"
#include "talk/media/webrtc/webrtcvideochannel2.h"
#include "talk/media/webrtc/webrtcvideoengine2.h"
#include "talk/media/webrtc/webrtcvoe.h"
#include "talk/media/webrtc/webrtcvoiceengine.h"
#include "talk/media/webrtc/webrtcvoicemediachannel.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/modules/audio_coding/neteq/testing/signal_measures.h"
#include "webrtc/modules/audio_device/audio_device_impl_ext.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/video/frame_callbacks.h"
#include "webrtc/voice/testing/engine_loopback.h"

namespace cricket {
namespace testing {

// Long enough for a loaded machine, short enough to fail a stuck test.
const auto kRealEngineWait = std::chrono::seconds(10);

// Every video channel's call on the shared simulated clock and stepper.
class SimulatedCallFactory : public WebRtcCallFactory {
 public:
  SimulatedCallFactory(webrtc::testing::SimulatedClockPair* clocks,
                       webrtc::ProcessThread* stepper)
      : clocks_(clocks), stepper_(stepper) {}
  webrtc::Call* CreateCall(const webrtc::Call::Config& config) override {
    return webrtc::Call::Create(config, clocks_->clock(), stepper_, stepper_);
  }

 private:
  webrtc::testing::SimulatedClockPair* const clocks_;
  webrtc::ProcessThread* const stepper_;
};

class RealMediaEngine : public MediaEngineInterface {
 public:
  RealMediaEngine(webrtc::testing::SimulatedClockPair* clocks,
                  webrtc::testing::ManualProcessStepper* stepper,
                  WebRtcCallFactory* call_factory,
                  int adm_id)
      : sink_(new webrtc::testing::VirtualSinkDevice()) {
    adm_ = webrtc::AudioDeviceModuleImplExt::CreateForTesting(adm_id, sink_,
                                                              clocks->clock());
    adm_->AddRef();  // Ours; the voice engine takes its own.
    webrtc::voe::ChannelConfig config;
    config.clock = clocks->clock();
    config.process_thread = stepper;
    voe_ = new VoEWrapper(config);
    voice_.reset(new WebRtcVoiceEngine(voe_, new VoETraceWrapper()));
    voice_->SetChannelTiming(clocks->clock(), stepper);
    video_.SetCallFactory(call_factory);
  }
  ~RealMediaEngine() override {
    if (initialized_)
      Terminate();
    voice_.reset();
    adm_->Release();
  }

  // What the test's devices see.
  void PushMicrophone(const std::vector<int16_t>& pcm) {
    adm_->InputExternalAudio(16000, 1,
                             reinterpret_cast<const uint8_t*>(pcm.data()),
                             static_cast<uint32_t>(pcm.size() * 2));
  }
  std::vector<int16_t> PullSpeaker() { return sink_->Pull(); }
  // Capture blocks the device's capture thread has handed over so far.
  webrtc::testing::CountingTransport* counting() { return counting_.get(); }
  WebRtcVoiceEngine* voice() { return voice_.get(); }
  WebRtcVideoEngine2* video() { return &video_; }

  // MediaEngineInterface
  bool Init(rtc::Thread* worker_thread) override {
    if (!voice_->SetAudioDeviceModule(adm_) || !voice_->Init(worker_thread))
      return false;
    initialized_ = true;
    if (!SetAudioOptions(AudioOptions()))
      return false;
    voe_->base()->audio_processing()->EnableGainControl(false);
    counting_.reset(new webrtc::testing::CountingTransport(
        voe_->base()->audio_transport()));
    adm_->RegisterAudioCallback(counting_.get());
    adm_->SetRecordingDevice(static_cast<uint16_t>(1));
    return video_.Init();
  }
  void Terminate() override {
    voice_->Terminate();
    initialized_ = false;
  }
  int GetCapabilities() override { return voice_->GetCapabilities(); }
  VoiceMediaChannel* CreateChannel(const AudioOptions& options) override {
    return voice_->CreateChannel(options);
  }
  VideoMediaChannel* CreateVideoChannel(const VideoOptions& options,
                                        VoiceMediaChannel* voice) override {
    return video_.CreateChannel(options, voice);
  }
  AudioOptions GetAudioOptions() const override { return voice_->GetOptions(); }
  Device GetRecordingDevice() override { return voice_->GetRecordingDevice(); }
  // What is measured is the codec path: the tone is never processed.
  bool SetAudioOptions(const AudioOptions& options) override {
    AudioOptions plain = options;
    plain.echo_cancellation.Set(false);
    plain.auto_gain_control.Set(false);
    plain.noise_suppression.Set(false);
    plain.highpass_filter.Set(false);
    plain.typing_detection.Set(false);
    return voice_->SetOptions(plain);
  }
  bool SetAudioDelayOffset(int offset) override {
    return voice_->SetDelayOffset(offset);
  }
  bool SetDefaultVideoEncoderConfig(const VideoEncoderConfig&) override {
    return true;
  }
  bool SetSoundDevices(const Device* in, const Device* out) override {
    return voice_->SetDevices(in, out);
  }
  bool GetOutputVolume(int* level) override {
    return voice_->GetOutputVolume(level);
  }
  bool SetOutputVolume(int level) override {
    return voice_->SetOutputVolume(level);
  }
  bool GetInputVolume(int* level) override {
    return voice_->GetInputVolume(level);
  }
  bool SetInputVolume(int level) override {
    return voice_->SetInputVolume(level);
  }
  bool StartRecordPlayTest() override { return voice_->StartRecordPlayTest(); }
  bool StopRecordPlayTest() override { return voice_->StopRecordPlayTest(); }
  bool PlayVoiceFile(const std::string& path, bool loop, int format) override {
    return voice_->PlayVoiceFile(path, loop, format);
  }
  bool StopVoiceFile() override { return voice_->StopVoiceFile(); }
  bool IsPlayingVoiceFile() override { return voice_->IsPlayingVoiceFile(); }
  int StartRemoteAudioFrameCallback(
      int channel,
      webrtc::AudioFrameOutStream* callback) override {
    return voice_->StartRemoteAudioFrameCallback(channel, callback);
  }
  int StopRemoteAudioFrameCallback(
      int channel,
      webrtc::AudioFrameOutStream* callback) override {
    return voice_->StopRemoteAudioFrameCallback(channel, callback);
  }
  int StartLocalAudioFrameCallback(
      webrtc::AudioFrameOutStream* callback) override {
    return voice_->StartLocalAudioFrameCallback(callback);
  }
  int StopLocalAudioFrameCallback(
      webrtc::AudioFrameOutStream* callback) override {
    return voice_->StopLocalAudioFrameCallback(callback);
  }
  bool SetSpeakerLoopback(bool enable, bool value) override {
    return voice_->SetSpeakerLoopback(enable, value);
  }
  int GetInputLevel() override { return voice_->GetInputLevel(); }
  int GetTestPlayoutLevel() override { return voice_->GetTestPlayoutLevel(); }
  bool SetLocalMonitor(bool enable) override {
    return voice_->SetLocalMonitor(enable);
  }
  const std::vector<AudioCodec>& audio_codecs() override {
    return voice_->codecs();
  }
  const std::vector<RtpHeaderExtension>& audio_rtp_header_extensions()
      override {
    return voice_->rtp_header_extensions();
  }
  const std::vector<VideoCodec>& video_codecs() override {
    return video_.codecs();
  }
  const std::vector<RtpHeaderExtension>& video_rtp_header_extensions()
      override {
    return video_.rtp_header_extensions();
  }
  void SetVoiceLogging(int min_sev, const char* filter) override {
    voice_->SetLogging(min_sev, filter);
  }
  void SetVideoLogging(int, const char*) override {}
  bool StartAecDump(rtc::PlatformFile file) override {
    return voice_->StartAecDump(file);
  }
  bool RegisterVoiceProcessor(uint32_t ssrc,
                              VoiceProcessor* processor,
                              MediaProcessorDirection direction) override {
    return voice_->RegisterProcessor(ssrc, processor, direction);
  }
  bool UnregisterVoiceProcessor(uint32_t ssrc,
                                VoiceProcessor* processor,
                                MediaProcessorDirection direction) override {
    return voice_->UnregisterProcessor(ssrc, processor, direction);
  }

 private:
  webrtc::testing::VirtualSinkDevice* sink_;  // Owned by the module.
  webrtc::AudioDeviceModule* adm_ = nullptr;
  VoEWrapper* voe_ = nullptr;  // Owned by the voice engine.
  std::unique_ptr<webrtc::testing::CountingTransport> counting_;
  std::unique_ptr<WebRtcVoiceEngine> voice_;
  WebRtcVideoEngine2 video_;
  bool initialized_ = false;
};

// The shared simulated time of a call and its 10 ms steps. Made before the
// engines and the channels, destroyed after them.
class RealEngineCall {
 public:
  // |worker| runs the channels' packet path (the test's thread). Both
  // clocks start at |start_ms|: the render queue times frames by the tick,
  // the calls by the clock.
  explicit RealEngineCall(rtc::Thread* worker, int64_t start_ms = 100000000)
      : worker_(worker),
        clocks_(start_ms, static_cast<uint32_t>(start_ms)),
        stepper_(&clocks_),
        call_factory_(&clocks_, &stepper_) {
    stepper_.Start();
  }
  ~RealEngineCall() { stepper_.Stop(); }

  // Side |index| (0, 1, ...) of the call, owned by the caller (a channel
  // manager takes it). Side 0's microphone is the one Tick feeds.
  RealMediaEngine* CreateEngine() {
    RealMediaEngine* engine =
        new RealMediaEngine(&clocks_, &stepper_, &call_factory_,
                            300 + 100 * static_cast<int>(engines_.size()));
    engines_.push_back(engine);
    played_.emplace_back();
    return engine;
  }

  webrtc::testing::SimulatedClockPair& clocks() { return clocks_; }
  webrtc::testing::ManualProcessStepper& stepper() { return stepper_; }

  // Carries the packets of the connected pair |a|, |b| to each other at the
  // next simulated millisecond rather than within the send, as a network
  // would: no lock of the sender is held while the receiver runs. |tap|
  // sees (and may change or drop) a's packets first. The pair must outlive
  // the ticks that deliver to it.
  void Defer(PairedTransportChannel* a,
             PairedTransportChannel* b,
             const PairedTransportChannel::Tap& tap = nullptr) {
    a->SetTap([this, b, tap](std::string* packet, int flags) {
      if (!tap || tap(packet, flags))
        Queue(b, *packet, flags);
      return false;
    });
    b->SetTap([this, a](std::string* packet, int flags) {
      Queue(a, *packet, flags);
      return false;
    });
  }

  // Side 0 sends from now on: Tick feeds its microphone and waits for each
  // block to be taken.
  bool StartCapture() {
    webrtc::testing::CountingTransport* counting = engines_[0]->counting();
    const bool ok = counting->WaitForCaptured(1);
    captured_base_ = counting->captured() - ticks_;
    capturing_ = true;
    return ok;
  }

  // 10 ms of the call, worker messages and packets in flight handled at
  // every millisecond. |pcm| (10 ms at 16 kHz) goes into side 0's
  // microphone while it captures.
  bool Tick(const std::vector<int16_t>& pcm) {
    if (capturing_ && !pcm.empty())
      engines_[0]->PushMicrophone(pcm);
    for (int ms = 0; ms < 10; ++ms)
      StepMillisecond();
    ++ticks_;
    bool ok = true;
    if (capturing_)
      ok = engines_[0]->counting()->WaitForCaptured(captured_base_ + ticks_);
    worker_->ProcessMessages(0);
    for (size_t i = 0; i < engines_.size(); ++i) {
      const std::vector<int16_t> out = engines_[i]->PullSpeaker();
      played_[i].insert(played_[i].end(), out.begin(), out.end());
    }
    return ok;
  }

  const std::vector<int16_t>& played(size_t side) const {
    return played_[side];
  }

 private:
  struct InFlight {
    PairedTransportChannel* to;
    std::string packet;
    int flags;
  };

  void Queue(PairedTransportChannel* to, const std::string& packet, int flags) {
    std::lock_guard<std::mutex> lock(in_flight_mutex_);
    in_flight_.push_back({to, packet, flags});
  }
  void DeliverInFlight() {
    std::vector<InFlight> packets;
    {
      std::lock_guard<std::mutex> lock(in_flight_mutex_);
      packets.swap(in_flight_);
    }
    for (const InFlight& p : packets)
      p.to->Deliver(p.packet, p.flags);
  }
  void StepMillisecond() {
    clocks_.AdvanceTimeMilliseconds(1);
    worker_->ProcessMessages(0);
    DeliverInFlight();
    stepper_.RunPass();
    worker_->ProcessMessages(0);
    DeliverInFlight();
  }

  rtc::Thread* const worker_;
  webrtc::testing::SimulatedClockPair clocks_;
  webrtc::testing::ManualProcessStepper stepper_;
  SimulatedCallFactory call_factory_;
  std::vector<RealMediaEngine*> engines_;  // Not owned.
  std::vector<std::vector<int16_t>> played_;
  std::mutex in_flight_mutex_;
  std::vector<InFlight> in_flight_;
  bool capturing_ = false;
  int captured_base_ = 0;
  int ticks_ = 0;
};

// The 1 kHz share of the last half second of |played| (16 kHz) against the
// whole signal's power: near 1 for a clean tone.
inline double ToneShare(const std::vector<int16_t>& played, int hz = 1000) {
  const size_t n = 8000;
  if (played.size() < n)
    return 0;
  const int16_t* tail = played.data() + played.size() - n;
  double mean_square = 0;
  for (size_t i = 0; i < n; ++i)
    mean_square += static_cast<double>(tail[i]) * tail[i];
  mean_square /= n;
  if (mean_square <= 0)
    return 0;
  // A pure sine gives a Goertzel power of A^2/4 against A^2/2.
  return 2 * webrtc::test::GoertzelPower(tail, n, 16000, hz) / mean_square;
}

// The RMS of the last half second of |played|.
inline double TailRms(const std::vector<int16_t>& played) {
  const size_t n = std::min<size_t>(8000, played.size());
  return n ? webrtc::test::Rms(played.data() + played.size() - n, n) : 0;
}

// Counts the frames an encoder has made (its own thread).
class EncodedFrameCounter : public webrtc::EncodedFrameObserver {
 public:
  void EncodedFrameCallback(const webrtc::EncodedFrame&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    cond_.notify_all();
  }
  // False when |count| frames were not made within |bound| of real time.
  bool WaitFor(int count,
               std::chrono::milliseconds bound =
                   std::chrono::milliseconds(kRealEngineWait)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, bound, [&] { return count_ >= count; });
  }
  int count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  int count_ = 0;
};

// Keeps what |read| makes of every rendered frame (the decoder's thread).
template <typename Value>
class RenderedFrames : public VideoRenderer {
 public:
  typedef Value (*Reader)(const VideoFrame& frame);
  explicit RenderedFrames(Reader read) : read_(read) {}

  bool SetSize(int, int, int) override { return true; }
  bool RenderFrame(const VideoFrame* frame) override {
    const Value value = read_(*frame);
    std::lock_guard<std::mutex> lock(mutex_);
    values_.push_back(value);
    cond_.notify_all();
    return true;
  }
  // Waits a short real while for the decoding thread to render more than
  // |have| frames; answers how many it has.
  size_t WaitForMore(size_t have, int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait_for(lock, std::chrono::milliseconds(ms),
                   [&] { return values_.size() > have; });
    return values_.size();
  }
  std::vector<Value> values() {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
  }

 private:
  const Reader read_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<Value> values_;
};

}  // namespace testing
}  // namespace cricket
