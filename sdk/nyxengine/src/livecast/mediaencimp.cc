/*
 * Encodes camera frames to H.264 and PCM audio to AAC, and passes both to a listener. Init comes
 * first: it derives the bitrate range from the picture size, then sets up the video encoder and
 * after it the audio encoder. Video enters through EncodeYuv and returns through the registered
 * callback, where the picture is rebuilt with start codes and its parameter sets are split off;
 * audio is delivered by EncodePcm itself. Network feedback goes to BitrateCalc, which calls back
 * into MediaEncImp to apply the new rate, so the shared mutex has to be recursive.
 */
#include "src/livecast/mediaencimp.h"

#include <string.h>

#include "src/nyxbase/peerconnection/aaccodecfactory.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace rtcimp {

namespace {

constexpr int kNumberOfCores = 2;
constexpr size_t kMaxPayloadSize = 1440;
// These limits go to the codec itself; step-by-step adaptation is bounded by BitrateCalc's m_min
// and m_max instead.
constexpr uint32_t kMinBitrate = 30;
constexpr uint32_t kMaxBitrate = 3200;
constexpr uint32_t kQpMax = 56;
constexpr uint64_t kKeyFrameAfterMs = 3000;
const uint8_t kStartCode[4] = {0, 0, 0, 1};

uint32_t BaseBitrate(int width, int height) {
  // Widened before multiplying so that a large size cannot overflow int. The bounds are inclusive:
  // 640 x 480 gives 307200 and so 500, while one pixel more gives 750.
  const int64_t area = static_cast<int64_t>(width) * height;
  if (area <= 76800)
    return 300;
  if (area <= 307200)
    return 500;
  if (area <= 480000)
    return 750;
  if (area <= 921600)
    return 1000;
  return 1500;
}

}  // namespace

// Hands the H.264 encoder's output to the owner; kept apart so that the
// owner's face needs none of the codec interface.
class MediaEncImp::Callback : public webrtc::EncodedImageCallback {
 public:
  // The owner is held as a plain pointer, so it must outlive every callback from the encoder.
  explicit Callback(MediaEncImp* owner) : owner_(owner) {}

  int32_t OnEncodedImage(const webrtc::EncodedImage& image,
                         const webrtc::CodecFrameInfo*,
                         const webrtc::RTPFragmentationHeader* header) override {
    fragments_.clear();
    // Without a header the count is zero, and the owner still gets the image, but with no
    // fragments.
    const int count = header ? header->fragmentationVectorSize : 0;
    for (int i = 0; i < count; ++i) {
      const size_t offset = header->fragmentationOffset[i];
      // The offset is tested against the image length first, so the later subtraction cannot wrap,
      // and no sum of offset and length is needed that might overflow. With a length of 100, a
      // fragment at 90 of 20 bytes is dropped because 20 exceeds the 10 left.
      const size_t length = header->fragmentationLength[i];
      // A fragment must lie inside the image, after its start code.
      if (offset < 4 || offset > image._length ||
          length > image._length - offset)
        continue;
      fragments_.push_back({offset, length});
    }
    owner_->onEncodedImage(image._buffer, fragments_.data(),
                           static_cast<int>(fragments_.size()),
                           image._frameType == webrtc::kKeyFrame);
    return 0;
  }

 private:
  MediaEncImp* owner_;
  std::vector<Fragment> fragments_;
};

BitrateCalc::BitrateCalc(MediaEncImp* encoder) : m_encoder(encoder) {}

// Restarts adaptation from the standard rate, discarding earlier rises and falls. At 640 x 480 and
// level 1.5 the base of 500 becomes 750, with a floor of 450 and a ceiling of 1125. Must run
// before resetVideoCodec, which reads the results.
void BitrateCalc::initVideoInfo(int width, int height, int frameRate) {
  std_framerate = frameRate;
  std_bitrate = static_cast<uint32_t>(
      static_cast<float>(BaseBitrate(width, height)) * m_level);
  m_bitrate = std_bitrate;
  m_min = static_cast<uint32_t>(static_cast<float>(std_bitrate) * 0.6f);
  m_max = static_cast<uint32_t>(static_cast<float>(std_bitrate) * 1.5f);
  RTLOG_F(LS_INFO) << "std_bitrate=" << std_bitrate
                   << ",std_framerate=" << std_framerate;
}

