#include "src/nyxbase/screenrecorder/nyxvideodecoderimp.h"

#include <string.h>

#include <new>

#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/screenrecorder/codecthread.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/modules/video_coding/codecs/h264/h264.h"
#include "webrtc/modules/video_coding/codecs/h265/h265.h"
#include "webrtc/modules/video_coding/main/source/codec_database.h"

namespace rtcimp {

namespace {

const int32_t kOk = 0;
const int32_t kWrongStatus = 1015;

}  // namespace

void NYXVideoDecoderImp::DecodedFrames::input(const uint8_t* data,
                                              size_t length,
                                              bool keyFrame,
                                              uint32_t timeStamp,
                                              int32_t width,
                                              int32_t height) {
  std::unique_ptr<Image> entry(new (std::nothrow) Image);
  if (!entry)
    return;
  entry->bytes.reset(new (std::nothrow) uint8_t[length ? length : 1]);
  if (!entry->bytes)
    return;
  if (length)
    memcpy(entry->bytes.get(), data, length);
  webrtc::EncodedImage& image = entry->image;
  image._buffer = entry->bytes.get();
  image._length = length;
  image._size = length;
  image._frameType = keyFrame ? webrtc::kKeyFrame : webrtc::kDeltaFrame;
  image._completeFrame = true;
  image._timeStamp = timeStamp;
  image._encodedWidth = static_cast<uint32_t>(width);
  image._encodedHeight = static_cast<uint32_t>(height);

  rtc::CritScope cs(&lock_);
  // Once a key frame is here, a long backlog before it is worth nothing.
  if (keyFrame && frames_.size() > kQueueLimit) {
    RTLOG(LS_WARNING) << "rtcimp::NYXVideoDecoderImp::DecodedFrames::input"
                      << ": " << "Too maney frames not be decoded. size = "
                      << frames_.size();
    frames_.clear();
  }
  frames_.push_back(std::move(entry));
}

std::unique_ptr<NYXVideoDecoderImp::Image>
NYXVideoDecoderImp::DecodedFrames::pop() {
  rtc::CritScope cs(&lock_);
  if (frames_.empty())
    return nullptr;
  std::unique_ptr<Image> image = std::move(frames_.front());
  frames_.pop_front();
  return image;
}

void NYXVideoDecoderImp::DecodedFrames::clear() {
  size_t count = 0;
  {
    rtc::CritScope cs(&lock_);
    count = frames_.size();
    frames_.clear();
  }
  if (count)
    RTLOG(LS_WARNING) << "rtcimp::NYXVideoDecoderImp::DecodedFrames::clear"
                      << ": " << "Has some screen frame don't encode. size = "
                      << count;
}

size_t NYXVideoDecoderImp::DecodedFrames::size() const {
  rtc::CritScope cs(&lock_);
  return frames_.size();
}

NYXVideoDecoderImp::NYXVideoDecoderImp() = default;

NYXVideoDecoderImp::~NYXVideoDecoderImp() {
  StopCodecThread(&running, &thread);
  rtc::CritScope cs(&codecLock);
  releaseDecoder();
}

int32_t NYXVideoDecoderImp::setListener(IListener* value) {
  listener.store(value);
  return kOk;
}

int32_t NYXVideoDecoderImp::setVideoCodec(vexo::nyx::VideoCodec value) {
  rtc::CritScope cs(&codecLock);
  if (value == codec)
    return kOk;
  codec = value;
  resetVideoCodec();
  return kOk;
}

int32_t NYXVideoDecoderImp::inputFrame(const uint8_t* data,
                                       int32_t length,
                                       bool keyFrame,
                                       uint32_t timeStamp,
                                       int32_t width,
                                       int32_t height) {
  // Nothing to copy from: refuse rather than read from nowhere.
  if ((!data && length > 0) || length < 0)
    return 1008;
  frames.input(data, static_cast<size_t>(length), keyFrame, timeStamp, width,
               height);
  return kOk;
}

int32_t NYXVideoDecoderImp::start() {
  {
    rtc::CritScope cs(&codecLock);
    if (codec == kCodecRawI420)
      return kWrongStatus;
    if (running.load())
      return kOk;
    resetVideoCodec();
  }
  StartCodecThread("VideoDecoderThread", this, &running, &thread);
  return kOk;
}

int32_t NYXVideoDecoderImp::stop() {
  StopCodecThread(&running, &thread);
  rtc::CritScope cs(&codecLock);
  releaseDecoder();
  return kOk;
}

void NYXVideoDecoderImp::Run(rtc::Thread* current) {
  if (current != thread.get())
    return;
  while (running.load()) {
    std::unique_ptr<Image> entry = frames.pop();
    if (!entry) {
      rtc::Thread::SleepMs(10);
      continue;
    }
    rtc::CritScope cs(&codecLock);
    if (!decoder)
      continue;
    webrtc::RTPFragmentationHeader fragmentation;
    webrtc::CodecFrameInfo info;
    memset(&info, 0, sizeof(info));
    info.codecType = MediaCodecType(codec);
    decoder->Decode(entry->image, false, &fragmentation, &info, -1);
  }
}

webrtc::VideoDecoder* NYXVideoDecoderImp::CreateVideoDecoder(int32_t value) {
  webrtc::VideoDecoder* made = nullptr;
  if (value == 1)
    made = webrtc::H264Decoder::Create();
  else if (value == 3)
    made = webrtc::H265Decoder::Create();
  RTLOG(LS_INFO) << "rtcimp::NYXVideoDecoderImp::CreateVideoDecoder" << ": "
                 << "videoDecoder = " << static_cast<void*>(made)
                 << ", format = " << value;
  return made;
}

void NYXVideoDecoderImp::releaseDecoder() {
  frames.clear();
  if (decoder) {
    decoder->Release();
    decoder.reset();
  }
}

void NYXVideoDecoderImp::resetVideoCodec() {
  releaseDecoder();
  decoder.reset(CreateVideoDecoder(codec));
  if (!decoder) {
    RTLOG_F(LS_WARNING) << "has no H264 encode, cann't start publish.";
    return;
  }
  webrtc::VideoCodecSettings settings;
  webrtc::VCMCodecDataBase::DefaultCodecSettings(MediaCodecType(codec),
                                                 &settings);
  if (decoder->InitDecode(&settings, 1) == 0) {
    decoder->RegisterDecodedImageCallback(this);
    return;
  }
  releaseDecoder();
  RTLOG_F(LS_ERROR) << "Create video decoder failed.";
}

int32_t NYXVideoDecoderImp::OnDecodedFrame(webrtc::VideoFrame& picture) {
  IListener* target = listener.load();
  if (!target)
    return 0;
  cricket::WebRtcVideoFrame frame(picture.video_frame_buffer(), 0,
                                  picture.render_time_ms() * 1000000,
                                  picture.rotation());
  VideoFrameImp wrapped(frame.Copy());
  target->onDecodedFrame(&wrapped);
  return 0;
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

INYXVideoDecoder* INYXVideoDecoder::create() {
  return new (std::nothrow) rtcimp::NYXVideoDecoderImp();
}

void INYXVideoDecoder::destroy(INYXVideoDecoder* decoder) {
  delete decoder;
}

}  // namespace nyx
}  // namespace vexo
