/*
 * Wraps libvpx in a VP8 encoder, for one stream or several simulcast resolutions, and a VP8
 * decoder. InitEncode must succeed and a callback must be registered before Encode, which picks
 * frame flags, runs libvpx once for the whole set of streams and hands the packets to
 * GetEncodedPartitions for delivery. Encoder-side arrays (contexts, configurations, raw and
 * encoded images) run from the highest resolution down, while stream-side arrays (temporal layers,
 * picture ids, send and key frame flags) run from the lowest up, hence the recurring streams - 1 -
 * i. The decoder likewise needs InitDecode and a callback, then tracks errors so that its return
 * codes tell the caller when the picture can no longer be relied on.
 */
#include "webrtc/modules/video_coding/codecs/vp8/vp8_impl.h"

#include <string.h>
#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <new>

#include "libyuv.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/common_video/webrtc_libyuv.h"
#include "webrtc/modules/video_coding/codecs/vp8/screenshare_layers.h"

namespace webrtc {

namespace {

const int kNoRefLastNoGoldenNoAltUpdate = 0x830000;
const int kForceKeyFrame = VPX_EFLAG_FORCE_KF;
// Upper bound on propagation_cnt_ in Decode. The first lossy frame brings the count to 1, so the
// error is returned on the 31st counted frame unless a complete key frame arrives first.
const int kMaxErrorPropagation = 30;

// Euclid's algorithm, used to reduce the scaling ratios between streams. GCD(1280, 720) passes
// through the remainders 560, 160, 80 and 0 and returns 80.
int GCD(int a, int b) {
  while (b) {
    const int t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Requires the last stream to match the codec size exactly and the others to share its aspect
// ratio, since InitEncode derives each smaller image by scaling the one above it.
bool ValidSimulcastResolutions(const VideoCodecSettings& codec, int streams) {
  const SimulcastStream& top = codec.simulcastStream[streams - 1];
  if (codec.width != top.width || codec.height != top.height)
    return false;
  for (int i = 0; i < streams; ++i) {
    const SimulcastStream& s = codec.simulcastStream[i];
    // Cross-multiplying avoids rounding. For a 1280x720 codec, 320x180 passes (230400 on both
    // sides) but 640x480 fails (614400 against 460800).
    if (static_cast<int>(codec.width) * s.height !=
        static_cast<int>(codec.height) * s.width) {
      return false;
    }
  }
  return true;
}

// Clamps the configured count to 1..kMaxSimulcastStreams, then falls back to a single stream when
// no stream has a maximum bitrate. The result can therefore be smaller than
// numberOfSimulcastStreams, so code here sizes its arrays from this value or from
// encoders_.size().
int NumberOfStreams(const VideoCodecSettings& codec) {
  int streams = std::max<int>(codec.numberOfSimulcastStreams, 1);
  if (streams > kMaxSimulcastStreams)
    streams = kMaxSimulcastStreams;
  uint32_t sum = 0;
  for (int i = 0; i < streams; ++i)
    sum += codec.simulcastStream[i].maxBitrate;
  return sum == 0 ? 1 : streams;
}

// The per-stream setting applies only with more than one configured stream; otherwise the
// codec-wide VP8 setting does. A configured 0 counts as one layer.
int NumberOfTemporalLayers(const VideoCodecSettings& codec, int stream) {
  const int layers = codec.numberOfSimulcastStreams > 1
                         ? codec.simulcastStream[stream].numberOfTemporalLayers
                         : codec.codecSpecific.VP8.numberOfTemporalLayers;
  return std::max(layers, 1);
}

}  // namespace

// Splits the bitrate from the lowest stream up, giving each its target until the remainder can't
// cover the next stream's minimum. With min/target/max of 50/150/200, 150/500/700 and
// 600/2500/2500, 900 kbps first gives 150 and 500, leaving 250, which is too little for the third
// stream. The result is indexed by stream, and a share of 0 means the stream is not sent.
std::vector<int> AllocateSimulcastBitrate(const VideoCodecSettings& codec,
                                          int bitrate_kbps) {
  const int streams = NumberOfStreams(codec);
  if (streams <= 1)
    return std::vector<int>(1, bitrate_kbps);
  std::vector<int> shares(streams, 0);
  int remaining = bitrate_kbps;
  int last_reached = -1;
  for (int i = 0; i < streams; ++i) {
    const SimulcastStream& s = codec.simulcastStream[i];
    if (remaining < static_cast<int>(s.minBitrate))
      break;
    const int share = std::min(static_cast<int>(s.targetBitrate), remaining);
    shares[i] = share;
    remaining -= share;
    last_reached = i;
  }
  // What is left tops up the highest stream reached, as far as its maximum. In the 900 kbps
  // example the second stream has room for 200 and ends at 700, and the last 50 kbps stay
  // unassigned.
  if (last_reached >= 0) {
    const SimulcastStream& s = codec.simulcastStream[last_reached];
    const int room = static_cast<int>(s.maxBitrate) - shares[last_reached];
    if (room > 0)
      shares[last_reached] += std::min(room, remaining);
  }
  // The lowest stream is kept at its minimum even when the total is below it, so the shares can
  // add up to more than bitrate_kbps: 30 kbps with a minimum of 50 yields 50.
  if (shares[0] < static_cast<int>(codec.simulcastStream[0].minBitrate))
    shares[0] = codec.simulcastStream[0].minBitrate;
  return shares;
}

VP8Decoder* VP8Decoder::Create() {
  return new VP8DecoderImpl();
}

VP8EncoderImpl::VP8EncoderImpl()
    : callback_(nullptr),
      inited_(false),
      timestamp_(0),
      feedback_mode_(false),
      qp_max_(56),
      cpu_speed_default_(-6),
      rc_max_intra_target_(0),
      token_partitions_(VP8_ONE_TOKENPARTITION),
      down_scale_requested_(false),
      down_scale_bitrate_(0) {
  picture_id_.reserve(kMaxSimulcastStreams);
  last_key_frame_picture_id_.reserve(kMaxSimulcastStreams);
  temporal_layers_.reserve(kMaxSimulcastStreams);
  raw_images_.reserve(kMaxSimulcastStreams);
  encoded_images_.reserve(kMaxSimulcastStreams);
  send_stream_.reserve(kMaxSimulcastStreams);
  cpu_speed_.assign(kMaxSimulcastStreams, -6);
  encoders_.reserve(kMaxSimulcastStreams);
  configurations_.reserve(kMaxSimulcastStreams);
  downsampling_factors_.reserve(kMaxSimulcastStreams);
}

VP8EncoderImpl::~VP8EncoderImpl() {
  Release();
}

// Returns the encoder to its uninitialised state. InitEncode calls it first, so it also has to
// cope with the partly filled arrays left by an earlier InitEncode that returned early. A failed
// destroy is reported in the result but does not stop the cleanup.
int32_t VP8EncoderImpl::Release() {
  int ret = kCodecOk;
  // The multi-resolution contexts are destroyed from the top down.
  while (!encoders_.empty()) {
    vpx_codec_ctx* encoder = encoders_.back();
    // A zeroed context has a null iface, which marks one that libvpx does not hold open.
    // InitEncode zeroes the contexts when it creates them and again when libvpx refuses to
    // initialise.
    if (encoder->iface && vpx_codec_destroy(encoder))
      ret = kCodecMemory;
    encoders_.pop_back();
  }
  // encoders_ holds plain pointers into this block, so the block may go only after the loop above
  // has destroyed the contexts.
  encoder_block_.reset();
  for (vpx_codec_enc_cfg* cfg : configurations_)
    delete cfg;
  configurations_.clear();
  for (vpx_rational* r : downsampling_factors_)
    delete r;
  downsampling_factors_.clear();
  // The full-size image points at the caller's planes, but wrapping it
  // without data gave it a buffer of its own, which goes too.
  for (vpx_image* image : raw_images_)
    vpx_img_free(image);
  raw_images_.clear();
  raw_block_.reset();
  encoded_images_.clear();
  buffers_.clear();
  temporal_layers_.clear();
  picture_id_.clear();
  last_key_frame_picture_id_.clear();
  key_frame_request_.clear();
  send_stream_.clear();
  inited_ = false;
  return ret;
}

// Picks the thread count for the full-size encoder from the frame area and the core count. A
// 1920x1080 frame gets 8 threads with 9 or more cores, 3 with 6 to 8, 2 with 3 to 5, and otherwise
// 1.
int VP8EncoderImpl::NumberOfThreads(int width, int height, int cores) const {
  const int pixels = width * height;
  if (pixels >= 1920 * 1080 && cores > 8)
    return 8;
  if (pixels > 1280 * 960 && cores > 5)
    return 3;
  if (pixels > 640 * 480 && cores >= 3)
    return 2;
  return 1;
}

// Switching a stream from off to on also requests a key frame, because a receiver that starts on
// this stream has no earlier frame to predict from. Repeating the current state requests nothing.
void VP8EncoderImpl::SetStreamState(bool send, int stream_idx) {
  if (send && !send_stream_[stream_idx])
    key_frame_request_[stream_idx] = true;
  send_stream_[stream_idx] = send;
}

// Makes room for size bytes in total, keeping the _length bytes already written. On failure it
// returns false and leaves the image and its buffer as they were; on success image->_buffer may
// point elsewhere, so pointers into the old buffer must not be kept.
bool VP8EncoderImpl::EnsureCapacity(EncodedImage* image,
                                    std::unique_ptr<uint8_t[]>* buffer,
                                    size_t size) {
  if (size <= image->_size)
    return true;
  // Growing by at least half limits repeated copying when a frame arrives in several partitions.
  // From 1000 bytes, a need of 1100 allocates 1500, while a need of 4000 allocates 4000.
  const size_t capacity = std::max(size, image->_size * 3 / 2);
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
  if (!grown)
    return false;
  if (image->_length)
    memcpy(grown.get(), buffer->get(), image->_length);
  *buffer = std::move(grown);
  image->_buffer = buffer->get();
  image->_size = capacity;
  return true;
}

// Validates the settings, tears down any previous encoder, then builds the arrays, the
// configurations and finally the libvpx contexts. inited_ stays false until the last step, so
// after an early return SetRates and Encode refuse to run, and the next Release frees whatever was
// built.
int32_t VP8EncoderImpl::InitEncode(const VideoCodecSettings* inst,
                                   int32_t number_of_cores,
                                   size_t /*max_payload_size*/) {
  // A maxBitrate of 0 means that no upper limit is set, so the start bitrate is compared with it
  // only when it is positive.
  if (!inst || inst->maxFramerate < 1 ||
      (inst->maxBitrate > 0 && inst->startBitrate > inst->maxBitrate) ||
      inst->width <= 1 || inst->height <= 1 || number_of_cores < 1) {
    return kCodecParameterError;
  }
  // Feedback mode and automatic resizing are accepted only without simulcast. Encode depends on
  // this when it changes the size of encoder 0 alone.
  if ((inst->codecSpecific.VP8.feedbackModeOn ||
       inst->codecSpecific.VP8.automaticResizeOn) &&
      inst->numberOfSimulcastStreams > 1) {
    return kCodecParameterError;
  }
  if (inst->codecSpecific.VP8.resilience == 2)
    return kCodecParameterError;
  const VideoCodecSettings settings = *inst;
  const int32_t released = Release();
  if (released < 0)
    return released;

  const int streams = NumberOfStreams(settings);
  if (streams > 1 && !ValidSimulcastResolutions(settings, streams))
    return kCodecParameterError;

  const int layers_first = NumberOfTemporalLayers(settings, 0);
  const TemporalLayersFactory default_factory;
  // extra_options is an untyped pointer. A caller that sets it must pass a TemporalLayersFactory,
  // since the cast checks nothing.
  const TemporalLayersFactory* factory =
      settings.extra_options
          ? static_cast<const TemporalLayersFactory*>(settings.extra_options)
          : &default_factory;
  // A single screen-sharing stream gets its own layer scheme and bypasses the factory. With
  // simulcast the factory is used, even in screen-sharing mode.
  if (streams == 1 && settings.mode == kScreensharing) {
    temporal_layers_.emplace_back(new ScreenshareLayers(
        layers_first, static_cast<uint8_t>(rtc::CreateRandomId())));
  } else {
    for (int i = 0; i < streams; ++i) {
      temporal_layers_.emplace_back(
          factory->Create(NumberOfTemporalLayers(settings, i),
                          static_cast<uint8_t>(rtc::CreateRandomId())));
    }
  }

  feedback_mode_ = settings.codecSpecific.VP8.feedbackModeOn;
  timestamp_ = 0;
  codec_ = settings;
  // With no simulcast configured, entry 0 takes the codec size so that later code can read
  // simulcastStream[0] dimensions in the single-stream case too.
  if (codec_.numberOfSimulcastStreams == 0) {
    codec_.simulcastStream[0].width = codec_.width;
    codec_.simulcastStream[0].height = codec_.height;
  }

  const size_t frame_size = CalcBufferSize(kI420, codec_.width, codec_.height);
  for (int i = 0; i < streams; ++i) {
    // Picture ids are 15 bits wide and start at a random value. The matching last key frame id
    // starts at -1, which no masked id can equal.
    picture_id_.push_back(static_cast<int>(rtc::CreateRandomId() & 0x7FFF));
    last_key_frame_picture_id_.push_back(-1);
    buffers_.emplace_back(new (std::nothrow) uint8_t[frame_size]);
    if (!buffers_.back())
      return kCodecMemory;
    // The image only borrows the memory owned by buffers_ at the same index. Each stream starts
    // with room for a full-size raw I420 frame, and EnsureCapacity enlarges it if the coded data
    // needs more.
    EncodedImage image(buffers_.back().get(), 0, frame_size);
    image._completeFrame = true;
    encoded_images_.push_back(image);
    configurations_.push_back(new vpx_codec_enc_cfg_t());
    downsampling_factors_.push_back(new vpx_rational_t());
  }
  // libvpx walks the multi-resolution contexts as one array.
  encoder_block_.reset(new vpx_codec_ctx_t[streams]);
  // Zeroing leaves iface null, which lets Release tell contexts that were not opened from live
  // ones.
  memset(encoder_block_.get(), 0, sizeof(vpx_codec_ctx_t) * streams);
  for (int i = 0; i < streams; ++i)
    encoders_.push_back(&encoder_block_[i]);
  // And the images the same way, one per encoder.
  raw_block_.reset(new vpx_image_t[streams]);
  memset(raw_block_.get(), 0, sizeof(vpx_image_t) * streams);
  for (int i = 0; i < streams; ++i)
    raw_images_.push_back(&raw_block_[i]);
  key_frame_request_.assign(streams, false);
  send_stream_.assign(streams, false);
  // A single stream sends from the start. Simulcast streams start switched off, so that
  // SetStreamState below sees them turn on and requests their first key frame.
  send_stream_[0] = streams == 1;

  // Encoder i (highest first) down-samples from the stream above it.
  for (int i = 0; i + 1 < streams; ++i) {
    const int stream_idx = streams - 1 - i;
    const int num = codec_.simulcastStream[stream_idx].width;
    const int den = codec_.simulcastStream[stream_idx - 1].width;
    // The ratio is stored in lowest terms: from 1280 wide down to 640 the divisor is 640 and the
    // factor becomes 2/1. The last, smallest encoder has nothing below it and gets 1/1.
    const int gcd = GCD(num, den);
    downsampling_factors_[i]->num = num / gcd;
    downsampling_factors_[i]->den = den / gcd;
  }
  downsampling_factors_[streams - 1]->num = 1;
  downsampling_factors_[streams - 1]->den = 1;

  // cfg is a reference to the top encoder's configuration. The simulcast branch copies it to the
  // other encoders, so settings meant for all of them must be made before that point.
  vpx_codec_enc_cfg_t& cfg = *configurations_[0];
  if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0))
    return kCodecError;
  cfg.g_timebase.num = 1;
  // Timestamps and durations passed to libvpx count in 1/90000 s, which is why Encode derives its
  // frame duration from 90000.
  cfg.g_timebase.den = 90000;
  // No look-ahead, so libvpx doesn't hold frames back and GetEncodedPartitions can collect the
  // output right after the encode call.
  cfg.g_lag_in_frames = 0;
  switch (settings.codecSpecific.VP8.resilience) {
    case 0:
    case 1:
      cfg.g_error_resilient = 1;
      break;
    default:
      break;
  }
  cfg.rc_dropframe_thresh = settings.codecSpecific.VP8.frameDroppingOn ? 30 : 0;
  cfg.rc_end_usage = VPX_CBR;
  cfg.g_pass = VPX_RC_ONE_PASS;
  cfg.rc_resize_allowed = settings.codecSpecific.VP8.automaticResizeOn ? 1 : 0;
  cfg.rc_min_quantizer = 15;
  // A qpMax below the minimum quantizer is ignored and the current qp_max_ stays in force, which
  // keeps the quantizer range from being inverted.
  if (settings.qpMax >= 15)
    qp_max_ = settings.qpMax;
  cfg.rc_max_quantizer = qp_max_;
  cfg.rc_undershoot_pct = 100;
  cfg.rc_overshoot_pct = 15;
  // The three buffer sizes are in milliseconds of data at the target bitrate.
  cfg.rc_buf_initial_sz = 500;
  cfg.rc_buf_optimal_sz = 600;
  cfg.rc_buf_sz = 1000;
  // Cap on key frame size, as a percentage of the average frame's bit budget. It is half the
  // optimal buffer of 600 ms times the frame rate over 10, and at least 300: 30 fps gives 900,
  // while 5 fps gives 150 and is raised to 300.
  rc_max_intra_target_ = std::max<uint32_t>(
      300, static_cast<uint32_t>(600 * 0.5 * settings.maxFramerate / 10));
  // In feedback mode, or without a key frame interval, libvpx places no key frames on its own
  // schedule. They then come from the force flag that Encode sets.
  if (feedback_mode_ || settings.codecSpecific.VP8.keyFrameInterval < 1) {
    cfg.kf_mode = VPX_KF_DISABLED;
  } else {
    cfg.kf_mode = VPX_KF_AUTO;
    cfg.kf_max_dist = settings.codecSpecific.VP8.keyFrameInterval;
  }