int BitrateCalc::setBitrateLevel(float level) {
  RTLOG_F(LS_INFO) << "level=" << level << "  [0.49, 2.01]";
  // NaN fails both range comparisons, so only the level != level test catches it.
  if (static_cast<double>(level) < 0.49 || level > 2.01f || level != level) {
    RTLOG_F(LS_WARNING) << "invalid level=" << level
                        << " out of range [0.49, 2.01]";
    return 1008;
  }
  // Only stored here; bitrate and limits change at the next initVideoInfo.
  m_level = level;
  return 0;
}

// Moves the rate one step by the sign of change; its size is ignored. From 750 a rise gives 825
// and a fall 675, clamped to the range set by initVideoInfo. Zero keeps the rate but still applies
// it.
void BitrateCalc::onBiterateChanged(float change) {
  const uint32_t previous = m_bitrate;
  if (change > 0) {
    m_bitrate = static_cast<uint32_t>(static_cast<float>(m_bitrate) * 1.1f);
    if (m_bitrate > m_max)
      m_bitrate = m_max;
  } else if (change < 0) {
    m_bitrate = static_cast<uint32_t>(static_cast<float>(m_bitrate) * 0.9f);
    if (m_bitrate < m_min)
      m_bitrate = m_min;
  }
  // If the encoder refuses the rate, the old value returns, so m_bitrate does not drift from what
  // the encoder runs at.
  if (m_encoder && m_encoder->applyBitrate() != 0)
    m_bitrate = previous;
  RTLOG_F(LS_INFO) << (change > 0 ? "rise" : "down")
                   << " bitrate:" << m_bitrate;
}

MediaEncImp::MediaEncImp(IMediaEncListener* listener)
    : m_listener(listener),
      m_callback(new Callback(this)),
      m_calc(this),
      m_audioCodec(130, "L16", 44100, 882, 1, 96000 / 1) {
  // Set before any initVideoInfo call, so the first bitrate is already scaled by 1.5.
  m_calc.setBitrateLevel(1.5f);
}

MediaEncImp::~MediaEncImp() {
  // Runs before the members are destroyed, so the encoder is gone before the callback object it
  // points to.
  Release();
}

// Size and bitrate must be in place before resetVideoCodec, which copies them into the codec
// settings. Existing encoders are reused on a repeated call. Either encoder failing releases both
// and returns 1001, so a video-only setup is not possible.
int MediaEncImp::Init(const vexo::nyx::CameraCapability& format,
                      bool hwPriority) {
  RTLOG_F(LS_INFO) << "begin... fps=" << format.maxFPS
                   << ",hw_priority = " << hwPriority;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_width = format.width;
    m_height = format.height;
  }
  m_calc.initVideoInfo(format.width, format.height, format.maxFPS);
  const int rv = resetVideoCodec(hwPriority);
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << "Failed to resetVideoCodec video encoder. ret=" << rv;
    Release();
    return 1001;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!_audio)
    _audio = AACCodecFactory::CreateEncoder(m_audioCodec);
  if (!_audio)
    RTLOG_F(LS_WARNING) << "Failed to AACCodecFactory::CreateEncoder.";
  if (_audio) {
    m_insample = _audio->samplesPer10Ms();
    m_aac_encoded_max = _audio->maxEncodedBytes();
  }
  // Both sizes must be positive, since EncodePcm checks its input against one and its output
  // buffer is allocated from the other.
  if (m_insample <= 0 || m_aac_encoded_max <= 0) {
    RTLOG_F(LS_WARNING) << "Invalid m_insample;" << m_insample
                        << ",m_aac_encoded_max=" << m_aac_encoded_max;
    releaseLocked();
    return 1001;
  }
  m_aac_out.assign(m_aac_encoded_max, 0);
  RTLOG_F(LS_INFO) << "end. _video=" << static_cast<const void*>(_video)
                   << ",_audio=" << static_cast<const void*>(_audio);
  return 0;
}

