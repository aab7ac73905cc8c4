/*
 * Declares the faac-backed encoder, which owns its handle and both buffers and borrows the
 * observer, so the observer must outlive every Encode call.
 */
#pragma once

#include <memory>

#include "aacencoder/aacencoder.h"
#include "faac/faac.h"

class AACEncoderImp : public AACEncoder {
 public:
  AACEncoderImp();
  ~AACEncoderImp() override;

  int32_t Init(AACEncoderObserver* observer,
               uint16_t channels,
               uint16_t sampleRate,
               uint8_t rawOutput) override;
  int32_t Encode(uint32_t stamp, const int16_t* pcm, uint32_t samples) override;
  uint16_t GetChannels() override;
  uint16_t GetMaxOutputBytes() override;
  int32_t GetBandWidth() override;
  void SetBandWidth(int32_t value) override;

  // Bytes waiting for a whole input frame; for tests.
  uint32_t bufferedBytes() const { return buffered; }

 private:
  void release();

  faacEncHandle faac;
  // Points into the encoder behind faac and is invalid once that is closed.
  faacEncConfigurationPtr config;
  unsigned long inputSamples;
  unsigned long maxOutputBytes;
  int32_t channels;
  int32_t sampleRate;
  int32_t bandWidth;
  uint32_t frameBytes;
  // Bytes at the front of inputBuffer; below frameBytes whenever Encode returns.
  uint32_t buffered;
  std::unique_ptr<uint8_t[]> inputBuffer;
  std::unique_ptr<uint8_t[]> outputBuffer;
  AACEncoderObserver* observer;
};
