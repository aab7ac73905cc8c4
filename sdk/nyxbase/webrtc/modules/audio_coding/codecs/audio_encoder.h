#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

// One speech or audio codec on the send side. The audio coding module feeds
// 10 ms blocks of interleaved 16-bit samples through Encode and learns per
// call whether a packet is complete.
class AudioEncoder {
 public:
  // One block of output.
  struct EncodedInfoLeaf {
    size_t encoded_bytes = 0;  // 0: no packet is complete yet
    uint32_t encoded_timestamp = 0;
    int payload_type = 0;
    bool send_even_if_empty = false;
    bool speech = true;
  };

  // The output of one call. An encoder that packs several blocks into one
  // payload lists them in |redundant| in the order they lie in the buffer;
  // their sizes add up to |encoded_bytes|.
  struct EncodedInfo : public EncodedInfoLeaf {
    EncodedInfo();
    EncodedInfo(const EncodedInfo&);
    EncodedInfo& operator=(const EncodedInfo&);
    ~EncodedInfo();

    std::vector<EncodedInfoLeaf> redundant;
  };

  virtual ~AudioEncoder() {}

  // Encodes one 10 ms block of |num_samples_per_channel| samples per channel
  // into |encoded|, which holds |max_encoded_bytes|. A block of the wrong
  // length, or an encoder writing past the capacity, ends the process.
  EncodedInfo Encode(uint32_t rtp_timestamp,
                     const int16_t* audio,
                     size_t num_samples_per_channel,
                     size_t max_encoded_bytes,
                     uint8_t* encoded);

  virtual int SampleRateHz() const = 0;
  virtual int NumChannels() const = 0;
  // The largest payload one call can produce.
  virtual size_t MaxEncodedBytes() const = 0;
  virtual int RtpTimestampRateHz() const;
  // 10 ms blocks in the packet being built, and in the largest packet.
  virtual size_t Num10MsFramesInNextPacket() const = 0;
  virtual size_t Max10MsFramesInAPacket() const = 0;
  virtual int GetTargetBitrate() const = 0;
  virtual void SetTargetBitrate(int bits_per_second);
  // |fraction| from 0 to 1.
  virtual void SetProjectedPacketLossRate(double fraction);

  // Consumes exactly one 10 ms block. Called only through Encode, and by
  // wrappers that forward to an inner encoder.
  virtual EncodedInfo EncodeInternal(uint32_t rtp_timestamp,
                                     const int16_t* audio,
                                     size_t max_encoded_bytes,
                                     uint8_t* encoded) = 0;
};

// An encoder the audio coding module may reconfigure while a call runs.
class AudioEncoderMutable : public AudioEncoder {
 public:
  enum Application { kApplicationSpeech = 0, kApplicationAudio = 1 };

  // Discards buffered input and rebuilds the codec with its settings.
  virtual void Reset() = 0;
  // Each answers true when the codec now runs with the requested value.
  virtual bool SetFec(bool enable) = 0;
  virtual bool SetDtx(bool enable) = 0;
  virtual bool SetApplication(Application application) = 0;
  virtual void SetMaxPayloadSize(int max_payload_size_bytes) = 0;
  virtual void SetMaxRate(int max_rate_bps) = 0;
  virtual bool SetMaxPlaybackRate(int frequency_hz) = 0;
};

}  // namespace webrtc