// Creates the encoder if there is none, otherwise initializes the existing one again with the
// current size and rate. A failure here releases the audio encoder as well.
int MediaEncImp::resetVideoCodec(bool hwPriority) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  bool created = false;
  if (!_video) {
    _video = Base_CreateVideoEncoder(webrtc::kVideoCodecH264, hwPriority);
    created = _video != nullptr;
  }
  if (!_video) {
    RTLOG_F(LS_WARNING) << "has no H264 encode, cann't start publish.";
    return 1001;
  }
  hw_priority = hwPriority;
  m_maxFramerate = m_calc.framerate();

  webrtc::VideoCodecSettings settings;
  settings.codecType = webrtc::kVideoCodecH264;
  strncpy(settings.plName, "H264", sizeof(settings.plName) - 1);
  settings.plType = 120;
  settings.width = static_cast<unsigned short>(m_width);
  settings.height = static_cast<unsigned short>(m_height);
  // Starts at two thirds of the target, multiplying first to limit integer rounding: 750 gives
  // 500.
  settings.startBitrate = m_calc.bitrate() * 2 / 3;
  settings.targetBitrate = m_calc.bitrate();
  settings.minBitrate = kMinBitrate;
  settings.maxBitrate = kMaxBitrate;
  settings.maxFramerate = static_cast<unsigned char>(m_maxFramerate);
  settings.codecSpecific.H264.profile = 1;
  settings.codecSpecific.H264.frameDroppingOn = true;
  settings.codecSpecific.H264.keyFrameInterval = 3000;
  settings.codecSpecific.H264.spsData = nullptr;
  settings.codecSpecific.H264.spsLen = 0;
  settings.codecSpecific.H264.ppsData = nullptr;
  settings.codecSpecific.H264.ppsLen = 0;
  settings.qpMax = kQpMax;
  settings.numberOfSimulcastStreams = 1;
  settings.simulcastStream[0].width = settings.width;
  settings.simulcastStream[0].height = settings.height;
  settings.simulcastStream[0].numberOfTemporalLayers = 0;
  settings.simulcastStream[0].maxBitrate = kMaxBitrate;
  settings.simulcastStream[0].targetBitrate = 800;
  settings.simulcastStream[0].minBitrate = kMinBitrate;
  settings.simulcastStream[0].qpMax = kQpMax;
  settings.mode = webrtc::kRealtimeVideo;

  const int32_t rv =
      _video->InitEncode(&settings, kNumberOfCores, kMaxPayloadSize);
  RTLOG_F(LS_INFO) << "InitEncode inst:" << settings.codecType << ","
                   << static_cast<int>(settings.plType) << ","
                   << settings.width << " x " << settings.height << ","
                   << static_cast<int>(settings.maxFramerate)
                   << ",bps:" << settings.minBitrate << "-"
                   << settings.maxBitrate << "-" << settings.startBitrate
                   << "-" << settings.targetBitrate << "," << settings.qpMax;
  if (rv < 0) {
    RTLOG_F(LS_ERROR) << "Failed to initialize video encoder.";
    releaseLocked();
    return 1001;
  }
  // Registered only for a newly created encoder; one that is merely initialized again keeps its
  // callback.
  if (created && _video->RegisterEncodedImageCallback(m_callback.get()) < 0) {
    RTLOG_F(LS_ERROR) << "Failed to register encoded-frame callback.";
    releaseLocked();
    return 1001;
  }
  // Makes the next EncodeYuv ask for a key frame, since a decoder needs one to start on the new
  // settings.
  m_keyFrame = true;
  return 0;
}

int MediaEncImp::setVideoSize(int width, int height) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Keeps the frame rate and hardware preference but recomputes the bitrate for the new size,
  // which has to happen before the codec is reset.
  m_calc.initVideoInfo(width, height, m_calc.framerate());
  m_width = width;
  m_height = height;
  resetVideoCodec(hw_priority);
  return 0;
}

int MediaEncImp::EncodeYuv(vexo::nyx::IVideoFrame* frame) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!_video)
    return 1015;
  return Util_EncodeYuv(_video, frame, m_keyFrame);
}

// Takes exactly inputLength() bytes per call: 441 mono samples, for example, need 882. Returns
// 1015 without an encoder and -1 for a null or wrongly sized buffer. Calls must not overlap,
// because m_audioFrame is read after the lock is dropped.
int MediaEncImp::EncodePcm(const char* pcm, int length) {
  int encoded = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!_audio)
      return 1015;
    const int expected = m_insample * 2 * m_audioCodec.channels;
    if (length != expected || !pcm) {
      RTLOG_F(LS_WARNING) << "invalid input pcm. samples_size=" << expected
                          << ",real=" << length;
      return -1;
    }
    encoded = _audio->encode(0, reinterpret_cast<const int16_t*>(pcm),
                             m_insample, m_aac_out.size(), m_aac_out.data());
    // Copied out because a Release on another thread may clear m_aac_out once the lock is gone. No
    // output means no listener call.
    if (encoded > 0)
      m_audioFrame.assign(m_aac_out.begin(), m_aac_out.begin() + encoded);
  }
  // Outside the lock: the listener goes on into the send queue.
  if (encoded > 0 && m_listener)
    m_listener->onEncodedAudio(m_audioFrame.data(),
                               static_cast<int>(m_audioFrame.size()));
  return 0;
}

