#pragma once

// A call for loopbacks on simulated time whose video receive streams run
// without their decoding and render threads: the test calls Step() after
// every simulated millisecond and each started stream decodes what is due
// and renders what came due. Every other call goes to the real call.
//
//   class Factory : public WebRtcCallFactory {
//     webrtc::Call* CreateCall(const webrtc::Call::Config& c) override {
//       calls.push_back(new SteppedCall(webrtc::Call::Create(c, clock, ...)));
//       return calls.back();
//     }
//   };
//   ...
//   stepper.AdvanceTimeMilliseconds(1);
//   for (SteppedCall* call : factory.calls) call->Step();

#include <stdint.h>

#include <memory>
#include <mutex>
#include <set>

#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_render/incoming_video_stream.h"
#include "webrtc/video/call.h"
#include "webrtc/video/video_receive_stream_impl.h"
#include "webrtc/video_engine/vie_channel.h"

namespace cricket {

class SteppedCall : public webrtc::Call {
 public:
  // Takes |call|, made by Call::Create.
  explicit SteppedCall(webrtc::Call* call) : call_(call) {}
  ~SteppedCall() override {}

  // Decodes every frame that is due, one at a time, and gives the render
  // queue a pass after each: the render thread is woken by a frame landing
  // in its empty queue, so a repaired frame that is already late is shown
  // before the next one is decoded instead of being passed over.
  void Step() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Stream* stream : streams_) {
      if (!stream->started)
        continue;
      webrtc::VideoCodingModule* vcm = stream->inner->vie_channel()->vcm();
      webrtc::IncomingVideoStream* render =
          stream->inner->incoming_video_stream();
      while (vcm->Decode(0) == webrtc::VCM_OK)
        render->IncomingVideoStreamProcess();
      render->IncomingVideoStreamProcess();
    }
  }

  webrtc::AudioSendStream* CreateAudioSendStream() override {
    return call_->CreateAudioSendStream();
  }
  void DestroyAudioSendStream(webrtc::AudioSendStream* stream) override {
    call_->DestroyAudioSendStream(stream);
  }
  webrtc::AudioReceiveStream* CreateAudioReceiveStream(
      const webrtc::AudioReceiveStream::Config& config) override {
    return call_->CreateAudioReceiveStream(config);
  }
  void DestroyAudioReceiveStream(webrtc::AudioReceiveStream* stream) override {
    call_->DestroyAudioReceiveStream(stream);
  }
  webrtc::VideoSendStream* CreateVideoSendStream(
      const webrtc::VideoSendStream::Config& config,
      const webrtc::VideoEncoderConfig& encoder_config) override {
    return call_->CreateVideoSendStream(config, encoder_config);
  }
  void DestroyVideoSendStream(webrtc::VideoSendStream* stream) override {
    call_->DestroyVideoSendStream(stream);
  }
  webrtc::VideoReceiveStream* CreateVideoReceiveStream(
      const webrtc::VideoReceiveStream::Config& config) override {
    Stream* stream = new Stream(this, static_cast<webrtc::internal::VideoReceiveStream*>(
        call_->CreateVideoReceiveStream(config)));
    std::lock_guard<std::mutex> lock(mutex_);
    streams_.insert(stream);
    return stream;
  }
  void DestroyVideoReceiveStream(webrtc::VideoReceiveStream* stream) override {
    Stream* s = static_cast<Stream*>(stream);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      streams_.erase(s);
    }
    call_->DestroyVideoReceiveStream(s->inner);
    delete s;
  }
  webrtc::PacketReceiver* Receiver() override { return call_->Receiver(); }
  Stats GetStats() const override { return call_->GetStats(); }
  void SetBitrateConfig(uint32_t ssrc,
                        const BitrateConfig& bitrate_config) override {
    call_->SetBitrateConfig(ssrc, bitrate_config);
  }
  void SetBitrateConfig(const BitrateConfig& bitrate_config) override {
    call_->SetBitrateConfig(bitrate_config);
  }
  void SetPacerBitrate(int target_bitrate_bps, int min_bitrate_bps,
                       int max_bitrate_bps) override {
    call_->SetPacerBitrate(target_bitrate_bps, min_bitrate_bps,
                           max_bitrate_bps);
  }
  void SignalNetworkState(webrtc::NetworkState state) override {
    call_->SignalNetworkState(state);
  }

 private:
  // Started without threads; Step() runs what the threads would.
  struct Stream : public webrtc::VideoReceiveStream {
    Stream(SteppedCall* owner, webrtc::internal::VideoReceiveStream* inner)
        : owner(owner), inner(inner) {}
    void Start() override {
      std::lock_guard<std::mutex> lock(owner->mutex_);
      inner->StartStepped();
      started = true;
    }
    void Stop() override {
      std::lock_guard<std::mutex> lock(owner->mutex_);
      started = false;
      inner->Stop();
    }
    bool SetPreDecodeCallback(webrtc::EncodedFrameObserver* observer,
                              bool continue_decoding) override {
      return inner->SetPreDecodeCallback(observer, continue_decoding);
    }
    Stats GetStats() const override { return inner->GetStats(); }
    void SetLocalSsrc(uint32_t ssrc) override { inner->SetLocalSsrc(ssrc); }

    SteppedCall* const owner;
    webrtc::internal::VideoReceiveStream* const inner;
    bool started = false;
  };

  const std::unique_ptr<webrtc::Call> call_;
  std::mutex mutex_;
  std::set<Stream*> streams_;
};

}  // namespace cricket
