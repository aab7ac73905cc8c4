/*
 * Takes in PCM blocks and Annex B H.264 buffers and sends them through one RTMP session as AAC
 * frames, parameter sets and pictures. The encoded audio drives the clock: each AAC frame moves
 * ats on, and once one has been stamped, video stamps are worked out from lastAts and no longer
 * from the capture stamp. Input is dropped until Start has connected. Pictures also wait until an
 * SPS and a PPS have been handed over since then; a refused picture reconnects and brings that
 * wait back.
 */
#include "recbox/rtmppusherproxy.h"

#include <string.h>

#include "comm/argcheck.h"
#include "comm/formatters.h"
#include "comm/rtlogmessage.h"
#include "webrtc/base/timeutils.h"

namespace {

const int32_t kIllegalArgument = 1008;
const int32_t kUnavailable = 1009;
const int32_t kWrongStatus = 1015;
const uint32_t kMaxAudioBlock = 2048;
const uint32_t kMaxVideoBuffer = 819200;

// The input is always 16-bit PCM, 16 kHz mono, 20 ms packets.
const vexo::nyx::AudioCodecInst kInputCodec(108, "L16", 16000, 320, 1, 256000);
const vexo::nyx::AudioCodecInst kDefaultCodec(124, "AAC", 44100, 1024, 1,
                                              32000);

}  // namespace

RtmpPusherProxy::RtmpPusherProxy(const std::string& url, int32_t mediaType)
    : RtmpPusherProxy(url,
                      mediaType,
                      std::unique_ptr<RtmpPush>(new RtmpPush()),
                      &vexo::AudioTranscoder::Create) {}

RtmpPusherProxy::RtmpPusherProxy(const std::string& url,
                                 int32_t mediaType,
                                 std::unique_ptr<RtmpPush> session,
                                 TranscoderFactory transcoders)
    : MediaFileBase(url, mediaType, vexo::nyx::codec_h264),
      push(std::move(session)),
      transcoderFactory(std::move(transcoders)),
      m_spsLen(0),
      m_ppsLen(0),
      connected(false),
      paramsSent(false),
      ats(0),
      lastAts(0),
      audioCount(0),
      apadstart(0),
      vts(0),
      vlastts(0),
      videoCount(0),
      paused(0),
      codec(kDefaultCodec),
      firstAudioIn(false),
      tsdelta(0),
      vtsStep(0) {
  memset(spsBuffer, 0, sizeof(spsBuffer));
  memset(ppsBuffer, 0, sizeof(ppsBuffer));
  spsBuffer[3] = 1;
  ppsBuffer[3] = 1;
  computeSteps();
  createTranscoder();
}

RtmpPusherProxy::~RtmpPusherProxy() {
  push.reset();
  memset(spsBuffer, 0, sizeof(spsBuffer));
  memset(ppsBuffer, 0, sizeof(ppsBuffer));
  m_spsLen = 0;
  m_ppsLen = 0;
  transcoder.reset();
}

// A 1024-sample AAC frame lasts 1024000 / plfreq whole milliseconds, and the video step is a
// little under two thirds of that. At 44100 Hz tsdelta is 23 (23.2 cut down) and vtsStep is 46 / 3
// - 1 = 14.
void RtmpPusherProxy::computeSteps() {
  tsdelta = codec.plfreq > 0 ? 1024000u / static_cast<uint32_t>(codec.plfreq)
                             : 0;
  vtsStep = tsdelta > 0 ? 2 * tsdelta / 3 - 1 : 0;
}

// Replaces the transcoder and describes its output to the session in the numbering of the FLV
// audio tag, where format 10 is AAC. Frequencies without a case, such as 48000, get rate 0. Needs
// codec to be set first.
void RtmpPusherProxy::createTranscoder() {
  transcoder.reset(transcoderFactory ? transcoderFactory(kInputCodec, codec)
                                     : nullptr);
  push->soundFormat = 10;
  push->soundSize = 1;
  push->soundType = codec.channels >= 2 ? 1 : 0;
  switch (codec.plfreq) {
    case 44100:
      push->soundRate = 3;
      break;
    case 22050:
      push->soundRate = 2;
      break;
    case 11025:
      push->soundRate = 1;
      break;
    default:
      push->soundRate = 0;
      break;
  }
  if (transcoder) {
    // OutputAAC does the stamping, so the third argument is ignored. The lambda holds a bare this
    // and must not run once the proxy is gone.
    transcoder->SetOutputCallback(
        [this](const uint8_t* data, uint16_t length, uint32_t) {
          OutputAAC(data, length);
        });
  }
}

