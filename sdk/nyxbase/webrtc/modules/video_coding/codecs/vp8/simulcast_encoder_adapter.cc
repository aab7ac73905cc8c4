/*
 * Runs one encoder per simulcast stream behind a single encoder interface. InitEncode derives the
 * settings of each stream from codec_ and builds its encoder and callback; SetRates splits a new
 * rate with SimulcastStreamShare and decides which streams are sent. Encode hands the frame to the
 * encoders in turn, and their output comes back through StreamCallback to OnStreamImage, which
 * forwards it or replaces it with an empty image. These steps share streaminfos_, so Encode and
 * SetRates fail until InitEncode has succeeded, and Encode also needs a registered callback.
 */
#include "webrtc/modules/video_coding/codecs/vp8/simulcast_encoder_adapter.h"

#include <string.h>

#include <algorithm>

#include "libyuv.h"
#include "webrtc/base/helpers.h"
#include "webrtc/modules/video_coding/codecs/vp8/screenshare_layers.h"

namespace webrtc {

namespace {

// The count is held between 1 and kMaxSimulcastStreams. Streams whose maximum rates are all zero
// count as not configured, so the codec is then run as one plain stream whatever the count says.
int NumberOfStreams(const VideoCodecSettings& codec) {
  int streams = std::min<int>(std::max<int>(codec.numberOfSimulcastStreams, 1),
                              kMaxSimulcastStreams);
  uint32_t sum = 0;
  for (int i = 0; i < streams; ++i)
    sum += codec.simulcastStream[i].maxBitrate;
  return sum == 0 ? 1 : streams;
}

// The last stream must have the codec's own size and each stream its aspect ratio.
// Cross-multiplying avoids rounding: in 320x192, a 160x96 stream gives 320 * 96 = 192 * 160 =
// 30720 and passes.
bool ValidSimulcastResolutions(const VideoCodecSettings& codec, int streams) {
  const SimulcastStream& top = codec.simulcastStream[streams - 1];
  if (codec.width != top.width || codec.height != top.height)
    return false;
  for (int i = 0; i < streams; ++i) {
    const SimulcastStream& s = codec.simulcastStream[i];
    if (static_cast<int>(codec.width) * s.height !=
        static_cast<int>(codec.height) * s.width) {
      return false;
    }
  }
  return true;
}

class ScreenshareLayersFactory : public TemporalLayersFactory {
 public:
  TemporalLayers* Create(int temporal_layers,
                         uint8_t initial_tl0_pic_idx) const override {
    return new ScreenshareLayers(temporal_layers, initial_tl0_pic_idx);
  }
};

}  // namespace

// A stream is sent once the rate covers the targets of the streams below it plus its own minimum.
// With minimum/target/maximum rates of 50/150/200, 150/500/700 and 600/2000/2500, a rate of 1000
// sends stream 1 (150 + 150 = 300 is reached) but not stream 2 (650 + 600 = 1250 is not).
int SimulcastStreamShare(const VideoCodecSettings& codec,
                         int streams,
                         int stream,
                         int bitrate_kbps,
                         bool* send) {
  if (streams <= 1) {
    *send = true;
    return bitrate_kbps;
  }
  int lower = 0;
  for (int i = 0; i < stream; ++i)
    lower += codec.simulcastStream[i].targetBitrate;
  const SimulcastStream& s = codec.simulcastStream[stream];
  if (bitrate_kbps >= lower + static_cast<int>(s.minBitrate)) {
    *send = true;
    int share = bitrate_kbps - lower;
    if (stream < streams - 1) {
      // A stream is held to its target only when the rate also starts the next one; otherwise it
      // may use the spare rate up to its maximum. At 1000 in the example, stream 1 has 850 left
      // and 1250 is not reached, so it gets 700; at 2700 it gets 500 and the top stream takes the
      // remaining 2050.
      const int need = lower + static_cast<int>(s.targetBitrate) +
                       static_cast<int>(codec.simulcastStream[stream + 1].minBitrate);
      share = std::min<int>(share, bitrate_kbps >= need
                                       ? static_cast<int>(s.targetBitrate)
                                       : static_cast<int>(s.maxBitrate));
    }
    return share;
  }
  *send = false;
  // Stream 0 has no stream below it: it keeps its own maximum, which its
  // encoder accepts as a start rate.
  return stream > 0 ? codec.simulcastStream[stream - 1].maxBitrate
                    : s.maxBitrate;
}

// Encoders report images without knowing which stream they serve; this object adds the index,
// which must equal the encoder's position in streaminfos_.
class SimulcastEncoderAdapter::StreamCallback : public EncodedImageCallback {
 public:
  StreamCallback(SimulcastEncoderAdapter* adapter, int stream_idx)
      : adapter_(adapter), stream_idx_(stream_idx) {}
  int32_t OnEncodedImage(const EncodedImage& image,
                         const CodecFrameInfo* info,
                         const RTPFragmentationHeader* fragmentation) override {
    return adapter_->OnStreamImage(stream_idx_, image, info, fragmentation);
  }