  switch (settings.codecSpecific.VP8.complexity) {
    case 1:  // high
      cpu_speed_default_ = -5;
      break;
    case 2:  // higher
      cpu_speed_default_ = -4;
      break;
    case 3:  // max
      cpu_speed_default_ = -3;
      break;
    default:
      cpu_speed_default_ = -6;
      break;
  }
  cpu_speed_.assign(streams, cpu_speed_default_);
  for (int i = 0; i < streams; ++i) {
    const int stream_idx = streams - 1 - i;
    const SimulcastStream& s = codec_.simulcastStream[stream_idx];
    const int w = streams > 1 ? s.width : codec_.width;
    const int h = streams > 1 ? s.height : codec_.height;
    // Streams smaller than 352x288 are cheap to encode, so they use a less hasty speed setting: -6
    // or -5 becomes -4, while -4 and -3 stay as they are.
    if (w * h < 352 * 288 && cpu_speed_[i] < -4)
      cpu_speed_[i] = -4;
  }

  cfg.g_w = codec_.width;
  cfg.g_h = codec_.height;
  cfg.g_threads =
      NumberOfThreads(codec_.width, codec_.height, number_of_cores);
  // Only the image header matters here. Encode points the planes and strides at the incoming frame
  // on each call, so the full-size picture is not copied.
  vpx_img_wrap(raw_images_[0], VPX_IMG_FMT_I420, codec_.width, codec_.height,
               1, nullptr);

