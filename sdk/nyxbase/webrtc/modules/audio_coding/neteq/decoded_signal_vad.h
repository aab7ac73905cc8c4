#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"

namespace webrtc {

class Vad;

// Runs the voice activity detector over decoded audio at 8 and 16 kHz so
// that the background-noise model learns only from passive frames. After
// comfort noise it stays off until 30 s of codec output without it.
class DecodedSignalVad {
 public:
  DecodedSignalVad();
  virtual ~DecodedSignalVad();

  DecodedSignalVad(const DecodedSignalVad&) = delete;
  DecodedSignalVad& operator=(const DecodedSignalVad&) = delete;

  virtual void Enable();
  virtual void Disable();
  // Restarts the detector (it runs from now on if there is one).
  virtual void Init();
  virtual void Update(const int16_t* signal,
                      size_t length,
                      AudioDecoder::SpeechType speech_type,
                      bool sid_frame_available,
                      int fs_hz);

  bool enabled() const { return enabled_; }
  virtual bool Running() const { return running_; }
  virtual bool ActiveSpeech() const { return active_speech_; }

 private:
  // Codec output blocks of 10 ms without comfort noise before the detector
  // starts again.
  static constexpr int kVadAutoEnable = 3000;

  bool enabled_;
  bool running_;
  bool active_speech_;
  int passive_frames_;
  std::unique_ptr<Vad> vad_;
};

}  // namespace webrtc
