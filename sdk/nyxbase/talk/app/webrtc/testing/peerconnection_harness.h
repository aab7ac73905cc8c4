#pragma once

// What the peer-connection tests share: a virtual microphone and speaker
// installed for the test's lifetime, signalling and worker threads, the
// real factory over them, allocators on the loopback network, and an
// observer that records what a connection reports. Header-only.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx_os/virtual_audio_system.h"
#include "talk/app/webrtc/peerconnectionfactory.h"
#include "talk/app/webrtc/peerconnectionproxy.h"
#include "talk/app/webrtc/testing/loopbackallocatorfactory.h"
#include "webrtc/base/thread.h"

namespace webrtc {
namespace testing {

class VirtualSoundCard {
 public:
  VirtualSoundCard() {
    previous_ = nyx_os::SetAudioSystem(&system_);
    nyx_os::VirtualAudioSystem::Endpoint speaker;
    speaker.direction = nyx_os::AudioDirection::kRender;
    speaker.id = speaker.name = "spk";
    speaker.formats = {{48000, 2}};
    system_.AddEndpoint(speaker);
    nyx_os::VirtualAudioSystem::Endpoint mic;
    mic.direction = nyx_os::AudioDirection::kCapture;
    mic.id = mic.name = "mic";
    mic.formats = {{48000, 1}};
    mic.source = nyx_os::VirtualAudioSystem::Constant(1000);
    system_.AddEndpoint(mic);
  }
  ~VirtualSoundCard() { nyx_os::SetAudioSystem(previous_); }
  nyx_os::VirtualAudioSystem* system() { return &system_; }

 private:
  nyx_os::VirtualAudioSystem system_;
  nyx_os::AudioSystem* previous_ = nullptr;
};

// Everything a connection tells its observer, as text lines in order.
class RecordingObserver : public PeerConnectionObserver {
 public:
  void OnSignalingStateChange(
      PeerConnectionInterface::SignalingState state) override {
    Add("signaling " + std::to_string(state));
  }
  void OnAnyStateChange(StateType type) override {
    Add("any " + std::to_string(type));
  }
  void OnAddStream(MediaStreamInterface* stream) override {
    Add("add-stream " + stream->label());
  }
  void OnRemoveStream(MediaStreamInterface* stream) override {
    Add("remove-stream " + stream->label());
  }
  void OnRemoteDataChannel(DataChannelInterface* channel) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back("data-channel " + channel->label());
    threads_.push_back(rtc::Thread::Current());
    remote_channels_.push_back(channel);
  }
  void OnRenegotiationNeeded() override { Add("renegotiation"); }
  void OnIceConnectionChange(
      PeerConnectionInterface::IceConnectionState state) override {
    Add("ice-connection " + std::to_string(state));
  }
  void OnIceGatheringChange(
      PeerConnectionInterface::IceGatheringState state) override {
    Add("ice-gathering " + std::to_string(state));
  }
  void OnIceCandidate(const IceCandidateInterface* candidate) override {
    std::string line;
    candidate->ToString(&line);
    std::lock_guard<std::mutex> lock(mutex_);
    candidates_.push_back(line);
    threads_.push_back(rtc::Thread::Current());
  }

  std::vector<std::string> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  int Count(const std::string& event) {
    int n = 0;
    for (const std::string& e : events())
      n += e == event;
    return n;
  }
  bool Has(const std::string& event) { return Count(event) > 0; }
  std::vector<std::string> candidates() {
    std::lock_guard<std::mutex> lock(mutex_);
    return candidates_;
  }
  // The thread of every report so far, candidates included.
  std::vector<rtc::Thread*> threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }
  std::vector<rtc::scoped_refptr<DataChannelInterface>> remote_channels() {
    std::lock_guard<std::mutex> lock(mutex_);
    return remote_channels_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }

 private:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
    threads_.push_back(rtc::Thread::Current());
  }

  std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<rtc::Thread*> threads_;
  std::vector<std::string> candidates_;
  std::vector<rtc::scoped_refptr<DataChannelInterface>> remote_channels_;
};

// The factory over its own signalling and worker threads; with
// |virtual_sound| false the engines use the machine's own sound system.
class FactoryHarness {
 public:
  explicit FactoryHarness(bool virtual_sound = true)
      : sound_(virtual_sound ? new VirtualSoundCard() : nullptr) {
    own_signaling_.Start();
    own_worker_.Start();
    Init();
  }
  // Over threads of the caller's, which outlive the harness: the SDK's
  // own, for code that finds the connection's threads itself.
  FactoryHarness(rtc::Thread* worker,
                 rtc::Thread* signaling,
                 bool virtual_sound = true)
      : sound_(virtual_sound ? new VirtualSoundCard() : nullptr),
        signaling_(signaling),
        worker_(worker) {
    Init();
  }
  ~FactoryHarness() {
    allocators_ = nullptr;
    factory_ = nullptr;
    own_signaling_.Stop();
    own_worker_.Stop();
  }

  PeerConnectionFactoryInterface* factory() { return factory_.get(); }
  PeerConnectionFactory* target() {
    return static_cast<PeerConnectionFactory*>(
        static_cast<PeerConnectionFactoryProxy*>(factory_.get())->target());
  }
  LoopbackAllocatorFactory* allocators() { return allocators_.get(); }
  rtc::Thread* signaling() { return signaling_; }
  // Null without the virtual sound card.
  nyx_os::VirtualAudioSystem* sound() {
    return sound_ ? sound_->system() : nullptr;
  }
  rtc::Thread* worker() { return worker_; }

  rtc::scoped_refptr<PeerConnectionInterface> Create(
      PeerConnectionObserver* observer,
      const PeerConnectionInterface::RTCConfiguration& config =
          PeerConnectionInterface::RTCConfiguration(),
      const MediaConstraintsInterface* constraints = nullptr) {
    return factory_->CreatePeerConnection(config, constraints,
                                          allocators_.get(), nullptr,
                                          observer);
  }

 private:
  void Init() {
    factory_ = CreatePeerConnectionFactory(worker_, signaling_, nullptr,
                                           nullptr, nullptr, nullptr);
    allocators_ = LoopbackAllocatorFactory::Create(worker_);
  }

  std::unique_ptr<VirtualSoundCard> sound_;
  rtc::Thread own_signaling_;
  rtc::Thread own_worker_;
  rtc::Thread* signaling_ = &own_signaling_;
  rtc::Thread* worker_ = &own_worker_;
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory_;
  rtc::scoped_refptr<LoopbackAllocatorFactory> allocators_;
};

}  // namespace testing
}  // namespace webrtc
