#include "src/nyxbase/screenrecorder/nyxvideoencoderimp.h"

#include <string.h>

#include <new>
#include <vector>

#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_coding/codecs/h264/h264.h"
#include "webrtc/modules/video_coding/codecs/h265/h265.h"

namespace rtcimp {

namespace {

const int32_t kOk = 0;
const int32_t kLogicFailed = 1001;
const int32_t kNotImplemented = 1004;
const int32_t kCodecRefused = 1006;
const int32_t kWrongStatus = 1015;
const uint32_t kKeyFrameIntervalMs = 3000;
const size_t kMaxPayloadSize = 1440;

}  // namespace

void NYXVideoEncoderImp::EncodedFrames::push(const cricket::VideoFrame* frame) {
  std::unique_ptr<cricket::VideoFrame> copy(frame->Copy());
  if (!copy)
    return;
  {
    rtc::CritScope cs(&lock_);
    if (frames_.size() > kQueueLimit)
      frames_.pop_front();
    frames_.push_back(std::move(copy));
  }
  pushed_.Set();
}

std::unique_ptr<cricket::VideoFrame> NYXVideoEncoderImp::EncodedFrames::pop() {
  rtc::CritScope cs(&lock_);
  if (frames_.empty())
    return nullptr;
  std::unique_ptr<cricket::VideoFrame> frame = std::move(frames_.front());
  frames_.pop_front();
  return frame;
}

void NYXVideoEncoderImp::EncodedFrames::clear(const void* owner) {
  size_t count = 0;
  {
    rtc::CritScope cs(&lock_);
    count = frames_.size();
    frames_.clear();
  }
  if (count && owner)
    RTLOG(LS_WARNING) << "rtcimp::NYXVideoEncoderImp::EncodedFrames::clear"
                      << ": " << "Has some screen frame don't encode. size = "
                      << count << " this=" << owner;
}

size_t NYXVideoEncoderImp::EncodedFrames::size() const {
  rtc::CritScope cs(&lock_);
  return frames_.size();
}

NYXVideoEncoderImp::NYXVideoEncoderImp() {
  settings.width = 1920;
  settings.height = 1080;
}

NYXVideoEncoderImp::~NYXVideoEncoderImp() {
  StopCodecThread(&running, &thread);
  rtc::CritScope cs(&codecLock);
  releaseEncoder();
}

uint32_t NYXVideoEncoderImp::RtpTimeStamp(int64_t time_stamp_ns) {
  // Wraps after about 13 hours, as RTP time does.
  return static_cast<uint32_t>((time_stamp_ns / 1000) * 90 / 1000);
}

webrtc::VideoCodecSettings NYXVideoEncoderImp::settings_for_testing() const {
  rtc::CritScope cs(&codecLock);
  return settings;
}

int32_t NYXVideoEncoderImp::setListener(IListener* value) {
  listener.store(value);
  return kOk;
}

int32_t NYXVideoEncoderImp::setBitrate(int32_t bps) {
  rtc::CritScope cs(&codecLock);
  bitrate = static_cast<uint32_t>(bps) >> 10;
  return kOk;
}

int32_t NYXVideoEncoderImp::setFrameRate(uint8_t rate) {
  frameRate.store(rate);
  return kOk;
}

int32_t NYXVideoEncoderImp::setVideoCodec(vexo::nyx::VideoCodec value) {
  rtc::CritScope cs(&codecLock);
  if (value == codec)
    return kOk;
  codec = value;
  resetVideoCodec();
  return kOk;
}

int32_t NYXVideoEncoderImp::inputFrame(const cricket::VideoFrame* frame) {
  if (frame && !paused.load())
    frames.push(frame);
  return kOk;
}

int32_t NYXVideoEncoderImp::inputFrameData(int32_t, int32_t, int32_t, int32_t,
                                           int32_t, int32_t) {
  return kNotImplemented;
}

int32_t NYXVideoEncoderImp::pause(bool flag) {
  if (!flag) {
    rtc::CritScope cs(&codecLock);
    keyFrameTimer.force = true;
  }
  paused.store(flag);
  return kOk;
}

int32_t NYXVideoEncoderImp::start() {
  {
    rtc::CritScope cs(&codecLock);
    if (codec == kCodecRawI420)
      return kWrongStatus;
    if (running.load())
      return kOk;
    resetVideoCodec();
  }
  StartCodecThread("EncoderThread", this, &running, &thread);
  return kOk;
}

int32_t NYXVideoEncoderImp::stop() {
  paused.store(false);
  StopCodecThread(&running, &thread);
  rtc::CritScope cs(&codecLock);
  releaseEncoder();
  return kOk;
}

void NYXVideoEncoderImp::Run(rtc::Thread* current) {
  if (current != thread.get())
    return;
  while (running.load()) {
    std::unique_ptr<cricket::VideoFrame> frame = frames.pop();
    if (!frame) {
      // Woken by the next frame: the file stamps frames as they arrive, so
      // a frame left waiting out a whole idle period would be stamped up to
      // a frame interval late and the next one right behind it.
      const uint8_t rate = frameRate.load();
      const int wait = rate ? 1000 / rate : 0;
      frames.wait(wait > 0 ? wait : 5);
      continue;
    }
    rtc::CritScope cs(&codecLock);
    encode(*frame);
  }
}

webrtc::VideoEncoder* NYXVideoEncoderImp::CreateVideoEncoder(int32_t value) {
  webrtc::VideoEncoder* made = nullptr;
  if (value == 1)
    made = webrtc::H264Encoder::Create();
  else if (value == 3)
    made = webrtc::H265Encoder::Create();
  RTLOG(LS_INFO) << "rtcimp::NYXVideoEncoderImp::CreateVideoEncoder" << ": "
                 << "videoEncorder = " << static_cast<void*>(made)
                 << ", format = " << value;
  return made;
}

void NYXVideoEncoderImp::releaseEncoder() {
  frames.clear(this);
  if (encoder) {
    encoder->Release();
    encoder.reset();
  }
}

int32_t NYXVideoEncoderImp::resetVideoCodec() {
  releaseEncoder();
  encoder.reset(CreateVideoEncoder(codec));
  if (!encoder) {
    RTLOG_F(LS_WARNING) << "has no H264 encode, cann't start publish."
                        << " this=" << this;
    return kLogicFailed;
  }
  const uint8_t rate = frameRate.load();
  encoder->SetRates(bitrate, rate);
  settings.codecType = MediaCodecType(codec);
  settings.maxFramerate = rate;
  settings.startBitrate = bitrate;
  settings.targetBitrate = bitrate;
  settings.maxBitrate = 2 * bitrate;
  settings.minBitrate = bitrate - bitrate / 2;
  settings.mode = webrtc::kScreensharing;
  settings.qpMax = 30;
  settings.simulcastStream[0].width = settings.width;
  settings.simulcastStream[0].height = settings.height;
  keyFrameTimer.interval = kKeyFrameIntervalMs;
  if (encoder->InitEncode(&settings, 2, kMaxPayloadSize) != 0) {
    releaseEncoder();
    RTLOG_F(LS_ERROR) << "Create video encoder failed." << " this=" << this;
    return kCodecRefused;
  }
  encoder->RegisterEncodedImageCallback(this);
  return kOk;
}

bool NYXVideoEncoderImp::keyFrameDue() {
  const uint32_t now = rtc::Time();
  if (!keyFrameTimer.force &&
      rtc::TimeDiff(now, keyFrameTimer.last) <
          static_cast<int32_t>(keyFrameTimer.interval))
    return false;
  keyFrameTimer.force = false;
  keyFrameTimer.last = now;
  return true;
}

void NYXVideoEncoderImp::encode(const cricket::VideoFrame& frame) {
  if (static_cast<size_t>(settings.width) != frame.GetWidth() ||
      static_cast<size_t>(settings.height) != frame.GetHeight() || !encoder) {
    settings.width = static_cast<unsigned short>(frame.GetWidth());
    settings.height = static_cast<unsigned short>(frame.GetHeight());
    resetVideoCodec();
  }
  if (!encoder)
    return;
  const std::vector<webrtc::EncodedFrameType> types(
      1, keyFrameDue() ? webrtc::kKeyFrame : webrtc::kDeltaFrame);
  const webrtc::VideoFrame input(frame.GetVideoFrameBuffer(),
                                 RtpTimeStamp(frame.GetTimeStamp()), 0,
                                 frame.GetVideoRotation());
  encoder->Encode(input, nullptr, &types);
}

int32_t NYXVideoEncoderImp::OnEncodedImage(
    const webrtc::EncodedImage& image,
    const webrtc::CodecFrameInfo*,
    const webrtc::RTPFragmentationHeader*) {
  if (IListener* target = listener.load())
    target->onEncodedFrame(static_cast<vexo::nyx::VideoCodec>(codec),
                           image.ntp_time_ms_,
                           static_cast<int32_t>(image._encodedWidth),
                           static_cast<int32_t>(image._encodedHeight),
                           image._frameType == webrtc::kKeyFrame,
                           image._buffer, static_cast<int32_t>(image._length));
  return 0;
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

INYXVideoEncoder* INYXVideoEncoder::create() {
  return new (std::nothrow) rtcimp::NYXVideoEncoderImp();
}

void INYXVideoEncoder::destroy(INYXVideoEncoder* encoder) {
  delete encoder;
}

}  // namespace nyx
}  // namespace vexo