void MediaEncImp::Release() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Makes repeated calls harmless, as when a failed Init is followed by the destructor.
  if (!_video && !_audio)
    return;
  RTLOG(LS_INFO) << "rtcimp::MediaEncImp::Release";
  releaseLocked();
}

// The caller must hold m_lock. Zeroing the sizes also makes inputLength() return 0 until the next
// successful Init.
void MediaEncImp::releaseLocked() {
  if (_video) {
    _video->Release();
    delete _video;
    _video = nullptr;
  }
  m_lastSpsTime = 0;
  AACCodecFactory::DestroyeEncoder(_audio);
  _audio = nullptr;
  m_aac_out.clear();
  m_insample = 0;
  m_aac_encoded_max = 0;
}

void MediaEncImp::onBiterateChanged(float change, float, int) {
  // Taken again in applyBitrate on the same thread, further down this call.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_calc.onBiterateChanged(change);
}

int MediaEncImp::applyBitrate() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // No encoder counts as success, so BitrateCalc keeps its new rate instead of rolling back.
  if (!_video)
    return 0;
  return _video->SetRates(m_calc.bitrate(), m_calc.framerate());
}

int MediaEncImp::inputLength() const {
  return m_insample * 2 * m_audioCodec.channels;
}

// Rebuilds m_picture for each image, so the listener's pointer holds only until the next one. With
// no fragments the listener receives null and size 0.
void MediaEncImp::onEncodedImage(const uint8_t* buffer,
                                 const Fragment* fragments,
                                 int count,
                                 bool keyFrame) {
  m_picture.clear();
  if (count > 1) {
    // An image of several fragments is taken as one carrying parameter sets and restarts the key
    // frame timer.
    m_lastSpsTime = CRtTimeValue::Time();
    const uint8_t* sps = nullptr;
    const uint8_t* pps = nullptr;
    int spsLength = 0;
    int ppsLength = 0;
    for (int i = 0; i < count; ++i) {
      const uint8_t* nal = buffer + fragments[i].offset;
      const int length = static_cast<int>(fragments[i].length);
      // The low five bits of the first byte are the H.264 NAL unit type: 0x67 gives 7, a sequence
      // parameter set, and 0x68 gives 8, a picture parameter set. These two stay out of m_picture
      // and reach the listener without start codes, as pointers into the encoder's buffer.
      const int type = length > 0 ? (nal[0] & 0x1F) : 0;
      if (type == 7) {
        sps = nal;
        spsLength = length;
      } else if (type == 8) {
        pps = nal;
        ppsLength = length;
      } else {
        m_picture.insert(m_picture.end(), kStartCode, kStartCode + 4);
        m_picture.insert(m_picture.end(), nal, nal + length);
      }
    }
    // Parameter sets go out only as a pair.
    if (sps && pps && m_listener)
      m_listener->onEncodedSpsPps(sps, spsLength, pps, ppsLength);
  } else if (count == 1) {
    const uint8_t* nal = buffer + fragments[0].offset;
    m_picture.insert(m_picture.end(), kStartCode, kStartCode + 4);
    m_picture.insert(m_picture.end(), nal, nal + fragments[0].length);
  }
  const uint32_t now = CRtTimeValue::Time();
  // Requests a key frame once more than 3000 ms have passed since the timer restarted: exactly
  // 3000 is not enough, 3001 is. The 32-bit unsigned subtraction stays right when the clock wraps,
  // so 5 minus 0xFFFFFFFB is 10. EncodeYuv reads the flag for its next frame.
  m_keyFrame = static_cast<uint32_t>(now - static_cast<uint32_t>(
                                               m_lastSpsTime)) >
               kKeyFrameAfterMs;
  if (m_listener)
    m_listener->onEncodedVideo(m_picture.empty() ? nullptr : m_picture.data(),
                               static_cast<int>(m_picture.size()), keyFrame);
}

}  // namespace rtcimp