int32_t RtmpPusherProxy::SetAudioCodec(
    const vexo::nyx::AudioCodecInst& newCodec) {
  // Checked first, so repeating the codec in use succeeds even after audio has begun.
  if (newCodec == codec)
    return 0;
  if (firstAudioIn) {
    RBLOG_T(LS_WARNING)
        << "RtmpPusher: must set audio codec before input audio data. "
        << vexo::codec2String(newCodec);
    return kWrongStatus;
  }
  // The frame length divides by the frequency.
  if (newCodec.plfreq <= 0) {
    RBLOG_T(LS_WARNING) << "RtmpPusher: invalid audio codec:"
                        << vexo::codec2String(newCodec);
    return kIllegalArgument;
  }
  RBLOG_T(LS_INFO) << "RtmpPusher: set audio codec:"
                   << vexo::codec2String(newCodec);
  codec = newCodec;
  computeSteps();
  createTranscoder();
  return 0;
}

// A failed connect leaves connected false. A call while already connected opens nothing new but
// still clears paramsSent, so pictures wait for the next PPS.
int32_t RtmpPusherProxy::Start() {
  createaFileName();
  RBLOG_T_F(LS_INFO) << RedactRtmpUrl(name);
  paramsSent = false;
  if (!connected) {
    int32_t rv = push->connect(name);
    if (rv != 0)
      return rv;
    connected = true;
  }
  return 0;
}

int32_t RtmpPusherProxy::Stop() {
  RBLOG_T_F(LS_INFO) << RedactRtmpUrl(name) << " frame count audio:"
                     << audioCount << " video:" << videoCount;
  connected = false;
  paramsSent = false;
  push->closed();
  // Zeroing the time line lets the next session anchor itself afresh, and clearing firstAudioIn
  // allows SetAudioCodec again. The stored SPS and PPS are kept.
  apadstart = 0;
  ats = 0;
  lastAts = 0;
  audioCount = 0;
  vts = 0;
  vlastts = 0;
  videoCount = 0;
  firstAudioIn = false;
  return 0;
}

int32_t RtmpPusherProxy::Pause() {
  if (paused)
    return 0;
  RBLOG_T_F(LS_INFO) << "pushUrl()=" << RedactRtmpUrl(name);
  paused = 1;
  Stop();
  return 0;
}

int32_t RtmpPusherProxy::Resume() {
  if (paused == 1) {
    RBLOG_T_F(LS_INFO) << "pushUrl()=" << RedactRtmpUrl(name);
    paused = 0;
    Start();
  }
  return 0;
}

// Renews only the connection; ats, vts and the counts run on, so stamps do not fall back to zero.
// On failure connected stays false and input is dropped until a later Start connects.
int32_t RtmpPusherProxy::restartPush() {
  connected = false;
  paramsSent = false;
  int32_t rv = push->reconnect();
  if (rv == 0)
    connected = true;
  return rv;
}