  if (streams == 1) {
    cfg.rc_target_bitrate = settings.startBitrate;
    temporal_layers_[0]->ConfigureBitrates(settings.startBitrate,
                                           settings.maxBitrate,
                                           settings.maxFramerate, &cfg);
  } else {
    const std::vector<int> shares =
        AllocateSimulcastBitrate(codec_, settings.startBitrate);
    cfg.rc_target_bitrate = shares[streams - 1];
    for (int i = 1; i < streams; ++i) {
      // The smaller encoders inherit the finished top configuration and differ in size, thread
      // count and bitrate. Their images, unlike the top one, need real memory because Encode
      // scales into them.
      const int stream_idx = streams - 1 - i;
      *configurations_[i] = cfg;
      configurations_[i]->g_w = codec_.simulcastStream[stream_idx].width;
      configurations_[i]->g_h = codec_.simulcastStream[stream_idx].height;
      configurations_[i]->g_threads = 1;
      configurations_[i]->rc_target_bitrate = shares[stream_idx];
      if (!vpx_img_alloc(raw_images_[i], VPX_IMG_FMT_I420,
                         configurations_[i]->g_w, configurations_[i]->g_h,
                         32)) {
        return kCodecMemory;
      }
    }
    for (int i = 0; i < streams; ++i) {
      const int stream_idx = streams - 1 - i;
      // Runs before the first frame so that streams with a share start with a pending key frame
      // request. ConfigureBitrates comes after the copying above, so what it writes stays with its
      // own stream.
      SetStreamState(shares[stream_idx] > 0, stream_idx);
      temporal_layers_[stream_idx]->ConfigureBitrates(
          shares[stream_idx], settings.maxBitrate, settings.maxFramerate,
          configurations_[i]);
    }
  }

