// The FAAC calls over FFmpeg's AAC encoder. FFmpeg takes planar float frames
// of 1024 samples per channel and hands back raw AAC frames; this layer
// converts the interleaved 16-bit input, keeps the frames FFmpeg delivers in
// order, and writes the ADTS headers itself.

#include "faac/faac.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "adts_header.h"

namespace {

// OpenCodec refuses a context with any other frame size, since the input size reported to callers
// rests on this figure.
constexpr int kFrameSamplesPerChannel = 1024;
// An AAC frame carries at most 6144 bits per channel.
constexpr unsigned long kMaxFrameBytesPerChannel = 6144 / 8;
constexpr unsigned long kDefaultBitRatePerChannel = 64000;

// The object behind a faacEncHandle. The stream parameters and the configuration record outlive
// the codec: context, frame and packet are built by OpenCodec, either when a configuration is
// applied or on the first encode call. Once `started` is set the configuration is frozen, and once
// `draining` is set no more samples are taken.
struct Encoder {
  unsigned long sample_rate = 0;
  unsigned channels = 0;
  int rate_index = -1;
  faacEncConfiguration config{};

  const AVCodec* codec = nullptr;
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  bool started = false;   // a frame has gone to the encoder
  bool draining = false;  // the end of input has been signalled
  // Counted in samples per channel, to match the time base of one over the sample rate.
  int64_t next_pts = 0;
  // Raw AAC frames without headers, oldest first. An encode call hands out at most one, so any
  // surplus waits here.
  std::deque<std::vector<uint8_t>> ready;

  ~Encoder() {
    // Drain what FFmpeg still holds, so that closing does not warn about
    // frames left in its queue.
    if (context && started && !draining && avcodec_send_frame(context, nullptr) >= 0) {
      while (avcodec_receive_packet(context, packet) >= 0)
        av_packet_unref(packet);
    }
    CloseCodec();
  }

  // The FFmpeg free calls accept null and reset the pointers, so this may run twice or on a
  // half-built codec.
  void CloseCodec() {
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }

  // Builds the codec afresh from `config`, dropping an earlier one. Every failure leaves the three
  // pointers null, which faacEncEncode takes as not yet opened.
  bool OpenCodec() {
    CloseCodec();
    context = avcodec_alloc_context3(codec);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!context || !frame || !packet) {
      CloseCodec();
      return false;
    }
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = static_cast<int>(sample_rate);
    av_channel_layout_default(&context->ch_layout, static_cast<int>(channels));
    context->time_base = AVRational{1, static_cast<int>(sample_rate)};
    context->profile = FF_PROFILE_AAC_LOW;
    // The record counts bits per channel and FFmpeg counts the whole stream, so 32000 for stereo
    // becomes 64000.
    const unsigned long per_channel =
        config.bitRate ? config.bitRate : kDefaultBitRatePerChannel;
    context->bit_rate = static_cast<int64_t>(per_channel) * channels;
    // The band widths callers set can exceed what the rate can carry.
    if (config.bandWidth) {
      // A band width of 20000 at 16 kHz is cut to 8000, half the sample rate.
      context->cutoff = static_cast<int>(
          std::min<unsigned long>(config.bandWidth, sample_rate / 2));
    }
    AVDictionary* options = nullptr;
    // Joint stereo covers two FFmpeg tools, mid/side and intensity stereo, so both are turned off.
    if (!config.allowMidside) {
      av_dict_set(&options, "aac_ms", "0", 0);
      av_dict_set(&options, "aac_is", "0", 0);
    }
    av_dict_set(&options, "aac_tns", config.useTns ? "1" : "0", 0);
    // The fast coder costs a fraction of the default search, which made
    // sound cost more than pictures in a live push.
    av_dict_set(&options, "aac_coder", "fast", 0);
    const int opened = avcodec_open2(context, codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
    // not opening succeeded.
    av_dict_free(&options);
    if (opened < 0 || context->frame_size != kFrameSamplesPerChannel) {
      CloseCodec();
      return false;
    }
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = context->sample_rate;
    frame->nb_samples = kFrameSamplesPerChannel;
    // av_frame_get_buffer sizes the planes from the format, sample count and channel layout, so
    // these must be set before it.
    if (av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) < 0 ||
        av_frame_get_buffer(frame, 0) < 0) {
      CloseCodec();
      return false;
    }
    return true;
  }