int32_t RtmpPusherProxy::inAudioData(const uint8_t* data,
                                     uint32_t length,
                                     int32_t,
                                     int32_t,
                                     int64_t stamp) {
  int32_t rv = vexo::InputPointArgValid(data);
  if (rv == 0)
    rv = vexo::InputValueRange(length, 4, kMaxAudioBlock);
  if (rv != 0) {
    RBLOG_CHECK_FAILED("(RT_FAILED(rv))");
    return rv;
  }
  if (paused == 1 || !connected)
    return 0;
  if (!transcoder)
    return kUnavailable;
  ++audioCount;
  if (!firstAudioIn) {
    firstAudioIn = true;
    computeSteps();
    RBLOG_T_F(LS_INFO) << "first audio in. plfreq:" << codec.plfreq
                       << " channels:" << codec.channels
                       << " tsdelta:" << tsdelta;
  }
  transcoder->Transcode(0, data, length);
  uint64_t t = stamp != 0 ? static_cast<uint64_t>(stamp) : rtc::Time();
  uint16_t d = static_cast<uint16_t>(length * 10 / 320);
  // The anchor lies one block before the first stamp, so elapsed time includes that block. On
  // time, the third 20 ms block has 60 ms elapsed against a limit of 20 * 4 = 80; arriving 20 ms
  // late it reaches 80 and is repeated.
  if (apadstart == 0) {
    apadstart = t - d;
    return 0;
  }
  // The input lags the clock by a whole block or more: feed it twice so
  // that the AAC time line keeps pace.
  if (t - apadstart >= static_cast<uint64_t>(d) * (audioCount + 1)) {
    // Counting the repeat raises the limit for later blocks.
    ++audioCount;
    transcoder->Transcode(0, data, length);
  }
  return 0;
}

// Stamps each frame. Audio level with or ahead of the last video stamp steps by tsdelta; if video
// leads by more than one step, audio jumps to it. With tsdelta 23, ats 100 and vlastts 130, the
// lead of 30 gives 130 and not 123. On entry ats equals lastAts, so the unsigned difference in
// that branch cannot wrap.
void RtmpPusherProxy::OutputAAC(const uint8_t* data, uint16_t length) {
  if (vexo::InputPointArgValid(data) != 0) {
    RBLOG_CHECK_FAILED("(RT_FAILED(vexo::InputPointArgValid(data)))");
    return;
  }
  if (vexo::InputValueRange(length, 4, kMaxAudioBlock) != 0) {
    RBLOG_CHECK_FAILED("(RT_FAILED(vexo::InputValueRange(len, 4, 2048)))");
    return;
  }
  if (lastAts >= vlastts) {
    ats += tsdelta;
  } else if (vlastts - ats > tsdelta) {
    ats = vlastts;
    RBLOG_T(LS_INFO) << "audio ats skipped. vts:" << vlastts << " ats:" << ats
                     << " span:" << ats - lastAts << " len:" << length;
  } else {
    ats += tsdelta;
  }
  if (ats < lastAts) {
    RBLOG_T(LS_INFO) << "ts check: audio vts:" << vlastts << " ats:" << ats
                     << " span:" << lastAts - ats << " len:" << length;
  }
  lastAts = ats;
  push->sendAacFrame(data, length, ats);
}

// The unit keeps its start code, which unitLength counts, and position moves to the next start
// code or the end. From 00 00 00 01 41 9A 00 00 01 41 the first unit takes 6 bytes. On failure the
// outputs stay as the caller set them.
int32_t RtmpPusherProxy::read_h264_frame(const uint8_t* buffer,
                                         uint32_t bufferLength,
                                         uint32_t& position,
                                         int32_t& startCodeLength,
                                         const uint8_t*& unit,
                                         uint32_t& unitLength) {
  int nb = 0;
  if (!srs_h264_startswith_annexb(
          reinterpret_cast<char*>(const_cast<uint8_t*>(buffer + position)),
          static_cast<int>(bufferLength - position), &nb)) {
    RBLOG_F(LS_INFO) << "h264 raw data invalid. srs_h264_startswith_annexb";
    return -1;
  }
  startCodeLength = nb;
  unit = buffer + position;
  // Searching from the unit's own start code would match at once and give a length of 0.
  uint32_t p = position + nb;
  while (p < bufferLength) {
    int ignored = 0;
    if (srs_h264_startswith_annexb(
            reinterpret_cast<char*>(const_cast<uint8_t*>(buffer + p)),
            static_cast<int>(bufferLength - p), &ignored))
      break;
    ++p;
  }
  unitLength = p - position;
  position = p;
  return 0;
}

