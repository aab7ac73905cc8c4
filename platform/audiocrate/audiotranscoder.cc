/*
 * Turns 16-bit PCM into AAC frames, using FAAC and, where needed, libswresample. Create gives out
 * a transcoder only once Init has set up both. Transcode converts its input, appends it to
 * pending_ and encodes as many whole encoder frames as have gathered, leaving the rest for the
 * next call. Frames reach the callback before Transcode returns, so the callback has to be set
 * first.
 */
#include "audiocrate/audiotranscoder.h"

#include <string.h>
#include <strings.h>

#include <memory>
#include <vector>

#include "faac/faac.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace vexo {
namespace {

// PCM to AAC-LC in ADTS: resampled by libswresample when the rates or
// channel counts differ, encoded one FAAC input frame at a time.
class PcmToAacTranscoder : public AudioTranscoder {
 public:
  // Init can fail halfway, so either handle may still be null here.
  ~PcmToAacTranscoder() override {
    if (faac_)
      faacEncClose(faac_);
    if (swr_)
      swr_free(&swr_);
  }

  bool Init(const nyx::AudioCodecInst& from, const nyx::AudioCodecInst& to) {
    if (from.plfreq <= 0 || to.plfreq <= 0 || from.channels < 1 ||
        from.channels > 2 || to.channels < 1 || to.channels > 2)
      return false;
    in_channels_ = from.channels;
    out_channels_ = to.channels;
    faac_ = faacEncOpen(static_cast<unsigned long>(to.plfreq),
                        static_cast<unsigned int>(to.channels), &input_samples_,
                        &max_output_);
    if (!faac_)
      return false;
    faacEncConfigurationPtr config = faacEncGetCurrentConfiguration(faac_);
    config->inputFormat = FAAC_INPUT_16BIT;
    config->outputFormat = FAAC_ADTS_STREAM;
    config->aacObjectType = FAAC_OBJECT_LOW;
    config->mpegVersion = FAAC_MPEG4;
    // The codec record gives the total rate and the encoder wants it per channel: 64000 for stereo
    // becomes 32000. A rate of 0 keeps the encoder's default.
    if (to.rate > 0)
      config->bitRate = static_cast<unsigned long>(to.rate / to.channels);
    if (!faacEncSetConfiguration(faac_, config))
      return false;
    output_.resize(max_output_);
    // When rate and channels both match, swr_ stays null, and Transcode then queues the input
    // unchanged.
    if (from.plfreq != to.plfreq || from.channels != to.channels) {
      AVChannelLayout in_layout, out_layout;
      av_channel_layout_default(&in_layout, from.channels);
      av_channel_layout_default(&out_layout, to.channels);
      if (swr_alloc_set_opts2(&swr_, &out_layout, AV_SAMPLE_FMT_S16, to.plfreq,
                              &in_layout, AV_SAMPLE_FMT_S16, from.plfreq, 0,
                              nullptr) < 0 ||
          swr_init(swr_) < 0)
        return false;
    }
    return true;
  }

  void SetOutputCallback(OutputCallback callback) override {
    callback_ = std::move(callback);
  }

  int32_t Transcode(uint32_t value,
                    const uint8_t* data,
                    uint32_t length) override {
    if (!data || length < 2)
      return -1;
    const int16_t* in = reinterpret_cast<const int16_t*>(data);
    int in_frames = static_cast<int>(length / 2 / in_channels_);
    if (swr_) {
      // This is an upper bound that includes samples held back from earlier calls. The conversion
      // may deliver fewer, so only the got frames are queued.
      int out_max = swr_get_out_samples(swr_, in_frames);
      if (out_max < 0)
        return -1;
      std::vector<int16_t> out(static_cast<size_t>(out_max) * out_channels_);
      uint8_t* out_planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
      const uint8_t* in_planes[1] = {data};
      int got = swr_convert(swr_, out_planes, out_max, in_planes, in_frames);
      if (got < 0)
        return -1;
      pending_.insert(pending_.end(), out.begin(),
                      out.begin() + got * out_channels_);
    } else {
      pending_.insert(pending_.end(), in, in + in_frames * in_channels_);
    }
    int32_t frames = 0;
    size_t step = input_samples_;
    size_t used = 0;
    // The step counts samples over both channels, 1024 for mono and 2048 for stereo. A 20 ms block
    // of 16 kHz mono becomes about 882 samples at 44.1 kHz, so the first call delivers nothing and
    // returns 0.
    while (pending_.size() - used >= step) {
      int n = faacEncEncode(
          faac_, reinterpret_cast<int32_t*>(pending_.data() + used),
          static_cast<unsigned int>(step), output_.data(),
          static_cast<unsigned int>(output_.size()));
      used += step;
      // A result of 0 means the encoder is filling its look-ahead; the input is consumed all the
      // same. The largest stereo frame is 1543 bytes, which fits the 16-bit length.
      if (n > 0 && callback_) {
        callback_(output_.data(), static_cast<uint16_t>(n), value);
        ++frames;
      }
    }
    // Erasing once after the loop moves the leftover, always shorter than one step, a single time.
    pending_.erase(pending_.begin(), pending_.begin() + used);
    return frames;
  }

 private:
  faacEncHandle faac_ = nullptr;
  SwrContext* swr_ = nullptr;
  unsigned long input_samples_ = 0;
  unsigned long max_output_ = 0;
  int in_channels_ = 1;
  int out_channels_ = 1;
  std::vector<int16_t> pending_;
  std::vector<uint8_t> output_;
  OutputCallback callback_;
};

bool IsPcm(const nyx::AudioCodecInst& codec) {
  return strcasecmp(codec.plname, "L16") == 0;
}

bool IsAac(const nyx::AudioCodecInst& codec) {
  return strcasecmp(codec.plname, "AAC") == 0;
}

}  // namespace

AudioTranscoder* AudioTranscoder::Create(const nyx::AudioCodecInst& from,
                                         const nyx::AudioCodecInst& to) {
  if (!IsPcm(from) || !IsAac(to))
    return nullptr;
  // The unique_ptr frees a half-built transcoder when Init fails.
  std::unique_ptr<PcmToAacTranscoder> transcoder(new PcmToAacTranscoder());
  if (!transcoder->Init(from, to))
    return nullptr;
  return transcoder.release();
}

}  // namespace vexo