  // Moves every frame FFmpeg has finished into `ready`. False on an error.
  bool Collect() {
    for (;;) {
      const int r = avcodec_receive_packet(context, packet);
      // EAGAIN means FFmpeg wants more input and EOF that draining is complete; neither is an
      // error.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
        return true;
      if (r < 0)
        return false;
      // The bytes are copied because the unref below gives up the packet's data.
      ready.emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  }
};

bool ConfigurationSupported(const faacEncConfiguration& c) {
  return (c.mpegVersion == FAAC_MPEG4 || c.mpegVersion == FAAC_MPEG2) &&
         c.aacObjectType == FAAC_OBJECT_LOW &&
         c.inputFormat == FAAC_INPUT_16BIT &&
         (c.outputFormat == FAAC_RAW_STREAM ||
          c.outputFormat == FAAC_ADTS_STREAM);
}

}  // namespace

extern "C" {

faacEncHandle faacEncOpen(unsigned long sampleRate,
                          unsigned int numChannels,
                          unsigned long* inputSamples,
                          unsigned long* maxOutputBytes) {
  // Checked before anything is allocated, so a refused rate leaves nothing to free. The index is
  // kept for the headers.
  const int index = nyx_faac::AacSampleRateIndex(sampleRate);
  if (index < 0 || numChannels < 1 || numChannels > 2)
    return nullptr;
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  if (!codec)
    return nullptr;
  Encoder* e = new Encoder;
  e->sample_rate = sampleRate;
  e->channels = numChannels;
  e->rate_index = index;
  e->codec = codec;
  e->config.version = 1;
  e->config.mpegVersion = FAAC_MPEG4;
  e->config.aacObjectType = FAAC_OBJECT_LOW;
  e->config.allowMidside = 1;
  e->config.useLfe = 0;
  e->config.useTns = 0;
  e->config.bitRate = kDefaultBitRatePerChannel;
  e->config.bandWidth = 0;
  e->config.outputFormat = FAAC_ADTS_STREAM;
  e->config.inputFormat = FAAC_INPUT_16BIT;
  if (inputSamples)
    *inputSamples = kFrameSamplesPerChannel * numChannels;
  // 768 bytes per channel plus the 7-byte header: 775 for mono, 1543 for stereo.
  if (maxOutputBytes)
    *maxOutputBytes =
        kMaxFrameBytesPerChannel * numChannels + nyx_faac::kAdtsHeaderBytes;
  // The codec is not opened yet, so the caller can still edit the record without paying for a
  // second open.
  return e;
}

faacEncConfigurationPtr faacEncGetCurrentConfiguration(faacEncHandle hEncoder) {
  if (!hEncoder)
    return nullptr;
  return &static_cast<Encoder*>(hEncoder)->config;
}

int faacEncSetConfiguration(faacEncHandle hEncoder,
                            faacEncConfigurationPtr config) {
  if (!hEncoder || !config)
    return 0;
  Encoder* e = static_cast<Encoder*>(hEncoder);
  // Checked before the record is stored, so a refusal here leaves an open codec as it was.
  if (e->started || !ConfigurationSupported(*config))
    return 0;
  const faacEncConfiguration previous = e->config;
  // Stored before opening because OpenCodec reads its settings from here. If opening fails there
  // is no context, and a later encode call tries again.
  e->config = *config;
  if (!e->OpenCodec()) {
    e->config = previous;
    return 0;
  }
  return 1;
}

int faacEncGetDecoderSpecificInfo(faacEncHandle hEncoder,
                                  unsigned char** ppBuffer,
                                  unsigned long* pSizeOfDecoderSpecificInfo) {
  if (!hEncoder || !ppBuffer || !pSizeOfDecoderSpecificInfo)
    return -1;
  Encoder* e = static_cast<Encoder*>(hEncoder);
  unsigned char* out = static_cast<unsigned char*>(malloc(2));
  if (!out)
    return -1;
  // Needs only the stored record, rate index and channel count, so it works before the codec has
  // been opened.
  nyx_faac::WriteAudioSpecificConfig(e->config.aacObjectType, e->rate_index,
                                     e->channels, out);
  *ppBuffer = out;
  *pSizeOfDecoderSpecificInfo = 2;
  return 0;
}

// Sends FFmpeg at most one frame, moves whatever it has finished into `ready`, and returns the
// oldest entry. Because of the look-ahead, the frame returned generally belongs to earlier input
// than the samples passed in.
int faacEncEncode(faacEncHandle hEncoder,
                  int32_t* inputBuffer,
                  unsigned int samplesInput,
                  unsigned char* outputBuffer,
                  unsigned int bufferSize) {
  if (!hEncoder || !outputBuffer)
    return -1;
  Encoder* e = static_cast<Encoder*>(hEncoder);
  const unsigned frame_samples = kFrameSamplesPerChannel * e->channels;
  if (samplesInput > frame_samples || (samplesInput > 0 && !inputBuffer))
    return -1;
  // Opens the codec here for callers that never applied a configuration.
  if (!e->context && !e->OpenCodec())
    return -1;

  if (samplesInput > 0) {
    // After the end of input has been signalled, FFmpeg takes no further frames.
    if (e->draining)
      return -1;
    // The encoder may still hold a reference to the buffers of the last frame. This gives the
    // frame its own buffers in that case, so that writing below does not alter queued sound.
    if (av_frame_make_writable(e->frame) < 0)
      return -1;
    // 16-bit samples travel in a buffer typed as 32-bit words.
    const int16_t* in = reinterpret_cast<const int16_t*>(inputBuffer);
    // Splits interleaved samples into one plane per channel: in stereo, sample 5 of channel 1 is
    // read from position 11. Dividing by 32768 maps -32768 to -1.0 and keeps 32767 just below 1.0.
    // Positions past samplesInput become silence.
    for (unsigned ch = 0; ch < e->channels; ++ch) {
      float* out = reinterpret_cast<float*>(e->frame->extended_data[ch]);
      for (int i = 0; i < kFrameSamplesPerChannel; ++i) {
        const unsigned at = static_cast<unsigned>(i) * e->channels + ch;
        out[i] = at < samplesInput ? in[at] / 32768.0f : 0.0f;
      }
    }
    e->frame->pts = e->next_pts;
    e->next_pts += kFrameSamplesPerChannel;
    if (avcodec_send_frame(e->context, e->frame) < 0)
      return -1;
    e->started = true;
  } else if (!e->draining) {
    // The null frame signals the end of input and is sent just once; later calls with 0 samples
    // skip this and take the next frame from `ready`.
    e->draining = true;
    e->started = true;
    if (avcodec_send_frame(e->context, nullptr) < 0)
      return -1;
  }
  if (!e->Collect())
    return -1;
  // While samples are being fed this means the look-ahead is still filling; while draining it
  // means that no frames are left.
  if (e->ready.empty())
    return 0;

  // A reference into the queue, so the entry may be popped only after its bytes have been copied
  // out.
  const std::vector<uint8_t>& raw = e->ready.front();
  const bool adts = e->config.outputFormat == FAAC_ADTS_STREAM;
  const size_t header = adts ? nyx_faac::kAdtsHeaderBytes : 0;
  // The ADTS length field includes the header, so 100 raw bytes are written as 107.
  const size_t total = header + raw.size();
  // A frame that does not fit stays queued for a call with room for it.
  if (total > bufferSize || total > 0x1FFF)
    return -1;
  if (adts) {
    nyx_faac::WriteAdtsHeader(e->config.mpegVersion, e->config.aacObjectType,
                              e->rate_index, e->channels, total, outputBuffer);
  }
  memcpy(outputBuffer + header, raw.data(), raw.size());
  e->ready.pop_front();
  return static_cast<int>(total);
}

int faacEncClose(faacEncHandle hEncoder) {
  // The destructor drains and frees the codec. Deleting null does nothing, so a null handle is
  // accepted.
  delete static_cast<Encoder*>(hEncoder);
  return 0;
}

}  // extern "C"
