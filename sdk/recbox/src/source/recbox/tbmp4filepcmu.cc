/*
 * Has an encoder turn 16-bit PCM into AAC and passes the frames to the base writer. PCM goes from
 * inAudioData to Encode; finished frames come back through OnAACFrame, which stamps them and hands
 * them to the base's inAudioData. Accepted video frames also drive silence through the same
 * encoder when audioClock trails videoClock, so padding and real sound share one run of stamps.
 * ReCreateMp4File replaces the encoder and restarts those stamps.
 */
#include "recbox/tbmp4filepcmu.h"

#include <string.h>

#include "comm/rtlogmessage.h"
#include "webrtc/base/timeutils.h"

namespace {
// 512 samples of 16 bits, which is 32 ms at 16 kHz mono.
const uint32_t kSilenceBytes = 1024;
const int kMaxSilenceBlocks = 5;
const uint32_t kSilenceLagMs = 128;
}  // namespace

TbMp4FilePcmu::TbMp4FilePcmu(const std::string& name,
                             vexo::nyx::VideoCodec videoCodec,
                             int32_t mediaType)
    : TbMp4FileAAC(name, videoCodec, mediaType),
      stampStarted(0),
      lastStamp(0) {
  setupEncoder();
}

TbMp4FilePcmu::~TbMp4FilePcmu() {
  RBLOG_T(LS_INFO) << "TbMp4FilePcmu::~TbMp4FilePcmu";
  // The base closes a file still open; frames the encoder still delivers
  // must not reach a writer half gone.
  if (mp4File)
    Stop();
  encoder.reset();
}

void TbMp4FilePcmu::setupEncoder() {
  std::shared_ptr<AACEncoderImp> fresh = std::make_shared<AACEncoderImp>();
  fresh->Init(this, 1, kAudioRate, 1);
  encoder = fresh;
  stampStarted = 0;
  lastStamp = 0;
}

int32_t TbMp4FilePcmu::inAudioData(const uint8_t* data,
                                   uint32_t length,
                                   int32_t,
                                   int32_t,
                                   int64_t) {
  if (!data) {
    RBLOG_CHECK_FAILED("IsNullPointer(data)");
    return 1008;
  }
  if (length == 0) {
    RBLOG_CHECK_FAILED("0 == len");
    return 1008;
  }
  if (!fileOpen()) {
    RBLOG_T_F(LS_ERROR) << "Mp4file not started.";
    return 1015;
  }
  // Encode takes a sample count, so 640 bytes become 320; an odd last byte is dropped.
  encoder->Encode(0, reinterpret_cast<const int16_t*>(data), length / 2);
  ++realAudioCount;
  return 0;
}

int32_t TbMp4FilePcmu::inVideoData(const uint8_t* data,
                                   uint32_t length,
                                   int32_t width,
                                   int32_t height,
                                   uint8_t keyFrame,
                                   int64_t stamp) {
  int32_t result =
      TbMp4FileAAC::inVideoData(data, length, width, height, keyFrame, stamp);
  if (result != 0 || !fileOpen())
    return result;
  if (!silence) {
    silence.reset(new uint8_t[kSilenceBytes]);
    memset(silence.get(), 0, kSilenceBytes);
  }
  for (int i = 0; i < kMaxSilenceBlocks; ++i) {
    // The first test keeps the subtraction from going below zero. The totals are read again on
    // each pass, as frames reaching OnAACFrame can move the audio on. A lag of 127 ms stops the
    // loop, 128 adds a block.
    if (videoClock.total < audioClock.total ||
        videoClock.total - audioClock.total < kSilenceLagMs)
      break;
    encoder->Encode(0, reinterpret_cast<const int16_t*>(silence.get()),
                    kSilenceBytes / 2);
    ++silenceCount;
  }
  return 0;
}

void TbMp4FilePcmu::ReCreateMp4File() {
  TbMp4FileAAC::ReCreateMp4File();
  setupEncoder();
}

void TbMp4FilePcmu::OnAACFrame(const uint8_t* data,
                               uint32_t length,
                               uint32_t stamp) {
  int64_t frameStamp = stamp;
  // Encode is given stamp 0 throughout. When 0 comes back, the first frame takes the current time,
  // say 70000, and later ones follow in steps of kAudioFrameMs, whenever they arrive.
  if (stampStarted)
    frameStamp = lastStamp + kAudioFrameMs;
  if (frameStamp == 0) {
    stampStarted = 1;
    frameStamp = rtc::Time();
  }
  lastStamp = frameStamp;
  // The call must name the base: a virtual one would land in this class's inAudioData and encode
  // the AAC again as if it were PCM.
  TbMp4FileAAC::inAudioData(data, static_cast<uint16_t>(length), kAudioRate, 1,
                            frameStamp);
}