int32_t RtmpPusherProxy::inVideoData(const uint8_t* data,
                                     uint32_t length,
                                     int32_t,
                                     int32_t,
                                     uint8_t keyFrame,
                                     int64_t stamp) {
  int32_t rv = vexo::InputPointArgValid(data);
  if (rv == 0)
    rv = vexo::InputValueRange(length, 4, kMaxVideoBuffer);
  if (rv != 0) {
    RBLOG_CHECK_FAILED("(RT_FAILED(rv))");
    return rv;
  }
  if (paused == 1 || !connected)
    return 0;
  ++videoCount;
  uint32_t position = 0;
  while (position < length && connected) {
    int32_t startCode = 0;
    const uint8_t* unit = nullptr;
    uint32_t unitLength = 0;
    // A failure shows as startCode still being 0, which the range check below turns into the end
    // of the walk.
    read_h264_frame(data, length, position, startCode, unit, unitLength);
    if (startCode < 1 || startCode > 4) {
      RBLOG_T(LS_INFO) << "wrong start code  nb_start_code = " << startCode
                       << " len = " << length << " size = " << unitLength;
      break;
    }
    if (static_cast<uint32_t>(startCode) >= unitLength)
      continue;
    uint8_t nut = unit[startCode] & 0x1F;
    // The length includes the start code, as do the copies into the fixed-size buffers that this
    // check bounds.
    if ((nut == 7 || nut == 8) && unitLength > RtmpPush::kMaxParameterSet) {
      RBLOG_T(LS_INFO) << "wrong sps or pps nut = " << static_cast<int>(nut)
                       << "size = " << unitLength;
      break;
    }
    // An SPS or a slice moves vts, while a PPS or SEI keeps the stamp before it, so a pair shares
    // the stamp of its SPS.
    if (nut != 8 && nut != 6) {
      if (lastAts == 0) {
        // The first AAC frame will jump to this stamp if it is more than one step ahead.
        vts = static_cast<uint64_t>(stamp);
      } else if (vts == 0) {
        vts = lastAts;
      } else if (lastAts >= vlastts) {
        // A picture close behind the audio is set vtsStep past it; one further behind lands on it.
        // With lastAts 69, a vts of 55 becomes 83 and a vts of 46 becomes 69.
        vts = lastAts - vts <= vtsStep ? lastAts + vtsStep : lastAts;
      } else {
        // Audio has not caught up with the last video stamp, so vts creeps, by 23 - 14 = 9 at
        // 44100 Hz.
        vts += tsdelta - vtsStep;
        RBLOG_T(LS_WARNING) << "invalid video timestamp. cur vts:" << vts
                            << " ats:" << lastAts << " vlastts:" << vlastts
                            << " apadstart:" << apadstart;
      }
    }
    if (nut == 7) {
      memcpy(spsBuffer, unit, unitLength);
      m_spsLen = static_cast<int32_t>(unitLength);
      continue;
    }
    if (nut == 8) {
      memcpy(ppsBuffer, unit, unitLength);
      m_ppsLen = static_cast<int32_t>(unitLength);
      RBLOG_T(LS_INFO) << "ts = " << vts << " nut = " << 8 << " m_spsLen "
                       << m_spsLen << " m_ppsLen " << m_ppsLen;
      if (m_spsLen && m_ppsLen) {
        if (vts < vlastts) {
          RBLOG_T(LS_INFO) << "ts check: video vts:" << vts << " nal:" << 8
                           << " span:" << vlastts - vts << " ats:" << ats
                           << " len:" << m_spsLen;
        }
        vlastts = vts;
        // Forced only for the first pair after Start or a restart.
        push->sendSpsAndPps(spsBuffer, m_spsLen, ppsBuffer, m_ppsLen, vts,
                            !paramsSent);
        paramsSent = true;
      }
      continue;
    }
    bool key = nut == 5 || keyFrame;
    if (!paramsSent)
      continue;
    if (vts < vlastts) {
      RBLOG_T(LS_INFO) << "ts check: video vts:" << vts
                       << " nal:" << static_cast<int>(nut)
                       << " span:" << vlastts - vts << " ats:" << ats
                       << (key ? " I" : " P") << " len:" << unitLength;
    }
    vlastts = vts;
    // The refused unit is not sent again. After a good restart the units that follow wait for the
    // next PPS; after a failed one the loop ends, because connected is false.
    if (push->sendH264Frame(unit, unitLength, key, vts) != 0)
      restartPush();
  }
  return 0;
}