  rps_.Init();
  // Contiguous arrays for the multi-resolution call.
  std::vector<vpx_codec_enc_cfg_t> cfgs(streams);
  std::vector<vpx_rational_t> factors(streams);
  for (int i = 0; i < streams; ++i) {
    cfgs[i] = *configurations_[i];
    factors[i] = *downsampling_factors_[i];
  }
  vpx_codec_err_t err;
  if (streams > 1) {
    err = vpx_codec_enc_init_multi(encoders_[0], vpx_codec_vp8_cx(),
                                   cfgs.data(), streams,
                                   VPX_CODEC_USE_OUTPUT_PARTITION,
                                   factors.data());
  } else {
    err = vpx_codec_enc_init(encoders_[0], vpx_codec_vp8_cx(), &cfgs[0],
                             VPX_CODEC_USE_OUTPUT_PARTITION);
  }
  if (err != VPX_CODEC_OK) {
    LOG(LS_ERROR) << "webrtc::VP8EncoderImpl::InitEncode: libvpx "
                  << vpx_codec_err_to_string(err);
    // Clearing the contexts makes iface null, so a later Release drops them without calling
    // vpx_codec_destroy on something that did not open.
    for (vpx_codec_ctx* e : encoders_)
      memset(e, 0, sizeof(*e));
    return kCodecUninitialized;
  }

