#pragma once

// Records the media modules pass between each other: the fragmentation of
// an encoded frame and the 10 ms audio block.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/base/constructormagic.h"

namespace webrtc {

// Where the fragments of an encoded payload lie (offset, length), how far
// each one's timestamp lies behind the frame's, and its payload type. The
// four arrays always have the same capacity; the first
// fragmentationVectorSize entries are in use.
class RTPFragmentationHeader {
 public:
  RTPFragmentationHeader();
  ~RTPFragmentationHeader();

  // Makes this a copy of |src|, reallocating the arrays when the counts
  // differ. Copying onto itself does nothing.
  void CopyFrom(const RTPFragmentationHeader& src);

  // Raises the count to |size| (at most 65535) when that is more than the
  // count there is: the entries in use are kept and the new ones read as
  // zero. A smaller or equal |size| changes nothing; nothing ever shrinks.
  void VerifyAndAllocateFragmentationHeader(size_t size);

  uint16_t fragmentationVectorSize;
  size_t* fragmentationOffset;
  size_t* fragmentationLength;
  uint16_t* fragmentationTimeDiff;
  uint8_t* fragmentationPlType;

 private:
  // Allocated entries of each array.
  size_t capacity_;

  RTC_DISALLOW_COPY_AND_ASSIGN(RTPFragmentationHeader);
};

// How FEC packets are spread over the media packets of a group.
enum FecMaskType {
  kFecMaskRandom = 0,  // random losses
  kFecMaskBursty = 1,
};

// The forward error correction asked of the RTP sender for one kind of
// frame (key or delta).
struct FecParameters {
  // FEC packets relative to media packets, times 255 (0-255).
  int fec_rate;
  // Protect the first packets of a frame more.
  bool use_uep_protection;
  // Frames one FEC group may span.
  int max_fec_frames;
  FecMaskType fec_mask_type;
};

// 10 ms of interleaved 16-bit audio and what is known about it.
class AudioFrame {
 public:
  // Room for 60 ms at 32 kHz stereo (or 10 ms at up to 192 kHz stereo).
  static constexpr size_t kMaxDataSizeSamples = 3840;

  enum SpeechType {
    kNormalSpeech = 0,
    kPLC = 1,
    kCNG = 2,
    kPLCCNG = 3,
    kUndefined = 4,
  };

  enum VADActivity {
    kVadActive = 0,
    kVadPassive = 1,
    kVadUnknown = 2,
  };

  AudioFrame();

  // Times and the id to -1, the timestamp and the format to 0, speech type
  // undefined, VAD unknown, energy all ones, interleaved. The samples are
  // left as they are.
  void Reset();

  // Copies everything, the samples in use included.
  void CopyFrom(const AudioFrame& src);

  // Adds |rhs| sample by sample with saturation (the mixers' sum). Frames
  // of other channel counts are ignored; an empty frame takes |rhs|'s
  // samples, one of another length is left alone. The VAD and speech type
  // follow the pair; the energy becomes unknown.
  AudioFrame& operator+=(const AudioFrame& rhs);
  // Arithmetic right shift of every sample in use (mono or stereo).
  AudioFrame& operator>>=(const int rhs);

  int id_;
  // RTP timestamp of the first sample.
  uint32_t timestamp_;
  int64_t elapsed_time_ms_;
  int64_t ntp_time_ms_;
  int16_t data_[kMaxDataSizeSamples];
  size_t samples_per_channel_;
  int sample_rate_hz_;
  int num_channels_;
  SpeechType speech_type_;
  VADActivity vad_activity_;
  uint32_t energy_;
  bool interleaved_;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(AudioFrame);
};

}  // namespace webrtc
