#pragma once

// AAC-LC encoding of 16-bit PCM handed over in pieces of any size; every
// encoded frame goes to the observer at once, on the caller's thread.

#include <stdint.h>

class AACEncoderObserver {
 public:
  // |data| is valid only during the call; |stamp| is the stamp of the
  // Encode call that completed the frame.
  virtual void OnAACFrame(const uint8_t* data,
                          uint32_t length,
                          uint32_t stamp) = 0;
  virtual ~AACEncoderObserver() {}
};

class AACEncoder {
 public:
  virtual ~AACEncoder() {}
  // 0, or 1001 when the format is refused.
  virtual int32_t Init(AACEncoderObserver* observer,
                       uint16_t channels,
                       uint16_t sampleRate,
                       uint8_t rawOutput) = 0;
  // |samples| counts sample frames (per channel). Returns 0.
  virtual int32_t Encode(uint32_t stamp,
                         const int16_t* pcm,
                         uint32_t samples) = 0;
  virtual uint16_t GetChannels() = 0;
  virtual uint16_t GetMaxOutputBytes() = 0;
  virtual int32_t GetBandWidth() = 0;
  // Takes effect at the next Init.
  virtual void SetBandWidth(int32_t value) = 0;
};
