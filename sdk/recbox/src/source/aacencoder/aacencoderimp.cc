/*
 * Collects PCM bytes until a whole faac input frame is present, encodes it and passes the result
 * to the observer before Encode returns. Init must succeed first; until then Encode accepts data
 * and drops it. A later Init starts over with a new encoder and an empty buffer, but keeps the
 * bandwidth. There is no locking, so calls must not overlap.
 */
#include "aacencoder/aacencoderimp.h"

#include <string.h>

#include "comm/rtlogmessage.h"

AACEncoderImp::AACEncoderImp()
    : faac(nullptr),
      config(nullptr),
      inputSamples(0),
      maxOutputBytes(0),
      channels(0),
      sampleRate(0),
      bandWidth(10666),
      frameBytes(0),
      buffered(0),
      observer(nullptr) {}

AACEncoderImp::~AACEncoderImp() {
  release();
}

// The configuration lives inside the faac handle, so its pointer is only cleared, never freed.
// Clearing the handle makes a second call harmless.
void AACEncoderImp::release() {
  if (faac)
    faacEncClose(faac);
  faac = nullptr;
  config = nullptr;
  inputBuffer.reset();
  outputBuffer.reset();
  buffered = 0;
  frameBytes = 0;
}

int32_t AACEncoderImp::Init(AACEncoderObserver* newObserver,
                            uint16_t newChannels,
                            uint16_t newSampleRate,
                            uint8_t rawOutput) {
  release();
  observer = newObserver;
  channels = newChannels;
  sampleRate = newSampleRate;
  faac = faacEncOpen(sampleRate, channels, &inputSamples, &maxOutputBytes);
  if (!faac) {
    RBLOG(LS_INFO) << "AACEncoderImp::Init" << ": " << "faacEncOpen failed.";
    return 1001;
  }
  // faac counts inputSamples over all channels together, so two bytes each give the whole frame:
  // 1024 mono samples make 2048 bytes.
  frameBytes = static_cast<uint32_t>(inputSamples * 2);
  inputBuffer.reset(new uint8_t[frameBytes]);
  outputBuffer.reset(new uint8_t[maxOutputBytes]);
  config = faacEncGetCurrentConfiguration(faac);
  config->inputFormat = FAAC_INPUT_16BIT;
  config->outputFormat = rawOutput ? FAAC_RAW_STREAM : FAAC_ADTS_STREAM;
  config->aacObjectType = FAAC_OBJECT_LOW;
  config->allowMidside = 0;
  config->useLfe = 0;
  config->bitRate = static_cast<unsigned long>(sampleRate);
  config->bandWidth = static_cast<unsigned int>(bandWidth);
  faacEncSetConfiguration(faac, config);
  return 0;
}

int32_t AACEncoderImp::Encode(uint32_t stamp,
                              const int16_t* pcm,
                              uint32_t samples) {
  // A frame size of zero would keep the loop below running forever.
  if (!faac || !pcm || frameBytes == 0)
    return 0;
  // One call carries at most 65535 bytes.
  uint16_t bytes = static_cast<uint16_t>(samples * channels * 2);
  const uint8_t* in = reinterpret_cast<const uint8_t*>(pcm);
  if (buffered + bytes < frameBytes) {
    memcpy(inputBuffer.get() + buffered, in, bytes);
    buffered += bytes;
    return 0;
  }
  uint32_t used = 0;
  // The first pass tops up what was waiting and later ones take full frames: with 2048-byte
  // frames, 1024 waiting and 3072 arriving, it takes 1024, then 2048.
  while (buffered + (bytes - used) >= frameBytes) {
    uint32_t take = frameBytes - buffered;
    memcpy(inputBuffer.get() + buffered, in + used, take);
    used += take;
    buffered = 0;
    int n = faacEncEncode(faac, reinterpret_cast<int32_t*>(inputBuffer.get()),
                          static_cast<unsigned int>(inputSamples),
                          outputBuffer.get(),
                          static_cast<unsigned int>(maxOutputBytes));
    // faac returns 0 while it is still filling its lookahead, so an input frame may produce no
    // callback.
    if (n > 0 && observer)
      observer->OnAACFrame(outputBuffer.get(), static_cast<uint32_t>(n), stamp);
  }
  memcpy(inputBuffer.get(), in + used, bytes - used);
  buffered = bytes - used;
  return 0;
}

uint16_t AACEncoderImp::GetChannels() {
  return static_cast<uint16_t>(channels);
}

uint16_t AACEncoderImp::GetMaxOutputBytes() {
  return static_cast<uint16_t>(maxOutputBytes);
}

int32_t AACEncoderImp::GetBandWidth() {
  return bandWidth;
}

void AACEncoderImp::SetBandWidth(int32_t value) {
  bandWidth = value;
}
