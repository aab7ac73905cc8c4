/*
 * Classifies decoded blocks as speech or not by cutting them into frames and asking the detector
 * about each. Enable comes first, as it creates the detector that Update needs. Comfort noise, an
 * available SID or a rate above 16 kHz stops detection, and Update restarts it after enough blocks
 * without them.
 */
#include "webrtc/modules/audio_coding/neteq/decoded_signal_vad.h"

#include <initializer_list>

#include "webrtc/common_audio/vad/include/vad.h"

namespace webrtc {

DecodedSignalVad::DecodedSignalVad()
    : enabled_(false), running_(false), active_speech_(true), passive_frames_(0) {}

DecodedSignalVad::~DecodedSignalVad() = default;

void DecodedSignalVad::Enable() {
  if (!vad_) {
    vad_.reset(new Vad(Vad::kVadNormal));
    if (!vad_) {
      Disable();
      return;
    }
  }
  Init();
  enabled_ = true;
}

// The detector object is kept, so a later Enable only resets it.
void DecodedSignalVad::Disable() {
  enabled_ = false;
  running_ = false;
}

void DecodedSignalVad::Init() {
  running_ = false;
  if (vad_) {
    vad_->Reset();
    running_ = true;
  }
}

void DecodedSignalVad::Update(const int16_t* signal,
                              size_t length,
                              AudioDecoder::SpeechType speech_type,
                              bool sid_frame_available,
                              int fs_hz) {
  if (!vad_ || !enabled_)
    return;
  if (speech_type == AudioDecoder::kComfortNoise || sid_frame_available ||
      fs_hz > 16000) {
    // While detection is stopped the signal counts as speech, the cautious answer for users that
    // learn from passive audio.
    running_ = false;
    active_speech_ = true;
    passive_frames_ = 0;
  } else if (!running_) {
    ++passive_frames_;
  }
  if (passive_frames_ >= kVadAutoEnable) {
    // Counted from zero again, so that the detector is not restarted on
    // every later block.
    passive_frames_ = 0;
    Init();
  }
  if (length == 0 || !running_ || !signal)
    return;
  // One active frame is enough to mark the whole block as speech.
  active_speech_ = false;
  size_t position = 0;
  // Longest frames first, then shorter ones for the rest: 400 samples at 8 kHz are judged as 240 +
  // 160. A remainder under 10 ms is not examined.
  for (int ms : {30, 20, 10}) {
    const size_t frame = static_cast<size_t>(ms * fs_hz / 1000);
    // A zero frame length would never advance position and the loop below would not end.
    if (frame == 0)
      continue;
    while (position + frame <= length) {
      if (vad_->VoiceActivity(signal + position, frame, fs_hz) == Vad::kActive)
        active_speech_ = true;
      position += frame;
    }
  }
}

}  // namespace webrtc
