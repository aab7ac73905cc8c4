/*
 * Makes AAC encoders behind a plain interface and forwards each call to the media stack's software
 * encoder. The factory turns a codec record into a proxy, which builds the inner encoder only if
 * the record passes a check. A proxy without an inner encoder stays usable and answers 0
 * throughout. Sizes are checked before each encode, so that a wrong call ends in a log line and a
 * 0 from the proxy.
 */
#include "src/nyxbase/peerconnection/aaccodecfactory.h"

#include <new>

#include "src/nyxbase/peerconnection/audioencoderproxy.h"
#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/codecs/aac/audio_encoder_aac.h"

namespace rtcimp {

AudioEncoder::AudioEncoder() {}
AudioEncoder::AudioEncoder(const AudioEncoder&) {}
AudioEncoder& AudioEncoder::operator=(const AudioEncoder&) {
  return *this;
}
AudioEncoder::~AudioEncoder() {}

AACCodecFactory& AACCodecFactory::operator=(const AACCodecFactory&) {
  return *this;
}

AudioEncoder* AACCodecFactory::CreateEncoder(
    const vexo::nyx::AudioCodecInst& codec) {
  // Null means that the proxy itself could not be allocated; a refused record still gives an
  // object.
  return new (std::nothrow) AudioEncoderProxy(codec);
}

void AACCodecFactory::DestroyeEncoder(AudioEncoder* encoder) {
  delete encoder;
}

namespace {

// The empty braces zero the fields that are not copied below.
webrtc::CodecInst ToCodecInst(const vexo::nyx::AudioCodecInst& codec) {
  webrtc::CodecInst inst = {};
  inst.pltype = codec.pltype;
  inst.plfreq = codec.plfreq;
  inst.channels = codec.channels;
  inst.rate = codec.rate;
  return inst;
}

// The inner encoder takes whole 10 ms blocks of mono or stereo: any other
// record would end the process in its constructor.
bool Encodable(const vexo::nyx::AudioCodecInst& codec) {
  // 44100 passes, while 22050 leaves a remainder of 50 and is refused, as 10 ms would be 220.5
  // samples.
  return codec.plfreq > 0 && codec.plfreq % 100 == 0 &&
         (codec.channels == 1 || codec.channels == 2);
}

}  // namespace

AudioEncoderProxy::AudioEncoderProxy(const vexo::nyx::AudioCodecInst& codec) {
  if (Encodable(codec)) {
    encoder_.reset(new (std::nothrow) webrtc::AudioEncoderSoftwareAac(
        webrtc::AudioEncoderMutableAac::CreateConfig(ToCodecInst(codec),
                                                     false)));
  }
  // Reached both for a refused record and for a failed allocation.
  if (!encoder_) {
    RTLOG_THIS(LS_ERROR) << "no AAC encoder for plfreq=" << codec.plfreq
                         << ",channels=" << codec.channels;
  }
}

AudioEncoderProxy::~AudioEncoderProxy() = default;

int AudioEncoderProxy::sampleRate() {
  return encoder_ ? encoder_->SampleRateHz() : 0;
}

int AudioEncoderProxy::channels() {
  return encoder_ ? encoder_->NumChannels() : 0;
}

// 44100 gives 441; without an encoder the rate is 0, and so is the block.
int AudioEncoderProxy::samplesPer10Ms() {
  return sampleRate() / 100;
}

int AudioEncoderProxy::maxEncodedBytes() {
  return encoder_ ? static_cast<int>(encoder_->MaxEncodedBytes()) : 0;
}

// A result of 0 can mean a refused call or a block taken in with no frame complete yet. Size
// refusals are logged; a missing encoder or a null pointer is not.
int AudioEncoderProxy::encode(uint32_t rtpTimestamp,
                              const int16_t* audio,
                              size_t samplesPerChannel,
                              size_t maxEncodedBytes,
                              uint8_t* encoded) {
  if (!encoder_ || !audio || !encoded)
    return 0;
  const int block = samplesPer10Ms();
  if (block <= 0 || samplesPerChannel != static_cast<size_t>(block)) {
    RTLOG_THIS(LS_ERROR) << "samples per channel " << samplesPerChannel
                         << ", the encoder takes " << block;
    return 0;
  }
  // Compared with the encoder's upper bound, not with what this block would need, since the actual
  // length is unknown until it is encoded.
  if (maxEncodedBytes < encoder_->MaxEncodedBytes()) {
    RTLOG_THIS(LS_ERROR) << "output of " << maxEncodedBytes
                         << " bytes, the encoder may write "
                         << encoder_->MaxEncodedBytes();
    return 0;
  }
  return static_cast<int>(encoder_
                              ->Encode(rtpTimestamp, audio, samplesPerChannel,
                                       maxEncodedBytes, encoded)
                              .encoded_bytes);
}

}  // namespace rtcimp