 private:
  SimulcastEncoderAdapter* const adapter_;
  const int stream_idx_;
};

SimulcastEncoderAdapter::SimulcastEncoderAdapter(VideoEncoderFactory* factory)
    : factory_(factory), encoded_complete_callback_(nullptr) {}

SimulcastEncoderAdapter::~SimulcastEncoderAdapter() {
  // The body runs before the members are destroyed, so factory_ still exists to take the encoders
  // back.
  Release();
}

int32_t SimulcastEncoderAdapter::Release() {
  while (!streaminfos_.empty()) {
    // The encoder goes first because it holds a raw pointer to the callback that pop_back then
    // frees. The registered output callback is kept, so it need not be set again after another
    // InitEncode.
    factory_->Destroy(streaminfos_.back().encoder);
    streaminfos_.pop_back();
  }
  return kCodecOk;
}

int32_t SimulcastEncoderAdapter::InitEncode(const VideoCodecSettings* inst,
                                            int32_t number_of_cores,
                                            size_t max_payload_size) {
  // Failures up to here leave a running set of encoders untouched; a resolution mismatch further
  // down is found after Release and leaves none.
  if (number_of_cores < 1 || !inst || inst->maxFramerate < 1 ||
      (inst->maxBitrate > 0 && inst->startBitrate > inst->maxBitrate) ||
      inst->width <= 1 || inst->height <= 1) {
    return kCodecParameterError;
  }
  if ((inst->codecSpecific.VP8.feedbackModeOn ||
       inst->codecSpecific.VP8.automaticResizeOn) &&
      inst->numberOfSimulcastStreams > 1) {
    return kCodecParameterError;
  }
  const VideoCodecSettings settings = *inst;
  const int32_t released = Release();
  if (released < 0)
    return released;
  const int streams = NumberOfStreams(settings);
  if (streams > 1 && !ValidSimulcastResolutions(settings, streams))
    return kCodecParameterError;

  codec_ = settings;
  // The adapter owns the factory and codec_ only points to it. Replacing it here is possible
  // because Release has already destroyed the encoders that were given the previous one.
  if (streams == 1 && settings.mode == kScreensharing) {
    screensharing_extra_options_.reset(new ScreenshareLayersFactory());
    codec_.extra_options = screensharing_extra_options_.get();
  }

  for (int i = 0; i < streams; ++i) {
    // Changes go into a copy, since SetRates later reads the full stream table from codec_.
    VideoCodecSettings stream_codec = codec_;
    if (streams == 1) {
      stream_codec.numberOfSimulcastStreams = 1;
    } else {
      const SimulcastStream& s = codec_.simulcastStream[i];
      stream_codec.codecSpecific.VP8.numberOfTemporalLayers =
          s.numberOfTemporalLayers;
      stream_codec.numberOfSimulcastStreams = 0;
      stream_codec.width = s.width;
      stream_codec.height = s.height;
      stream_codec.maxBitrate = s.maxBitrate;
      stream_codec.minBitrate = s.minBitrate;
      // Stream 0 has a fixed ceiling of 45 in place of its own qpMax; for the other streams a
      // value of 0 or 1 becomes 56 below.
      stream_codec.qpMax = i == 0 ? 45 : s.qpMax;
      if (i < streams - 1) {
        stream_codec.codecSpecific.VP8.denoisingOn = false;
        if (s.width * s.height < 352 * 288)
          stream_codec.codecSpecific.VP8.complexity = 2;
      }
    }
    if (stream_codec.qpMax < 2)
      stream_codec.qpMax = 56;
    bool send = false;
    // An unsent stream is still initialised and needs a start rate, so it gets the substitute the
    // share function returns. A start rate of 1000 in the example gives 150, 700 and 700.
    stream_codec.startBitrate = SimulcastStreamShare(
        codec_, streams, i, codec_.startBitrate, &send);

    VideoEncoder* encoder = factory_->Create();
    const int32_t ret =
        encoder->InitEncode(&stream_codec, number_of_cores, max_payload_size);
    if (ret < 0) {
      // This encoder is not in streaminfos_ yet, so Release would miss it; Release then takes down
      // the streams built before it.
      factory_->Destroy(encoder);
      Release();
      return ret;
    }
    StreamInfo info;
    info.encoder = encoder;
    info.callback.reset(new StreamCallback(this, i));
    info.width = stream_codec.width;
    info.height = stream_codec.height;
    info.key_frame_request = false;
    info.send_stream = send;
    // The raw pointer stays valid when info is moved or the vector grows, because only the
    // unique_ptr moves and not the callback it owns.
    encoder->RegisterEncodedImageCallback(info.callback.get());
    streaminfos_.push_back(std::move(info));
  }
  return kCodecOk;
}

int32_t SimulcastEncoderAdapter::RegisterEncodedImageCallback(
    EncodedImageCallback* callback) {
  encoded_complete_callback_ = callback;
  return kCodecOk;
}

int32_t SimulcastEncoderAdapter::Encode(
    const VideoFrame& frame,
    const CodecFrameInfo* codec_frame_info,
    const std::vector<EncodedFrameType>* frame_types) {
  if (streaminfos_.empty() || !encoded_complete_callback_)
    return kCodecUninitialized;
  bool send_key_frame = false;
  if (frame_types) {
    for (EncodedFrameType type : *frame_types)
      send_key_frame |= type == kKeyFrame;
  }
  // One newly sent stream makes all streams produce a key frame. A request on a stream that was
  // switched off again does not count until it is sent.
  for (const StreamInfo& info : streaminfos_)
    send_key_frame |= info.key_frame_request && info.send_stream;

  for (StreamInfo& info : streaminfos_) {
    std::vector<EncodedFrameType> types(1, kDeltaFrame);
    if (send_key_frame) {
      types[0] = kKeyFrame;
      info.key_frame_request = false;
    }
    // An empty frame has no planes to scale and goes through as it is. Unsent streams are encoded
    // too; OnStreamImage holds their data back.
    if (frame.IsZeroSize() ||
        (frame.width() == info.width && frame.height() == info.height)) {
      info.encoder->Encode(frame, codec_frame_info, &types);
      continue;
    }
    VideoFrame scaled;
    // Chroma is rounded up so that odd widths keep their last column: 161 gives 81.
    const int half = (info.width + 1) / 2;
    scaled.CreateEmptyFrame(info.width, info.height, info.width, half, half);
    libyuv::I420Scale(frame.buffer(kYPlane), frame.stride(kYPlane),
                      frame.buffer(kUPlane), frame.stride(kUPlane),
                      frame.buffer(kVPlane), frame.stride(kVPlane),
                      frame.width(), frame.height(), scaled.buffer(kYPlane),
                      scaled.stride(kYPlane), scaled.buffer(kUPlane),
                      scaled.stride(kUPlane), scaled.buffer(kVPlane),
                      scaled.stride(kVPlane), info.width, info.height,
                      libyuv::kFilterBilinear);
    // The scaled frame is new and would otherwise lose the times of its source.
    scaled.set_timestamp(frame.timestamp());
    scaled.set_render_time_ms(frame.render_time_ms());
    info.encoder->Encode(scaled, codec_frame_info, &types);
  }
  return kCodecOk;
}

int32_t SimulcastEncoderAdapter::OnStreamImage(
    int stream_idx,
    const EncodedImage& image,
    const CodecFrameInfo* codec_frame_info,
    const RTPFragmentationHeader* fragmentation) {
  CodecFrameInfo info;
  // An encoder may pass no info; the receiver then sees zeros apart from the fields set here.
  memset(&info, 0, sizeof(info));
  if (codec_frame_info)
    info = *codec_frame_info;
  info.codecSpecific.VP8.simulcast_idx = static_cast<uint8_t>(stream_idx);
  if (streaminfos_[stream_idx].send_stream) {
    return encoded_complete_callback_->OnEncodedImage(image, &info,
                                                      fragmentation);
  }
  // An unsent stream still reports one image per encoder output, with no bytes and marked as
  // skipped, so the receiver can account for each stream.
  EncodedImage skip(image._buffer, 0, 0);
  skip._timeStamp = image._timeStamp;
  skip.capture_time_ms_ = image.capture_time_ms_;
  skip._encodedWidth = image._encodedWidth;
  skip._encodedHeight = image._encodedHeight;
  skip._frameType = kSkipFrame;
  info.codecSpecific.VP8.key_idx = -1;
  return encoded_complete_callback_->OnEncodedImage(skip, &info, nullptr);
}

int32_t SimulcastEncoderAdapter::SetChannelConditions(uint32_t packet_loss,
                                                      int64_t rtt) {
  for (StreamInfo& info : streaminfos_)
    info.encoder->SetChannelConditions(packet_loss, rtt);
  return kCodecOk;
}

int32_t SimulcastEncoderAdapter::SetRates(uint32_t new_bitrate_kbit,
                                          uint32_t new_framerate) {
  if (streaminfos_.empty())
    return kCodecUninitialized;
  if (new_framerate < 1)
    return kCodecParameterError;
  if (codec_.maxBitrate > 0 && new_bitrate_kbit > codec_.maxBitrate)
    new_bitrate_kbit = codec_.maxBitrate;
  if (new_bitrate_kbit < codec_.minBitrate)
    new_bitrate_kbit = codec_.minBitrate;
  // This comes last, so the first stream's minimum wins over the codec maximum. A request of 30
  // becomes 50 in the example, which keeps stream 0 sent.
  if (codec_.numberOfSimulcastStreams > 0 &&
      new_bitrate_kbit < codec_.simulcastStream[0].minBitrate) {
    new_bitrate_kbit = codec_.simulcastStream[0].minBitrate;
  }
  // The field is one byte: without the limit 300 would wrap to 44. The encoders still get the full
  // value.
  codec_.maxFramerate =
      static_cast<unsigned char>(std::min<uint32_t>(new_framerate, 255));
  const int streams = static_cast<int>(streaminfos_.size());
  const int layers_first = codec_.numberOfSimulcastStreams > 1
                               ? codec_.simulcastStream[0].numberOfTemporalLayers
                               : codec_.codecSpecific.VP8.numberOfTemporalLayers;
  for (int i = 0; i < streams; ++i) {
    bool send = false;
    uint32_t share =
        SimulcastStreamShare(codec_, streams, i, new_bitrate_kbit, &send);
    // Must compare before send_stream is overwritten. A receiver has no reference frames for a
    // stream that was off, so it has to start with a key frame.
    if (send && !streaminfos_[i].send_stream)
      streaminfos_[i].key_frame_request = true;
    streaminfos_[i].send_stream = send;
    // The substitute rate of an unsent stream can exceed the codec maximum: with a maximum of 600,
    // 700 is cut to 600. A maximum of 0 means no limit and must not cut the share to nothing.
    if (codec_.targetBitrate > 0 && layers_first == 2 && codec_.maxBitrate > 0)
      share = std::min(share, codec_.maxBitrate);
    streaminfos_[i].encoder->SetRates(share, new_framerate);
  }
  return kCodecOk;
}

void SimulcastEncoderAdapter::NotifyFrameDropped() {
  // Only the lowest stream's encoder is told.
  if (!streaminfos_.empty())
    streaminfos_[0].encoder->NotifyFrameDropped();
}

}  // namespace webrtc
