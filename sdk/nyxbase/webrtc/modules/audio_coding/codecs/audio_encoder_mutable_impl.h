#pragma once

#include <memory>

#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

// The generic reconfigurable wrapper: keeps a codec's configuration record
// and rebuilds the whole codec from it on every change, so a reconfiguration
// from one thread never meets an encode from another half-done.
//
// C is the concrete encoder; C::Config needs IsOk() and C a constructor from
// it. Codecs derive from this to override the Set* operations they support,
// each through ChangeConfig.
template <typename C, typename P = AudioEncoderMutable>
class AudioEncoderMutableImpl : public P {
 public:
  typedef typename C::Config Config;

  void Reset() override {
    Config config;
    {
      CriticalSectionScoped cs(lock_.get());
      config = config_;
    }
    Reconstruct(config);
  }

  bool SetFec(bool) override { return false; }
  bool SetDtx(bool) override { return false; }
  bool SetApplication(AudioEncoderMutable::Application) override {
    return false;
  }
  void SetMaxPayloadSize(int) override {}
  void SetMaxRate(int) override {}
  bool SetMaxPlaybackRate(int) override { return false; }

  int SampleRateHz() const override {
    CriticalSectionScoped cs(lock_.get());
    return encoder_->SampleRateHz();
  }
  int NumChannels() const override {
    CriticalSectionScoped cs(lock_.get());
    return encoder_->NumChannels();
  }
  size_t MaxEncodedBytes() const override {
    CriticalSectionScoped cs(lock_.get());
    return encoder_->MaxEncodedBytes();
  }
  int RtpTimestampRateHz() const override {
    CriticalSectionScoped cs(lock_.get());
    return encoder_->RtpTimestampRateHz();
  }
  size_t Num10MsFramesInNextPacket() const override {
    CriticalSectionScoped cs(lock_.get());
    return encoder_->Num10MsFramesInNextPacket();
  }
  size_t Max10MsFramesInAPacket() const override {
    CriticalSectionScoped cs(lock_.get());
    return encoder_->Max10MsFramesInAPacket();
  }
  int GetTargetBitrate() const override {
    CriticalSectionScoped cs(lock_.get());
    return encoder_->GetTargetBitrate();
  }
  void SetTargetBitrate(int bits_per_second) override {
    CriticalSectionScoped cs(lock_.get());
    encoder_->SetTargetBitrate(bits_per_second);
  }
  void SetProjectedPacketLossRate(double fraction) override {
    CriticalSectionScoped cs(lock_.get());
    encoder_->SetProjectedPacketLossRate(fraction);
  }
  AudioEncoder::EncodedInfo EncodeInternal(uint32_t rtp_timestamp,
                                           const int16_t* audio,
                                           size_t max_encoded_bytes,
                                           uint8_t* encoded) override {
    CriticalSectionScoped cs(lock_.get());
    return encoder_->EncodeInternal(rtp_timestamp, audio, max_encoded_bytes,
                                    encoded);
  }

  // The record the codec runs with.
  Config config() const {
    CriticalSectionScoped cs(lock_.get());
    return config_;
  }

 protected:
  explicit AudioEncoderMutableImpl(const Config& config)
      : lock_(CriticalSectionWrapper::CreateCriticalSection()) {
    Reconstruct(config);
  }

  // Stores |config| and builds a new codec from it; false, with nothing
  // changed, when the record is invalid.
  virtual bool Reconstruct(const Config& config) {
    if (!config.IsOk())
      return false;
    CriticalSectionScoped cs(lock_.get());
    config_ = config;
    encoder_.reset(new C(config_));
    return true;
  }

  // Copies the record, lets |change| edit the copy and reconstructs with it.
  template <typename F>
  bool ChangeConfig(F change) {
    Config config;
    {
      CriticalSectionScoped cs(lock_.get());
      config = config_;
    }
    change(&config);
    return Reconstruct(config);
  }

  CriticalSectionWrapper* lock() const { return lock_.get(); }
  C* encoder() const { return encoder_.get(); }

 private:
  const std::unique_ptr<CriticalSectionWrapper> lock_;
  std::unique_ptr<C> encoder_;
  Config config_;
};

}  // namespace webrtc
