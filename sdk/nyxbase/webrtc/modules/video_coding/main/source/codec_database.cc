/*
 * Keeps the codec settings for both directions and builds, replaces and destroys the one encoder
 * and one decoder in use. SetSendCodec completes the caller's settings, compares them with the
 * stored ones and rebuilds the encoder only if something relevant changed. Receive codecs and
 * external decoders are registered by payload type, and DecoderForPayload creates the decoder when
 * a payload of another type arrives. Built-in codecs are owned and deleted here, while external
 * ones stay with whoever registered them. There is no locking, so callers must serialise their
 * calls.
 */
#include "webrtc/modules/video_coding/main/source/codec_database.h"

#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/codecs/h264/h264.h"
#include "webrtc/modules/video_coding/codecs/h265/h265.h"
#include "webrtc/modules/video_coding/codecs/i420/i420.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"
#include "webrtc/modules/video_coding/codecs/vp9/vp9.h"

namespace webrtc {

namespace {
// In bytes. It replaces a size of 0 given to SetSendCodec.
const size_t kDefaultPayloadSize = 1440;
// Both the length of the defaults table and the bound for list ids. It must equal the number of
// rows: a larger value would add zeroed rows whose null name would reach strncpy.
const int kNumberOfDefaultCodecs = 5;

// Also used for H265, which keeps its settings in the same H264 struct. The parameter sets are
// compared by address and length, so equal bytes in another buffer count as a change.
bool SameH264(const VideoCodecH264& a, const VideoCodecH264& b) {
  return a.profile == b.profile && a.frameDroppingOn == b.frameDroppingOn &&
         a.keyFrameInterval == b.keyFrameInterval && a.spsData == b.spsData &&
         a.spsLen == b.spsLen && a.ppsData == b.ppsData && a.ppsLen == b.ppsLen;
}

// Compares field by field, so a setting added to the struct must be added here too, or changing it
// will not rebuild the encoder. The same holds for the two functions that follow.
bool SameVp8(const VideoCodecVP8& a, const VideoCodecVP8& b) {
  return a.pictureLossIndicationOn == b.pictureLossIndicationOn &&
         a.feedbackModeOn == b.feedbackModeOn && a.complexity == b.complexity &&
         a.resilience == b.resilience &&
         a.numberOfTemporalLayers == b.numberOfTemporalLayers &&
         a.denoisingOn == b.denoisingOn &&
         a.errorConcealmentOn == b.errorConcealmentOn &&
         a.automaticResizeOn == b.automaticResizeOn &&
         a.frameDroppingOn == b.frameDroppingOn &&
         a.keyFrameInterval == b.keyFrameInterval;
}

bool SameVp9(const VideoCodecVP9& a, const VideoCodecVP9& b) {
  return a.complexity == b.complexity && a.resilience == b.resilience &&
         a.numberOfTemporalLayers == b.numberOfTemporalLayers &&
         a.denoisingOn == b.denoisingOn &&
         a.frameDroppingOn == b.frameDroppingOn &&
         a.keyFrameInterval == b.keyFrameInterval &&
         a.adaptiveQpMode == b.adaptiveQpMode;
}

bool SameStream(const SimulcastStream& a, const SimulcastStream& b) {
  return a.width == b.width && a.height == b.height &&
         a.numberOfTemporalLayers == b.numberOfTemporalLayers &&
         a.maxBitrate == b.maxBitrate && a.targetBitrate == b.targetBitrate &&
         a.minBitrate == b.minBitrate && a.qpMax == b.qpMax;
}
}  // namespace

// Takes over the settings object, which AddReceiveCodec allocates as a private copy.
VCMDecoderMapItem::VCMDecoderMapItem(VideoCodecSettings* settings,
                                     int number_of_cores,
                                     bool require_key_frame)
    : settings(settings),
      number_of_cores(number_of_cores),
      require_key_frame(require_key_frame) {}

// Keeps a bare pointer to the caller's decoder. Deleting this item leaves the decoder itself
// alone.
VCMExtDecoderMapItem::VCMExtDecoderMapItem(
    VideoDecoder* external_decoder_instance,
    uint8_t payload_type,
    bool internal_render_timing)
    : external_decoder_instance(external_decoder_instance),
      payload_type(payload_type),
      internal_render_timing(internal_render_timing) {}

// The pending reset starts as true, so the first SetSendCodec builds an encoder whatever the
// settings are.
VCMCodecDataBase::VCMCodecDataBase(VCMEncoderRateObserver* encoder_rate_observer)
    : number_of_cores_(0),
      max_payload_size_(kDefaultPayloadSize),
      periodic_key_frames_(false),
      pending_encoder_reset_(true),
      current_enc_is_external_(false),
      external_payload_type_(0),
      external_encoder_(nullptr),
      internal_source_(false),
      encoder_rate_observer_(encoder_rate_observer),
      ptr_encoder_(nullptr),
      ptr_decoder_(nullptr) {}

VCMCodecDataBase::~VCMCodecDataBase() {
  DestroyEncoder();
  ClearReceiveCodecs();
}

// The memset comes first so that a field not named below is zero instead of holding leftover data.
void VCMCodecDataBase::DefaultVp8Settings(VideoCodecVP8* s) {
  memset(s, 0, sizeof(*s));
  s->pictureLossIndicationOn = false;
  s->feedbackModeOn = false;
  s->complexity = 0;
  s->resilience = 1;
  s->numberOfTemporalLayers = 1;
  s->denoisingOn = true;
  s->errorConcealmentOn = false;
  s->automaticResizeOn = false;
  s->frameDroppingOn = true;
  s->keyFrameInterval = 3000;
}

// Differs from the VP8 defaults in that denoising is off and adaptive QP is on.
void VCMCodecDataBase::DefaultVp9Settings(VideoCodecVP9* s) {
  memset(s, 0, sizeof(*s));
  s->complexity = 0;
  s->resilience = 1;
  s->numberOfTemporalLayers = 1;
  s->denoisingOn = false;
  s->frameDroppingOn = true;
  s->keyFrameInterval = 3000;
  s->adaptiveQpMode = true;
}

// Serves H265 as well. No parameter sets are supplied, so both pointers are null with zero
// lengths.
void VCMCodecDataBase::DefaultH264Settings(VideoCodecH264* s) {
  memset(s, 0, sizeof(*s));
  s->profile = 0;
  s->frameDroppingOn = true;
  s->keyFrameInterval = 3000;
  s->spsData = nullptr;
  s->spsLen = 0;
  s->ppsData = nullptr;
  s->ppsLen = 0;
}

// Fills in the entry at a list index. A null pointer or an index outside 0 to 4 gives false and
// writes nothing.
bool VCMCodecDataBase::DefaultCodecSettings(int list_id,
                                            VideoCodecSettings* s) {
  if (!s || list_id < 0 || list_id >= kNumberOfDefaultCodecs)
    return false;
  // Rates are in kbit/s. A max of 0 leaves the maximum for SetSendCodec to derive: at 176 x 144
  // and 30 fps that is 760320 / 1000 = 760. Raw I420 has a fixed rate instead: 760320 pixels a
  // second at 12 bits each is 9123840 bit/s, hence 9123.
  static const struct {
    const char* name;
    VideoCodecType type;
    unsigned int start;
    unsigned int max;
    unsigned int qp_max;
  } kDefaults[kNumberOfDefaultCodecs] = {
      {"VP8", kVideoCodecVP8, 300, 0, 56},
      {"VP9", kVideoCodecVP9, 300, 0, 56},
      {"H264", kVideoCodecH264, 300, 0, 56},
      {"H265", kVideoCodecH265, 300, 0, 56},
      // Raw 4:2:0 at 176 x 144, 30 fps, half of 12 bits a pixel.
      {"I420", kVideoCodecI420, 9123, 9123, 0},
  };
  *s = VideoCodecSettings();
  const auto& d = kDefaults[list_id];
  strncpy(s->plName, d.name, kPayloadNameSize - 1);
  s->codecType = d.type;
  // The same payload type for each default. A caller that registers several receive codecs must
  // give them distinct types, because the maps are keyed by it and a later entry replaces an
  // earlier one.
  s->plType = 100;
  s->width = 176;
  s->height = 144;
  s->maxFramerate = 30;
  s->minBitrate = 30;
  s->startBitrate = d.start;
  s->maxBitrate = d.max;
  s->targetBitrate = 0;
  s->qpMax = d.qp_max;
  s->numberOfSimulcastStreams = 0;
  s->mode = kRealtimeVideo;
  switch (d.type) {
    case kVideoCodecVP8:
      DefaultVp8Settings(&s->codecSpecific.VP8);
      break;
    case kVideoCodecVP9:
      DefaultVp9Settings(&s->codecSpecific.VP9);
      break;
    case kVideoCodecH264:
    case kVideoCodecH265:
      DefaultH264Settings(&s->codecSpecific.H264);
      break;
    // I420 has no settings of its own.
    default:
      break;
  }
  return true;
}

// Searches the table by type. It works on a local candidate, so the caller's settings stay
// untouched when the type is not found. A null pointer gives false even for a known type.
bool VCMCodecDataBase::DefaultCodecSettings(VideoCodecType type,
                                            VideoCodecSettings* s) {
  for (int i = 0; i < kNumberOfDefaultCodecs; ++i) {
    VideoCodecSettings candidate;
    DefaultCodecSettings(i, &candidate);
    if (candidate.codecType == type) {
      if (!s)
        return false;
      *s = candidate;
      return true;
    }
  }
  return false;
}

// Returns true once an encoder is running with these settings and the callback is attached. If a
// rebuild fails, the old encoder is already gone and ptr_encoder_ is null, so the SendCodec
// getters report no codec and the next call tries a rebuild again.
bool VCMCodecDataBase::SetSendCodec(const VideoCodecSettings* send_codec,
                                    int number_of_cores,
                                    size_t max_payload_size,
                                    VCMEncodeCompleteCallback* callback) {
  if (!send_codec)
    return false;
  if (max_payload_size == 0)
    max_payload_size = kDefaultPayloadSize;
  // The reasons for a rebuild are gathered here: a pending request, another core count, another
  // payload size or, further down, changed settings. The first three reach the encoder only
  // through InitEncode.
  bool reset_required = pending_encoder_reset_;
  if (number_of_cores_ != number_of_cores) {
    number_of_cores_ = number_of_cores;
    reset_required = true;
  }
  if (max_payload_size_ != max_payload_size) {
    max_payload_size_ = max_payload_size;
    reset_required = true;
  }

  VideoCodecSettings new_send_codec = *send_codec;
  // A maximum of 0 means unset. For 640 x 480 at 30 fps one bit a pixel gives 9216 kbit/s, and a
  // higher start bitrate raises that further. The product is computed in 64 bits so that large
  // pictures do not overflow it.
  if (new_send_codec.maxBitrate == 0) {
    // One bit a pixel.
    new_send_codec.maxBitrate = static_cast<unsigned int>(
        static_cast<uint64_t>(send_codec->width) * send_codec->height *
        send_codec->maxFramerate / 1000);
    if (send_codec->startBitrate > new_send_codec.maxBitrate)
      new_send_codec.maxBitrate = send_codec->startBitrate;
  }
  // With a minimum of 30, a start of 20 and a maximum of 200, the start becomes 300 and the next
  // step lifts the maximum to 300 as well. The order matters, since the maximum has to cover the
  // corrected start.
  if (new_send_codec.startBitrate < new_send_codec.minBitrate)
    new_send_codec.startBitrate = 300;
  if (new_send_codec.startBitrate > new_send_codec.maxBitrate)
    new_send_codec.maxBitrate = new_send_codec.startBitrate;

  // Must run before send_codec_ is overwritten, because the comparison is against the old
  // settings. It uses the completed copy, so a derived maximum is compared with the one derived
  // earlier.
  if (!reset_required)
    reset_required = NeedsEncoderReset(new_send_codec);
  send_codec_ = new_send_codec;

  // The encoder is kept, and it cannot be null here because NeedsEncoderReset returns true without
  // one. The callback may be another object than last time, so it is attached again. A changed
  // start bitrate or frame rate is stored but not passed on to the encoder here.
  if (!reset_required) {
    callback->SetPayloadType(send_codec_.plType);
    if (ptr_encoder_->SetEncodeCompleteCallback(callback) < 0) {
      LOG(LS_ERROR) << "Failed to register encoded-frame callback.";
      return false;
    }
    return true;
  }

  // Has to come before current_enc_is_external_ is changed, as that flag still describes the old
  // encoder and decides whether it is deleted.
  DestroyEncoder();
  // The external encoder is chosen by payload type, not by codec type. The pointer test matters
  // for type 0, which is also the value held when nothing is registered.
  if (send_codec->plType == external_payload_type_ && external_encoder_) {
    ptr_encoder_ = new VCMGenericEncoder(external_encoder_,
                                         encoder_rate_observer_,
                                         internal_source_);
    current_enc_is_external_ = true;
  } else {
    ptr_encoder_ = CreateEncoder(send_codec->codecType);
    current_enc_is_external_ = false;
    if (!ptr_encoder_)
      return false;
  }
  callback->SetPayloadType(send_codec_.plType);
  if (ptr_encoder_->InitEncode(&send_codec_, number_of_cores_,
                               max_payload_size_) < 0) {
    LOG(LS_ERROR) << "Failed to initialize video encoder.";
    DestroyEncoder();
    return false;
  }
  if (ptr_encoder_->SetEncodeCompleteCallback(callback) < 0) {
    LOG(LS_ERROR) << "Failed to register encoded-frame callback.";
    DestroyEncoder();
    return false;
  }
  // A new encoder does not know the stored choice about periodic key frames, so it is applied
  // after each rebuild.
  ptr_encoder_->EnablePeriodicKeyFrames(periodic_key_frames_);
  // Cleared only after full success, so a failed attempt leaves the request standing.
  pending_encoder_reset_ = false;
  return true;
}

// False means that no encoder exists, and the caller's struct is then left as it was.
bool VCMCodecDataBase::SendCodec(VideoCodecSettings* current_send_codec) const {
  if (!ptr_encoder_)
    return false;
  *current_send_codec = send_codec_;
  return true;
}

VideoCodecType VCMCodecDataBase::SendCodec() const {
  if (!ptr_encoder_)
    return kVideoCodecUnknown;
  return send_codec_.codecType;
}

// Only records the encoder. The running one stays in use until the next SetSendCodec, which the
// pending flag forces to rebuild even if its settings are unchanged.
void VCMCodecDataBase::RegisterExternalEncoder(VideoEncoder* external_encoder,
                                               uint8_t payload_type,
                                               bool internal_source) {
  external_encoder_ = external_encoder;
  external_payload_type_ = payload_type;
  internal_source_ = internal_source;
  pending_encoder_reset_ = true;
}

// Returns false if the payload type is not the registered one. was_send_codec tells the caller
// whether the current send codec used that type and was therefore cleared, in which case a new
// send codec must be set before encoding goes on.
bool VCMCodecDataBase::RemoveExternalEncoder(uint8_t payload_type,
                                                 bool* was_send_codec) {
  *was_send_codec = false;
  if (external_payload_type_ != payload_type)
    return false;
  if (send_codec_.plType == payload_type) {
    // Runs while current_enc_is_external_ is still set. Clearing the flag first would make
    // DestroyEncoder delete an encoder that belongs to the caller.
    DestroyEncoder();
    send_codec_ = VideoCodecSettings();
    current_enc_is_external_ = false;
    *was_send_codec = true;
  }
  external_payload_type_ = 0;
  external_encoder_ = nullptr;
  internal_source_ = false;
  return true;
}

// Compares with the stored settings, without asking whether an encoder exists.
bool VCMCodecDataBase::MatchesSendSize(uint16_t width, uint16_t height) const {
  return send_codec_.width == width && send_codec_.height == height;
}

// Wraps a new built-in encoder, or returns null for a type that has none. The caller owns the
// wrapper, and DestroyEncoder later deletes both it and the encoder inside.
VCMGenericEncoder* VCMCodecDataBase::CreateEncoder(VideoCodecType type) const {
  VideoEncoder* encoder = nullptr;
  switch (type) {
    case kVideoCodecVP8:
      encoder = VP8Encoder::Create();
      break;
    case kVideoCodecVP9:
      encoder = VP9Encoder::Create();
      break;
    case kVideoCodecH264:
      encoder = H264Encoder::Create();
      break;
    case kVideoCodecH265:
      encoder = H265Encoder::Create();
      break;
    case kVideoCodecI420:
      encoder = new I420Encoder();
      break;
    default:
      break;
  }
  if (!encoder) {
    LOG(LS_WARNING) << this << ": " << "webrtc::VCMCodecDataBase::CreateEncoder"
                    << ": " << "No internal encoder of this type exists.";
    return nullptr;
  }
  return new VCMGenericEncoder(encoder, encoder_rate_observer_, false);
}

// The order is fixed: release the encoder, delete it if it is built in, then delete the wrapper,
// which is needed until then to reach it. Setting the pointer to null makes a second call
// harmless.
void VCMCodecDataBase::DestroyEncoder() {
  if (!ptr_encoder_)
    return;
  ptr_encoder_->Release();
  if (!current_enc_is_external_)
    delete ptr_encoder_->encoder();
  delete ptr_encoder_;
  ptr_encoder_ = nullptr;
}

// Tells whether new settings differ from send_codec_ in a way that needs a new encoder. Start
// bitrate, target bitrate and frame rate are left out of the comparison, so changing just those
// keeps the encoder and its state.
bool VCMCodecDataBase::NeedsEncoderReset(const VideoCodecSettings& n) {
  if (!ptr_encoder_)
    return true;
  const VideoCodecSettings& s = send_codec_;
  if (n.codecType != s.codecType || strcmp(n.plName, s.plName) != 0 ||
      n.plType != s.plType || n.width != s.width || n.height != s.height ||
      n.maxBitrate != s.maxBitrate || n.minBitrate != s.minBitrate ||
      n.qpMax != s.qpMax ||
      n.numberOfSimulcastStreams != s.numberOfSimulcastStreams ||
      n.mode != s.mode || n.extra_options != s.extra_options) {
    return true;
  }
  // The codec types are equal by this point, so one codec-specific comparison is enough.
  switch (n.codecType) {
    case kVideoCodecVP8:
      if (!SameVp8(n.codecSpecific.VP8, s.codecSpecific.VP8))
        return true;
      break;
    case kVideoCodecVP9:
      if (!SameVp9(n.codecSpecific.VP9, s.codecSpecific.VP9))
        return true;
      break;
    case kVideoCodecH264:
    case kVideoCodecH265:
      if (!SameH264(n.codecSpecific.H264, s.codecSpecific.H264))
        return true;
      break;
    case kVideoCodecUnknown:
      return true;
    default:
      break;
  }
  // The stream counts were found equal above. Entries past the count are ignored, and the second
  // bound keeps the index inside the array.
  for (int i = 0; i < n.numberOfSimulcastStreams && i < kMaxSimulcastStreams;
       ++i) {
    if (!SameStream(n.simulcastStream[i], s.simulcastStream[i]))
      return true;
  }
  return false;
}

// Replaces any codec already held for this payload type. The old entry is removed before the type
// is checked, so passing kVideoCodecUnknown removes it and returns false. The settings pointer
// must not be null.
bool VCMCodecDataBase::AddReceiveCodec(const VideoCodecSettings* receive_codec,
                                            int number_of_cores,
                                            bool require_key_frame) {
  if (number_of_cores < 0)
    return false;
  RemoveReceiveCodec(receive_codec->plType);
  if (receive_codec->codecType == kVideoCodecUnknown)
    return false;
  // The settings are copied, so the caller's struct need not outlive the call.
  dec_map_[receive_codec->plType] = new VCMDecoderMapItem(
      new VideoCodecSettings(*receive_codec), number_of_cores,
      require_key_frame);
  return true;
}

bool VCMCodecDataBase::RemoveReceiveCodec(uint8_t payload_type) {
  DecoderMap::iterator it = dec_map_.find(payload_type);
  if (it == dec_map_.end())
    return false;
  delete it->second;
  dec_map_.erase(it);
  // Forgets the current settings if they belong to this payload type. The decoder object stays
  // until DecoderForPayload, RemoveExternalDecoder or ClearReceiveCodecs destroys it.
  if (receive_codec_.plType == payload_type)
    receive_codec_ = VideoCodecSettings();
  return true;
}

// Stores the decoder for later use. DecoderForPayload will not use it until AddReceiveCodec has
// supplied settings for the same type. If a decoder was registered here before, removing it also
// drops those settings, so they must be added again.
bool VCMCodecDataBase::RegisterExternalDecoder(VideoDecoder* external_decoder,
                                               uint8_t payload_type,
                                               bool internal_render_timing) {
  LOG(LS_INFO) << this << ": "
               << "webrtc::VCMCodecDataBase::RegisterExternalDecoder" << ": "
               << "payload:" << static_cast<int>(payload_type)
               << ",external_decoder:" << external_decoder;
  RemoveExternalDecoder(payload_type);
  dec_external_map_[payload_type] = new VCMExtDecoderMapItem(
      external_decoder, payload_type, internal_render_timing);
  return true;
}

bool VCMCodecDataBase::RemoveExternalDecoder(uint8_t payload_type) {
  ExternalDecoderMap::iterator it = dec_external_map_.find(payload_type);
  if (it == dec_external_map_.end())
    return false;
  // Compares the decoder object, not the payload type, so a decoder in use is let go even if it
  // was started under another type. Afterwards no wrapper here points at it and its owner may
  // delete it.
  if (ptr_decoder_ &&
      ptr_decoder_->decoder() == it->second->external_decoder_instance) {
    DestroyDecoder(ptr_decoder_);
    ptr_decoder_ = nullptr;
  }
  RemoveReceiveCodec(payload_type);
  delete it->second;
  dec_external_map_.erase(it);
  return true;
}

// Returns the decoder for a payload type, creating it on a change of type. The database keeps
// ownership, and the pointer holds only until the next change or removal. Null means that no
// decoder could be provided.
VCMGenericDecoder* VCMCodecDataBase::DecoderForPayload(
    uint8_t payload_type,
    VCMDecodeCompleteCallback* callback) {
  // Type 0 stands for whatever is current, which may be null if no decoder has been created yet.
  if (payload_type == receive_codec_.plType || payload_type == 0)
    return ptr_decoder_;
  // Only one decoder exists at a time, so a switch from one type to another and back builds a new
  // decoder each time and loses the decoding state.
  if (ptr_decoder_) {
    DestroyDecoder(ptr_decoder_);
    ptr_decoder_ = nullptr;
    receive_codec_ = VideoCodecSettings();
  }
  ptr_decoder_ = CreateAndInitDecoder(payload_type, &receive_codec_);
  if (!ptr_decoder_)
    return nullptr;
  // The renderer, if there is one, hears of the new codec before the decoder gets its callback,
  // and so before a frame from it can arrive.
  VCMRenderCallback* render = callback->UserReceiveCallback();
  if (render)
    render->OnReceiveCodecChanged(receive_codec_);
  // Undone completely on failure. Had receive_codec_ kept the new type, the next call would take
  // the shortcut at the top and return null without trying again.
  if (ptr_decoder_->SetDecodeCompleteCallback(callback) < 0) {
    DestroyDecoder(ptr_decoder_);
    ptr_decoder_ = nullptr;
    receive_codec_ = VideoCodecSettings();
    return nullptr;
  }
  return ptr_decoder_;
}

// Builds and initialises a decoder without touching the current one. new_codec is written only on
// success, so a failure leaves the caller's settings as they were.
VCMGenericDecoder* VCMCodecDataBase::CreateAndInitDecoder(
    uint8_t payload_type,
    VideoCodecSettings* new_codec) const {
  // Settings are required even for an external decoder, because InitDecode takes them from this
  // entry.
  const VCMDecoderMapItem* item = FindDecoderItem(payload_type);
  if (!item) {
    LOG(LS_ERROR) << this << ": "
                  << "webrtc::VCMCodecDataBase::CreateAndInitDecoder" << ": "
                  << "Can't find a decoder associated with payload type: "
                  << static_cast<int>(payload_type);
    return nullptr;
  }
  VCMGenericDecoder* decoder = nullptr;
  // An external decoder takes precedence over the built-in one for the same payload type.
  const VCMExtDecoderMapItem* external = FindExternalDecoderItem(payload_type);
  if (external) {
    LOG(LS_INFO) << this << ": "
                 << "webrtc::VCMCodecDataBase::CreateAndInitDecoder" << ": "
                 << "Find a external decoder, payload type: "
                 << static_cast<int>(payload_type);
    decoder = new VCMGenericDecoder(external->external_decoder_instance, true);
  } else {
    LOG(LS_INFO) << this << ": "
                 << "webrtc::VCMCodecDataBase::CreateAndInitDecoder" << ": "
                 << "Create a internal decoder, payload type: "
                 << static_cast<int>(payload_type);
    decoder = CreateDecoder(item->settings->codecType);
  }
  if (!decoder)
    return nullptr;
  if (decoder->InitDecode(item->settings.get(), item->number_of_cores) < 0) {
    DestroyDecoder(decoder);
    return nullptr;
  }
  *new_codec = *item->settings;
  return decoder;
}

// The false passed to the wrapper marks the decoder as built in, which is what later lets
// DestroyDecoder delete it.
VCMGenericDecoder* VCMCodecDataBase::CreateDecoder(VideoCodecType type) const {
  VideoDecoder* decoder = nullptr;
  switch (type) {
    case kVideoCodecVP8:
      decoder = VP8Decoder::Create();
      break;
    case kVideoCodecVP9:
      decoder = VP9Decoder::Create();
      break;
    case kVideoCodecH264:
      decoder = H264Decoder::Create();
      break;
    case kVideoCodecH265:
      decoder = H265Decoder::Create();
      break;
    case kVideoCodecI420:
      decoder = new I420Decoder();
      break;
    default:
      break;
  }
  if (!decoder) {
    LOG(LS_WARNING) << this << ": " << "webrtc::VCMCodecDataBase::CreateDecoder"
                    << ": " << "No internal decoder of this type exists.";
    return nullptr;
  }
  return new VCMGenericDecoder(decoder, false);
}

// Accepts null. The pointer is passed by value, so callers must clear ptr_decoder_ themselves, and
// an external decoder is released but not deleted.
void VCMCodecDataBase::DestroyDecoder(VCMGenericDecoder* decoder) const {
  if (!decoder)
    return;
  decoder->Release();
  if (!decoder->IsExternal())
    delete decoder->decoder();
  delete decoder;
}

const VCMDecoderMapItem* VCMCodecDataBase::FindDecoderItem(
    uint8_t payload_type) const {
  DecoderMap::const_iterator it = dec_map_.find(payload_type);
  return it != dec_map_.end() ? it->second : nullptr;
}

const VCMExtDecoderMapItem* VCMCodecDataBase::FindExternalDecoderItem(
    uint8_t payload_type) const {
  ExternalDecoderMap::const_iterator it = dec_external_map_.find(payload_type);
  return it != dec_external_map_.end() ? it->second : nullptr;
}

bool VCMCodecDataBase::CurrentReceiveCodec(VideoCodecSettings* current) const {
  if (!ptr_decoder_)
    return false;
  *current = receive_codec_;
  return true;
}

VideoCodecType VCMCodecDataBase::CurrentReceiveCodec() const {
  if (!ptr_decoder_)
    return kVideoCodecUnknown;
  return receive_codec_.codecType;
}

// Built-in decoders count as supporting render timing. An external one is taken at the word given
// when it was registered.
bool VCMCodecDataBase::SupportsRenderTiming() const {
  const VCMExtDecoderMapItem* external =
      FindExternalDecoderItem(receive_codec_.plType);
  if (!external)
    return true;
  return external->internal_render_timing;
}

// The decoder goes first, while the entries it was built from still exist. External registrations
// are dropped too, so both kinds must be registered again before decoding can resume.
void VCMCodecDataBase::ClearReceiveCodecs() {
  DestroyDecoder(ptr_decoder_);
  ptr_decoder_ = nullptr;
  receive_codec_ = VideoCodecSettings();
  for (auto& item : dec_map_)
    delete item.second;
  dec_map_.clear();
  for (auto& item : dec_external_map_)
    delete item.second;
  dec_external_map_.clear();
}

}  // namespace webrtc