  const int denoise = settings.codecSpecific.VP8.denoisingOn ? 4 : 0;
  // Noise reduction is set on the largest encoder and, with three or more streams, on the second
  // largest too. The smaller ones are left without this control.
  vpx_codec_control(encoders_[0], VP8E_SET_NOISE_SENSITIVITY, denoise);
  if (streams > 2)
    vpx_codec_control(encoders_[1], VP8E_SET_NOISE_SENSITIVITY, denoise);
  for (int i = 0; i < streams; ++i) {
    vpx_codec_control(encoders_[i], VP8E_SET_STATIC_THRESHOLD, 1);
    vpx_codec_control(encoders_[i], VP8E_SET_CPUUSED, cpu_speed_[i]);
    vpx_codec_control(encoders_[i], VP8E_SET_TOKEN_PARTITIONS,
                      static_cast<vp8e_token_partitions>(token_partitions_));
    vpx_codec_control(encoders_[i], VP8E_SET_MAX_INTRA_BITRATE_PCT,
                      rc_max_intra_target_);
    vpx_codec_control(encoders_[i], VP8E_SET_SCREEN_CONTENT_MODE,
                      settings.mode == kScreensharing ? 2 : 0);
  }
  inited_ = true;
  return kCodecOk;
}

int32_t VP8EncoderImpl::RegisterEncodedImageCallback(
    EncodedImageCallback* callback) {
  callback_ = callback;
  return kCodecOk;
}

int32_t VP8EncoderImpl::SetChannelConditions(uint32_t /*packet_loss*/,
                                             int64_t rtt) {
  rps_.SetRtt(rtt);
  return kCodecOk;
}

// Applies a new bitrate and frame rate to the running encoders. The bitrate is clamped first, then
// split between the streams, and a stream whose share falls to 0 is switched off until a later
// call gives it bits again.
int32_t VP8EncoderImpl::SetRates(uint32_t new_bitrate_kbit,
                                 uint32_t new_framerate) {
  if (!inited_)
    return kCodecUninitialized;
  if (encoders_[0]->err)
    return kCodecError;
  if (new_framerate < 1)
    return kCodecParameterError;
  if (codec_.maxBitrate > 0 && new_bitrate_kbit > codec_.maxBitrate)
    new_bitrate_kbit = codec_.maxBitrate;
  if (new_bitrate_kbit < codec_.minBitrate)
    new_bitrate_kbit = codec_.minBitrate;
  if (codec_.numberOfSimulcastStreams > 0 &&
      new_bitrate_kbit < codec_.simulcastStream[0].minBitrate) {
    new_bitrate_kbit = codec_.simulcastStream[0].minBitrate;
  }
  // The field holds only an unsigned char, so higher rates are capped at 255 instead of wrapping
  // around.
  codec_.maxFramerate = static_cast<unsigned char>(
      std::min<uint32_t>(new_framerate, 255));

  const int streams = static_cast<int>(encoders_.size());
  if (streams == 1 && configurations_[0]->rc_resize_allowed) {
    // This is the frame area in thousands of pixels, compared with the bitrate in kbps. A 1280x720
    // frame gives 921, so dropping below 921 kbps requests a key frame, the point at which libvpx
    // can change its coded size.
    const uint32_t pixels_per_kbit =
        static_cast<uint32_t>(codec_.width) * codec_.height / 1000;
    if (!down_scale_requested_ && pixels_per_kbit > new_bitrate_kbit) {
      down_scale_requested_ = true;
      down_scale_bitrate_ = new_bitrate_kbit;
      key_frame_request_[0] = true;
    } else if (down_scale_requested_ &&
               (new_bitrate_kbit > 2 * down_scale_bitrate_ ||
                new_bitrate_kbit < down_scale_bitrate_ / 2)) {
      down_scale_requested_ = false;
    }
  }
  if (streams > 1) {
    // The last configuration belongs to the lowest resolution. Above 20 fps its quantizer ceiling
    // becomes 45, and at lower rates it returns to qp_max_.
    configurations_[streams - 1]->rc_max_quantizer =
        new_framerate > 20 ? 45 : qp_max_;
  }
  const std::vector<int> shares =
      AllocateSimulcastBitrate(codec_, new_bitrate_kbit);
  const int layers_first = codec_.numberOfSimulcastStreams > 1
                               ? codec_.simulcastStream[0].numberOfTemporalLayers
                               : codec_.codecSpecific.VP8.numberOfTemporalLayers;
  for (int i = 0; i < streams; ++i) {
    const int stream_idx = streams - 1 - i;
    if (streams > 1)
      SetStreamState(shares[stream_idx] > 0, stream_idx);
    int target = shares[stream_idx];
    int max_bitrate = codec_.maxBitrate;
    // With two temporal layers and a separate target bitrate, the encoder aims at that target
    // while the stream's full share is passed on as the maximum. With a share of 1000, a target of
    // 200 and a codec maximum of 2000, the layers receive 200 and 1000.
    if (codec_.targetBitrate > 0 && layers_first == 2) {
      target = std::min<int>(target, codec_.targetBitrate);
      max_bitrate = std::min<int>(shares[stream_idx], codec_.maxBitrate);
    }
    configurations_[i]->rc_target_bitrate = target;
    temporal_layers_[stream_idx]->ConfigureBitrates(
        target, max_bitrate, new_framerate, configurations_[i]);
    if (vpx_codec_enc_config_set(encoders_[i], configurations_[i]))
      return kCodecError;
  }
  return kCodecOk;
}

// Encodes one frame on all streams. Flags come from the temporal layers first; a key frame request
// overrides them, and without one receiver feedback may replace them. A frame dropped by the
// layers returns kCodecOk without invoking the callback.
int32_t VP8EncoderImpl::Encode(
    const VideoFrame& frame,
    const CodecFrameInfo* codec_frame_info,
    const std::vector<EncodedFrameType>* frame_types) {
  TRACE_EVENT1("webrtc", "VP8::Encode", "timestamp", frame.timestamp());
  if (!inited_)
    return kCodecUninitialized;
  if (frame.IsZeroSize())
    return kCodecParameterError;
  if (!callback_)
    return kCodecUninitialized;

  const int streams = static_cast<int>(encoders_.size());
  if (frame.width() != codec_.width || frame.height() != codec_.height) {
    // Only a single resizable stream may change size; a simulcast encoder
    // takes only frames of its configured size.
    if (streams != 1 || !codec_.codecSpecific.VP8.frameDroppingOn ||
        !codec_.codecSpecific.VP8.automaticResizeOn) {
      return kCodecParameterError;
    }
    codec_.width = static_cast<unsigned short>(frame.width());
    codec_.height = static_cast<unsigned short>(frame.height());
    // The old header is released before the image is wrapped at the new size. The configuration is
    // updated as well, so libvpx and the image agree on the dimensions before the frame goes in.
    vpx_img_free(raw_images_[0]);
    vpx_img_wrap(raw_images_[0], VPX_IMG_FMT_I420, codec_.width,
                 codec_.height, 1, nullptr);
    configurations_[0]->g_w = codec_.width;
    configurations_[0]->g_h = codec_.height;
    if (vpx_codec_enc_config_set(encoders_[0], configurations_[0]))
      return kCodecError;
  }

  vpx_image* full = raw_images_[0];
  // The const is cast away only because vpx_image has non-const planes. The pointers belong to the
  // caller's frame and are replaced on the next call.
  full->planes[VPX_PLANE_Y] = const_cast<uint8_t*>(frame.buffer(kYPlane));
  full->planes[VPX_PLANE_U] = const_cast<uint8_t*>(frame.buffer(kUPlane));
  full->planes[VPX_PLANE_V] = const_cast<uint8_t*>(frame.buffer(kVPlane));
  full->stride[VPX_PLANE_Y] = frame.stride(kYPlane);
  full->stride[VPX_PLANE_U] = frame.stride(kUPlane);
  full->stride[VPX_PLANE_V] = frame.stride(kVPlane);
  for (int i = 1; i < streams; ++i) {
    // Each smaller image is scaled from the one just above it, not from the full frame, so the
    // loop must run from the top down.
    const vpx_image* src = raw_images_[i - 1];
    vpx_image* dst = raw_images_[i];
    libyuv::I420Scale(src->planes[0], src->stride[0], src->planes[1],
                      src->stride[1], src->planes[2], src->stride[2], src->d_w,
                      src->d_h, dst->planes[0], dst->stride[0],
                      dst->planes[1], dst->stride[1], dst->planes[2],
                      dst->stride[2], dst->d_w, dst->d_h,
                      libyuv::kFilterBilinear);
  }

  std::vector<int> flags(streams, 0);
  for (int i = 0; i < streams; ++i) {
    // flags is indexed by stream, lowest first, like temporal_layers_. This runs before the key
    // frame requests are read and cleared, so a request survives a dropped frame.
    flags[i] = temporal_layers_[i]->EncodeFlags(frame.timestamp());
    if (flags[i] < 0)
      return kCodecOk;  // the layers drop this frame
  }

  bool send_key_frame = false;
  for (int i = 0; i < streams; ++i) {
    // Requests for streams that are not being sent are ignored. One request from a sent stream is
    // enough to make a key frame on every stream.
    if (key_frame_request_[i] && send_stream_[i])
      send_key_frame = true;
  }
  if (!send_key_frame && frame_types) {
    for (size_t i = 0; i < frame_types->size() && i < send_stream_.size();
         ++i) {
      if ((*frame_types)[i] == kKeyFrame && send_stream_[i])
        send_key_frame = true;
    }
  }

  bool only_predict_from_key = false;
  if (send_key_frame) {
    if (streams == 1 && codec_.mode == kScreensharing &&
        NumberOfTemporalLayers(codec_, 0) <= 1) {
      // Lowers the key frame size cap to 100 percent for this frame only, for single-layer screen
      // sharing. The normal limit is put back after the encode call.
      vpx_codec_control(encoders_[0], VP8E_SET_MAX_INTRA_BITRATE_PCT, 100);
    }
    for (int i = 0; i < streams; ++i)
      flags[i] = kForceKeyFrame;
    std::fill(key_frame_request_.begin(), key_frame_request_.end(), false);
  } else if (codec_frame_info && codec_frame_info->codecType == kVideoCodecVP8) {
    const CodecFrameInfoVP8& feedback = codec_frame_info->codecSpecific.VP8;
    // In feedback mode the reference selection object decides the flags from the received RPSI and
    // SLI messages, replacing those of the temporal layers.
    if (feedback_mode_) {
      if (feedback.has_received_rpsi)
        rps_.ReceivedRPSI(static_cast<int>(feedback.picture_id_rpsi));
      bool refresh = false;
      if (feedback.has_received_sli)
        refresh = rps_.ReceivedSLI(frame.timestamp());
      for (int i = 0; i < streams; ++i) {
        flags[i] = rps_.EncodeFlags(picture_id_[i], refresh,
                                    frame.timestamp());
      }
    } else if (feedback.has_received_rpsi) {
      for (int i = 0; i < streams; ++i) {
        // Outside feedback mode, an RPSI counts only if it names the last key frame of one of the
        // streams. A match then changes the flags for all streams, and other ids are ignored.
        if (last_key_frame_picture_id_[i] ==
            static_cast<int>(feedback.picture_id_rpsi)) {
          std::fill(flags.begin(), flags.end(), kNoRefLastNoGoldenNoAltUpdate);
          only_predict_from_key = true;
          break;
        }
      }
    }
  }

  for (int i = 0; i < streams; ++i) {
    const int stream_idx = streams - 1 - i;
    // The layers edit a copy, and the stored configuration changes only once libvpx has accepted
    // it.
    vpx_codec_enc_cfg_t temp = *configurations_[i];
    if (temporal_layers_[stream_idx]->UpdateConfiguration(&temp)) {
      if (vpx_codec_enc_config_set(encoders_[i], &temp))
        return kCodecError;
      *configurations_[i] = temp;
    }
    // Flags and layer id are set per encoder here, so the encode call below passes 0 for its
    // single flags argument, which could not differ between streams.
    vpx_codec_control(encoders_[i], VP8E_SET_FRAME_FLAGS, flags[stream_idx]);
    vpx_codec_control(encoders_[i], VP8E_SET_TEMPORAL_LAYER_ID,
                      temporal_layers_[stream_idx]->CurrentLayerId());
  }

  // At 30 fps the duration is 3000 ticks. timestamp_ advances by this amount rather than by the
  // frame's own timestamp, which keeps libvpx's clock rising steadily whatever the capture times
  // do.
  const uint32_t duration = 90000 / std::max<int>(codec_.maxFramerate, 1);
  const vpx_codec_err_t err =
      vpx_codec_encode(encoders_[0], raw_images_[0], timestamp_, duration, 0,
                       VPX_DL_REALTIME);
  if (send_key_frame) {
    vpx_codec_control(encoders_[0], VP8E_SET_MAX_INTRA_BITRATE_PCT,
                      rc_max_intra_target_);
  }
  if (err != VPX_CODEC_OK)
    return kCodecError;
  timestamp_ += duration;
  return GetEncodedPartitions(frame, only_predict_from_key);
}

// Collects each encoder's partitions into one contiguous image, records their offsets for the
// packetizer and invokes the callback once per delivered stream. The image and fragmentation data
// are members that get reused, so a callback that needs them later must copy them.
int32_t VP8EncoderImpl::GetEncodedPartitions(const VideoFrame& frame,
                                             bool only_predict_from_key) {
  const int streams = static_cast<int>(encoders_.size());
  int result = kCodecOk;
  for (int i = 0; i < streams; ++i) {
    const int stream_idx = streams - 1 - i;
    EncodedImage& image = encoded_images_[i];
    image._length = 0;
    image._frameType = kDeltaFrame;
    size_t count = 0;
    fragmentation_.VerifyAndAllocateFragmentationHeader(
        (1 << token_partitions_) + 1);
    CodecFrameInfo info;
    memset(&info, 0, sizeof(info));
    vpx_codec_iter_t iter = nullptr;
    const vpx_codec_cx_pkt_t* pkt;
    while ((pkt = vpx_codec_get_cx_data(encoders_[i], &iter)) != nullptr) {
      if (pkt->kind != VPX_CODEC_CX_FRAME_PKT)
        continue;
      const size_t size = pkt->data.frame.sz;
      // Must come before the copy, as it may move the buffer. The offsets below are relative to
      // its start and so stay valid when it does.
      if (!EnsureCapacity(&image, &buffers_[i], image._length + size))
        return kCodecMemory;
      fragmentation_.VerifyAndAllocateFragmentationHeader(count + 1);
      fragmentation_.fragmentationOffset[count] = image._length;
      fragmentation_.fragmentationLength[count] = size;
      fragmentation_.fragmentationPlType[count] = 0;
      fragmentation_.fragmentationTimeDiff[count] = 0;
      ++count;
      memcpy(image._buffer + image._length, pkt->data.frame.buf, size);
      image._length += size;
      // Partitions arrive as separate packets, and the one without the fragment flag ends the
      // frame. Only then are the frame type, picture id and layer information filled in.
      if ((pkt->data.frame.flags & VPX_FRAME_IS_FRAGMENT) == 0) {
        if (pkt->data.frame.flags & VPX_FRAME_IS_KEY) {
          image._frameType = kKeyFrame;
          rps_.EncodedKeyFrame(picture_id_[stream_idx]);
          last_key_frame_picture_id_[stream_idx] = picture_id_[stream_idx];
        }
        info.codecType = kVideoCodecVP8;
        CodecFrameInfoVP8& vp8 = info.codecSpecific.VP8;
        vp8.picture_id = static_cast<int16_t>(picture_id_[stream_idx]);
        vp8.simulcast_idx = static_cast<uint8_t>(stream_idx);
        vp8.key_idx = -1;
        vp8.non_reference =
            (pkt->data.frame.flags & VPX_FRAME_IS_DROPPABLE) != 0;
        temporal_layers_[stream_idx]->FillFrameInfo(
            only_predict_from_key || image._frameType == kKeyFrame, &vp8,
            frame.timestamp());
        // Advances only when a frame was completed, so a frame libvpx drops leaves no gap in the
        // ids. After 32767 it wraps to 0.
        picture_id_[stream_idx] = (picture_id_[stream_idx] + 1) & 0x7FFF;
        break;
      }
    }
    fragmentation_.fragmentationVectorSize = static_cast<uint16_t>(count);
    image._timeStamp = frame.timestamp();
    image.capture_time_ms_ = frame.render_time_ms();
    image.ntp_time_ms_ = frame.ntp_time_ms();
    image.rotation_ = frame.rotation();
    int qp = -1;
    vpx_codec_control(encoders_[i], VP8E_GET_LAST_QUANTIZER_64, &qp);
    // Also called when libvpx produced nothing; the length is then 0.
    temporal_layers_[stream_idx]->FrameEncoded(image._length,
                                               frame.timestamp(), qp);
    // A stream that is switched off is still encoded, but its data is withheld. The callback gets
    // an empty skip frame with picture id -1, so it still hears about that stream for this input
    // frame.
    if (!send_stream_[stream_idx]) {
      EncodedImage skip = image;
      skip._length = 0;
      skip._frameType = kSkipFrame;
      CodecFrameInfo skip_info;
      memset(&skip_info, 0, sizeof(skip_info));
      skip_info.codecType = kVideoCodecVP8;
      skip_info.codecSpecific.VP8.picture_id = -1;
      skip_info.codecSpecific.VP8.simulcast_idx =
          static_cast<uint8_t>(stream_idx);
      skip_info.codecSpecific.VP8.key_idx = -1;
      callback_->OnEncodedImage(skip, &skip_info, nullptr);
    } else if (image._length > 0) {
      TRACE_COUNTER_ID1("webrtc", "EncodedFrameSize", i, image._length);
      image._encodedWidth = configurations_[i]->g_w;
      image._encodedHeight = configurations_[i]->g_h;
      // A sent stream that produced no data gets no callback. In screen-sharing mode the return
      // value reports this as a bitrate overshoot, while the remaining streams are still
      // processed.
      callback_->OnEncodedImage(image, &info, &fragmentation_);
    } else if (codec_.mode == kScreensharing) {
      result = kCodecTargetBitrateOvershoot;
    }
  }
  return result;
}

VP8DecoderImpl::VP8DecoderImpl()
    : buffer_pool_(new rtc::RefCountedObject<I420BufferPool>()),
      callback_(nullptr),
      inited_(false),
      feedback_mode_(false),
      decoder_(nullptr),
      image_format_(VPX_IMG_FMT_NONE),
      propagation_cnt_(-1),
      last_frame_width_(0),
      last_frame_height_(0),
      key_frame_required_(true) {}

VP8DecoderImpl::~VP8DecoderImpl() {
  inited_ = true;  // so that Release destroys whatever is there
  Release();
}

// May be called without a decoder being open; it then only clears the buffer pool and the flag.
int32_t VP8DecoderImpl::Release() {
  int32_t ret = kCodecOk;
  if (decoder_) {
    if (vpx_codec_destroy(decoder_))
      ret = kCodecMemory;
    delete decoder_;
    decoder_ = nullptr;
  }
  buffer_pool_->ClearBuffers();
  inited_ = false;
  return ret;
}

// Reopens the decoder with the stored settings. InitDecode drops the reference frames, so decoding
// resumes only at a complete key frame.
int32_t VP8DecoderImpl::Reset() {
  if (!inited_)
    return kCodecUninitialized;
  const VideoCodecSettings settings = codec_;
  InitDecode(&settings, 1);
  propagation_cnt_ = -1;
  return kCodecOk;
}

// Any open decoder is closed first. inited_ is set only after libvpx has opened the new one, so
// after a failure Decode refuses to run.
int32_t VP8DecoderImpl::InitDecode(const VideoCodecSettings* inst,
                                   int32_t /*number_of_cores*/) {
  VideoCodecSettings settings;
  if (inst)
    settings = *inst;
  const int32_t released = Release();
  if (released < 0)
    return released;
  decoder_ = new vpx_codec_ctx_t();
  memset(decoder_, 0, sizeof(*decoder_));
  if (inst && inst->codecType == kVideoCodecVP8)
    feedback_mode_ = inst->codecSpecific.VP8.feedbackModeOn;
  vpx_codec_dec_cfg_t cfg;
  memset(&cfg, 0, sizeof(cfg));
  cfg.threads = 1;
  if (vpx_codec_dec_init(decoder_, vpx_codec_vp8_dx(), &cfg,
                         VPX_CODEC_USE_POSTPROC)) {
    delete decoder_;
    decoder_ = nullptr;
    return kCodecMemory;
  }
  codec_ = settings;
  propagation_cnt_ = -1;
  inited_ = true;
  key_frame_required_ = true;
  return kCodecOk;
}

int32_t VP8DecoderImpl::RegisterDecodedImageCallback(
    DecodedImageCallback* callback) {
  callback_ = callback;
  return kCodecOk;
}

// Decodes one frame and passes the picture to the callback from within the call. Without feedback
// mode, errors are bounded by counting frames since the first loss; in feedback mode, the callback
// reports decoded references and the return code can ask for an SLI.
int32_t VP8DecoderImpl::Decode(const EncodedImage& input_image,
                               bool missing_frames,
                               const RTPFragmentationHeader* /*fragmentation*/,
                               const CodecFrameInfo* codec_frame_info,
                               int64_t /*render_time_ms*/) {
  if (!inited_ || !callback_)
    return kCodecUninitialized;
  if (!input_image._buffer && input_image._length > 0) {
    // A running count is restarted rather than cleared, because the error returned here already
    // tells the caller. A count of -1, meaning no known loss, is left alone.
    if (propagation_cnt_ > 0)
      propagation_cnt_ = 0;
    return kCodecParameterError;
  }

  vp8_postproc_cfg_t ppcfg;
  ppcfg.post_proc_flag = VP8_DEBLOCK | VP8_MFQE;
  // The stronger filter is chosen by the size of the previous picture, as the new size isn't known
  // yet. Before the first picture the size is 0, so the filter is on.
  if (last_frame_width_ * last_frame_height_ <= 640 * 360)
    ppcfg.post_proc_flag |= VP8_DEMACROBLOCK;
  ppcfg.deblocking_level = 3;
  ppcfg.noise_level = 0;
  vpx_codec_control(decoder_, VP8_SET_POSTPROC, &ppcfg);

  // After InitDecode there is nothing to predict from, so frames are refused until a complete key
  // frame arrives.
  if (key_frame_required_) {
    if (input_image._frameType != kKeyFrame || !input_image._completeFrame)
      return kCodecError;
    key_frame_required_ = false;
  }

  // -1 means no loss since the last complete key frame. The first incomplete frame or gap sets the
  // count to 0, and from then on each frame adds one, even if it arrived intact, since it may
  // predict from damaged pictures.
  if (!feedback_mode_) {
    if (input_image._frameType == kKeyFrame && input_image._completeFrame) {
      propagation_cnt_ = -1;
    } else if ((!input_image._completeFrame || missing_frames) &&
               propagation_cnt_ == -1) {
      propagation_cnt_ = 0;
    }
    if (propagation_cnt_ >= 0)
      ++propagation_cnt_;
  }

  vpx_codec_iter_t iter = nullptr;
  if (missing_frames) {
    // A null buffer of length 0 tells libvpx that a frame was lost, so it can mark or conceal its
    // references before the current frame is decoded.
    if (vpx_codec_decode(decoder_, nullptr, 0, 0, VPX_DL_REALTIME)) {
      if (propagation_cnt_ > 0)
        propagation_cnt_ = 0;
      return kCodecError;
    }
    // Whatever that made is not shown.
    while (vpx_codec_get_frame(decoder_, &iter) != nullptr) {
    }
    iter = nullptr;
  }
  // libvpx takes the length as an unsigned int, so this bound keeps the cast below from truncating
  // a size_t.
  if (input_image._length > UINT32_MAX / 2) {
    return kCodecParameterError;
  }
  // An empty image becomes a null buffer, which libvpx treats as a lost frame rather than as a
  // parameter error.
  const uint8_t* buffer = input_image._length ? input_image._buffer : nullptr;
  if (vpx_codec_decode(decoder_, buffer,
                       static_cast<unsigned int>(input_image._length), 0,
                       VPX_DL_REALTIME)) {
    if (propagation_cnt_ > 0)
      propagation_cnt_ = 0;
    return kCodecError;
  }
  const vpx_image_t* img = vpx_codec_get_frame(decoder_, &iter);
  const int32_t ret =
      ReturnFrame(img, input_image._timeStamp, input_image.ntp_time_ms_);
  if (ret != 0) {
    if (ret < 0 && propagation_cnt_ > 0)
      propagation_cnt_ = 0;
    return ret;
  }

  if (feedback_mode_) {
    // After an incomplete key frame the references built from it are unreliable, so an error is
    // returned even though the picture has already been delivered.
    if (input_image._frameType == kKeyFrame && !input_image._completeFrame)
      return kCodecError;
    int updates = 0;
    int corrupted = 0;
    if (vpx_codec_control(decoder_, VP8D_GET_LAST_REF_UPDATES, &updates) ||
        vpx_codec_control(decoder_, VP8D_GET_FRAME_CORRUPTED, &corrupted)) {
      return kCodecError;
    }
    if (codec_frame_info && codec_frame_info->codecType == kVideoCodecVP8) {
      const int16_t picture_id = codec_frame_info->codecSpecific.VP8.picture_id;
      if (picture_id > -1) {
        // Only an intact golden or alt-ref update is reported as a decoded reference, because the
        // sender may go on to predict from it. The plain decoded report below goes out for
        // corrupted frames as well.
        if ((updates & VP8_GOLD_FRAME) || (updates & VP8_ALTR_FRAME)) {
          if (!corrupted)
            callback_->OnReferenceFrameDecoded(picture_id);
        }
        callback_->OnFrameDecoded(picture_id);
      }
    }
    // The picture was decoded and delivered but has artifacts, which this distinct code reports so
    // that the caller can send an SLI.
    if (corrupted)
      return kCodecRequestSli;
  }

  if (propagation_cnt_ > kMaxErrorPropagation) {
    // Restarting from 0 spaces the errors out: if no complete key frame arrives, the next one
    // comes 31 frames later rather than on the very next frame.
    propagation_cnt_ = 0;
    return kCodecError;
  }
  return kCodecOk;
}

// Copies the picture into a pooled buffer and delivers it. The copy is needed because libvpx owns
// the image and may reuse its memory on the next decode. A null image gives kCodecNoOutput, and
// otherwise the callback's own result is passed back to Decode.
int32_t VP8DecoderImpl::ReturnFrame(const vpx_image* img,
                                    uint32_t timestamp,
                                    int64_t ntp_time_ms) {
  if (!img)
    return kCodecNoOutput;
  if (img->fmt != VPX_IMG_FMT_I420 || img->d_w == 0 || img->d_h == 0)
    return kCodecError;
  // Remembered for the next Decode call, which chooses its post-processing by this size.
  last_frame_width_ = img->d_w;
  last_frame_height_ = img->d_h;
  image_format_ = img->fmt;
  rtc::scoped_refptr<VideoFrameBuffer> buffer =
      buffer_pool_->CreateBuffer(img->d_w, img->d_h);
  if (!buffer)
    return kCodecMemory;
  libyuv::I420Copy(img->planes[VPX_PLANE_Y], img->stride[VPX_PLANE_Y],
                   img->planes[VPX_PLANE_U], img->stride[VPX_PLANE_U],
                   img->planes[VPX_PLANE_V], img->stride[VPX_PLANE_V],
                   buffer->MutableData(kYPlane), buffer->stride(kYPlane),
                   buffer->MutableData(kUPlane), buffer->stride(kUPlane),
                   buffer->MutableData(kVPlane), buffer->stride(kVPlane),
                   img->d_w, img->d_h);
  VideoFrame decoded(buffer, timestamp, 0, kVideoRotation_0);
  decoded.set_ntp_time_ms(ntp_time_ms);
  return callback_->OnDecodedFrame(decoded);
}

}  // namespace webrtc
