/*
 * Writes AAC audio and H.264 or VP8 video into MP4 files through the calls of the mp4 object.
 * Start picks a free name and creates the file; the audio track is added with the first audio
 * frame and the video track with the first key frame. H.264 and VP8 frames take separate paths
 * that meet in takeVideoTrack, which finds or makes a fitting track, and writeVideoSample, which
 * sets the duration from the shared audio and video clocks. A key frame with a new size or codec,
 * as well as a Pause and Resume, closes the file and goes on in the next one.
 */
#include "recbox/tbmp4fileaac.h"

#include <string.h>
#include <sys/stat.h>

#include "comm/formatters.h"
#include "comm/rtlogmessage.h"
#include "comm/rtutils.h"
#include "recbox/h264bitreader.h"
#include "recbox/h264sps.h"
#include "recbox/h264utils.h"
#include "recbox/vp8utils.h"

namespace {

// Shared by the movie and the video track; writeVideoSample converts its milliseconds to these
// units and must change with it.
const uint32_t kMovieTimeScale = 90000;
const uint8_t kProfileLevel = 0x0F;
// AudioSpecificConfig: AAC LC, 16000 Hz, one channel.
const uint8_t kAudioConfig[2] = {0x14, 0x08};
// The operation a video frame's lines name, whichever helper writes them.
const char kInVideoData[] = "TbMp4FileAAC::inVideoData: ";

// True for whatever has that name, a directory included.
bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Rewrites the Annex-B units of |data| as 4-byte lengths and units.
void ToLengthPrefixed(const uint8_t* data,
                      size_t count,
                      std::vector<uint8_t>* out) {
  // MP4 samples carry lengths where Annex-B has start codes: 0 0 0 1 65 AA (hex) becomes 0 0 0 2
  // 65 AA.
  out->clear();
  // Length fields take at most one byte more per unit than start codes.
  out->reserve(count + 64);
  // Bytes ahead of the first start code are skipped, and data without any start code leaves the
  // output empty, which inVideoData checks for.
  size_t pos = h264::NextStartCode(data, count, 0);
  while (pos < count) {
    size_t sc = h264::StartCodeLength(data + pos, count - pos);
    size_t nal = pos + sc;
    size_t next = h264::NextStartCode(data, count, nal);
    // Trailing zero bytes belong to no unit.
    size_t end = next;
    // Trims only between units; the last unit runs to the end of the data as it came.
    while (end > nal && data[end - 1] == 0 && next != count)
      --end;
    size_t length = end - nal;
    // Two start codes in a row enclose nothing, and no zero length is written for them.
    if (length > 0) {
      out->push_back(static_cast<uint8_t>(length >> 24));
      out->push_back(static_cast<uint8_t>(length >> 16));
      out->push_back(static_cast<uint8_t>(length >> 8));
      out->push_back(static_cast<uint8_t>(length));
      out->insert(out->end(), data + nal, data + end);
    }
    pos = next;
  }
}

}  // namespace

// The size and codec given here are only starting values. takeVideoTrack replaces them with those
// of the first key frame before any video track is added.
TbMp4FileAAC::TbMp4FileAAC(const std::string& name,
                           vexo::nyx::VideoCodec videoCodec,
                           int32_t mediaType)
    : MediaFileBase(name, mediaType, videoCodec),
      mp4(CurrentMp4Api()),
      mp4File(MP4_INVALID_FILE_HANDLE),
      videoTrack(MP4_INVALID_TRACK_ID),
      trackCodec(vexo::nyx::codec_h264),
      audioTrack(MP4_INVALID_TRACK_ID),
      width(1920),
      height(1080),
      spsLength(0),
      ppsLength(0),
      fileCount(0),
      paused(0),
      videoBytes(0),
      audioBytes(0),
      silenceCount(0),
      realAudioCount(0) {
  memset(sps, 0, sizeof(sps));
  memset(pps, 0, sizeof(pps));
}

TbMp4FileAAC::~TbMp4FileAAC() {
  RBLOG_T(LS_INFO) << "TbMp4FileAAC::~TbMp4FileAAC";
  // Callers stop first; a file still open is finished rather than lost.
  if (mp4File)
    Stop();
}

bool TbMp4FileAAC::fileOpen() {
  return mp4File != MP4_INVALID_FILE_HANDLE;
}

std::string TbMp4FileAAC::fileName() {
  rtc::CritScope scope(&lock);
  return currentName;
}

// Looks for a free name by counting up a suffix. Files with video count in fileCount, which keeps
// its value, so a later file goes on from there: if the plain name and _1 are taken, _2 is chosen
// and fileCount stays at 2. Audio-only files count from 0 each time.
void TbMp4FileAAC::createaFileName() {
  std::string chosen;
  bool audioOnly = mediaType == kMediaTypeAudio;
  const char* ext = audioOnly ? ".mp3" : ".mp4";
  // An existing file is never overwritten: the counter goes on to the next
  // free name.
  for (int32_t extra = 0;; ++extra) {
    int32_t number = audioOnly ? extra : fileCount;
    chosen = name;
    std::string suffix = number != 0 ? "_" + std::to_string(number) : "";
    vexo::normalizeFileNameWithExt(chosen, ext, suffix);
    if (!FileExists(chosen) || extra > 100000)
      break;
    if (!audioOnly)
      ++fileCount;
  }
  {
    // Start already holds this lock when it gets here; rtc's critical section can be entered again
    // by the thread that has it.
    rtc::CritScope scope(&lock);
    currentName = chosen;
  }
  RBLOG_T_F(LS_INFO) << "filename:" << chosen;
  notifyFileName();
}

int32_t TbMp4FileAAC::Start() {
  rtc::CritScope scope(&lock);
  // Starting an open file changes nothing and counts as success.
  if (fileOpen())
    return 0;
  createaFileName();
  mp4File = mp4->Create(currentName.c_str(), 0);
  if (!fileOpen()) {
    RBLOG_T_F(LS_ERROR) << " Create Mp4 file failed, filename=" << currentName;
    return -1;
  }
  mp4->SetTimeScale(mp4File, kMovieTimeScale);
  return 0;
}

// Does nothing when no file is open, so it may be called again after a stop or a pause. The clocks
// are left as they are, and GetDurations still gives the recorded times afterwards.
int32_t TbMp4FileAAC::Stop() {
  if (!fileOpen())
    return 0;
  rtc::CritScope scope(&lock);
  mp4->Close(mp4File, 0);
  RBLOG_T_F(LS_INFO) << "fd:" << mp4File << " Filename=" << currentName
                     << " duration a:"
                     << vexo::duration2String(audioClock.total)
                     << " v:" << vexo::duration2String(videoClock.total)
                     << " data a:" << vexo::size2String(audioBytes)
                     << " v:" << vexo::size2String(videoBytes)
                     << " a r:" << realAudioCount << " g:" << silenceCount;
  // The track ids belong to the closed file and are dropped with it. The next file adds its own,
  // and its video has to wait for a key frame.
  mp4File = MP4_INVALID_FILE_HANDLE;
  videoTrack = MP4_INVALID_TRACK_ID;
  audioTrack = MP4_INVALID_TRACK_ID;
  silenceCount = 0;
  realAudioCount = 0;
  return 0;
}

// An MP4 file is not held open during a pause: it is finished here, and Resume goes on in a new
// one.
int32_t TbMp4FileAAC::Pause() {
  if (paused)
    return 0;
  RBLOG_T_F(LS_INFO) << "filename=" << name;
  paused = 1;
  Stop();
  return 0;
}

int32_t TbMp4FileAAC::Resume() {
  if (!paused)
    return 0;
  RBLOG_T_F(LS_INFO) << "filename=" << name;
  // Moves on from the name used before the pause, so that after the plain name the search begins
  // at _1.
  ++fileCount;
  paused = 0;
  Start();
  return 0;
}

// Either pointer may be null when the caller wants only one of the times. The values are
// milliseconds.
int32_t TbMp4FileAAC::GetDurations(int32_t* audioMs, int32_t* videoMs) {
  rtc::CritScope scope(&lock);
  if (audioMs)
    *audioMs = static_cast<int32_t>(audioClock.total);
  if (videoMs)
    *videoMs = static_cast<int32_t>(videoClock.total);
  return 0;
}

// The sample rate and channel count passed in are ignored, as the track is always described by the
// fixed configuration above. Each call is counted as one frame of kAudioFrameMs, whatever its
// length, so callers must pass exactly one encoded frame.
int32_t TbMp4FileAAC::inAudioData(const uint8_t* data,
                                  uint32_t length,
                                  int32_t,
                                  int32_t,
                                  int64_t stamp) {
  if (!data || length == 0) {
    RBLOG_T_F(LS_ERROR) << " IncomingAudioData, Invalid Input data, length = "
                        << length;
    return -1;
  }
  if (!fileOpen()) {
    RBLOG_T_F(LS_ERROR) << " IncomingAudioData, Mp4file not started.";
    return -1;
  }
  // Adding the track only now keeps an empty audio track out of files that never get sound.
  if (audioTrack == MP4_INVALID_TRACK_ID) {
    audioTrack = mp4->AddAudioTrack(mp4File, kAudioRate, kAudioFrameSamples,
                                    MP4_MPEG4_AUDIO_TYPE);
    if (audioTrack == MP4_INVALID_TRACK_ID) {
      RBLOG_T_F(LS_ERROR) << "add audio track failed.";
      return -1;
    }
    mp4->SetAudioProfileLevel(mp4File, kProfileLevel);
    mp4->SetTrackESConfiguration(mp4File, audioTrack, kAudioConfig,
                                 sizeof(kAudioConfig));
  }
  // Advances by a fixed step and not by the stamp, which is only logged. The video durations are
  // corrected against this total.
  audioClock.total += kAudioFrameMs;
  RBLOG_V(vexo::logicLogSeverity)
      << static_cast<const void*>(this) << ": " << RTC_FUNC << ": "
      << "mp4 audio: ts=" << stamp << " len=" << length
      << " duration=" << kAudioFrameMs << " sum=" << audioClock.total
      << " rel=" << realAudioCount << " agc=" << silenceCount;
  rtc::CritScope scope(&lock);
  // The duration is counted in samples: 64 ms at 16000 Hz, for example, would give 1024.
  // Multiplying before dividing keeps the integer result exact.
  mp4->WriteSample(mp4File, audioTrack, data, length,
                   kAudioFrameMs * kAudioRate / 1000, 0, true);
  audioBytes += length;
  return 0;
}

// Needs width, height and trackCodec set beforehand, and for H.264 the stored parameter set as
// well.
void TbMp4FileAAC::addVideoTrack() {
  if (trackCodec == vexo::nyx::codec_vp8) {
    videoTrack = mp4->AddVP8VideoTrack(
        mp4File, kMovieTimeScale, MP4_INVALID_DURATION,
        static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    mp4->SetVideoProfileLevel(mp4File, kProfileLevel);
    return;
  }
  // In a sequence parameter set byte 0 is the unit header, followed by profile, constraint flags
  // and level. Without a usable set the track is declared as baseline profile (0x42), level 3.1
  // (0x1F is 31).
  uint8_t profile = spsLength > 3 ? sps[1] : 0x42;
  uint8_t compat = spsLength > 3 ? sps[2] : 0xC0;
  uint8_t level = spsLength > 3 ? sps[3] : 0x1F;
  // The closing 3 is the size of the length fields less one. It must match the four-byte lengths
  // that ToLengthPrefixed writes, or players could not split the samples into units.
  videoTrack = mp4->AddH264VideoTrack(
      mp4File, kMovieTimeScale, MP4_INVALID_DURATION,
      static_cast<uint16_t>(width), static_cast<uint16_t>(height), profile,
      compat, level, 3);
  mp4->SetVideoProfileLevel(mp4File, kProfileLevel);
}

// The size and key frame flag passed in are ignored; both are read from the stream itself.
int32_t TbMp4FileAAC::inVideoData(const uint8_t* data,
                                  uint32_t length,
                                  int32_t,
                                  int32_t,
                                  uint8_t,
                                  int64_t stamp) {
  if (!data || length == 0) {
    RBLOG_T_F(LS_ERROR) << "invalid Input data, out -4 len=" << length;
    return -1;
  }
  if (!fileOpen()) {
    RBLOG_T_F(LS_ERROR) << "not started, out -3 len=" << length;
    return -1;
  }
  // Annex-B H.264 opens with a start code; a VP8 frame never does (a key
  // frame's fourth byte is 0x9D, any other frame's first byte is odd).
  // Anything else goes the H.264 way, which finds a start code further on.
  vp8::FrameInfo vp8Frame;
  if (h264::StartCodeLength(data, length) == 0 &&
      vp8::ParseFrame(data, length, &vp8Frame))
    return inVp8Data(data, length, vp8Frame, stamp);
  const uint8_t* cursor = data;
  uint32_t remaining = length;
  uint8_t newSps[h264::kMaxParameterSet];
  uint8_t newPps[h264::kMaxParameterSet];
  int32_t newSpsLength = 0, newPpsLength = 0;
  bool keyFrame = h264::splitKeyFrame(cursor, remaining, newSps, newSpsLength,
                                      newPps, newPpsLength);
  // The stored set is replaced only by a different one, and a frame that brings none leaves it in
  // place for later key frames.
  if (newSpsLength > 0 &&
      (newSpsLength != spsLength || memcmp(newSps, sps, newSpsLength) != 0)) {
    // Clears the whole buffer first, so that a shorter set leaves no tail of the longer one before
    // it.
    memset(sps, 0, sizeof(sps));
    memcpy(sps, newSps, newSpsLength);
    spsLength = newSpsLength;
  }
  if (newPpsLength > 0 &&
      (newPpsLength != ppsLength || memcmp(newPps, pps, newPpsLength) != 0)) {
    memset(pps, 0, sizeof(pps));
    memcpy(pps, newPps, newPpsLength);
    ppsLength = newPpsLength;
  }
  // The size assumed for a key frame when no parameter set has been seen yet. Other frames carry
  // it too, but takeVideoTrack looks at the size only for key frames.
  int32_t w = 640, h = 480;
  if (keyFrame) {
    // Reads the stored set, so a key frame that comes without its own is measured by the last one
    // seen.
    if (spsLength > 0) {
      try {
        h264_parse_sps(sps, spsLength, &w, &h);
      } catch (BitstreamErr_t e) {
        RBLOG_T_F(LS_ERROR) << "h264_parse_sps exception:" << e;
      }
    } else {
      RBLOG_T_F(LS_INFO) << "first KeyFrame, m_spsLen is zero";
    }
  }
  // Has to come before the parameter sets are added, because it may create the track or move on to
  // a new file, and the sets must go to the track that will hold this frame.
  if (!takeVideoTrack(keyFrame, w, h, vexo::nyx::codec_h264, length))
    return -1;
  // Done for each key frame and not just the first, so that sets which change without a change of
  // size still reach the track.
  if (keyFrame) {
    if (spsLength > 0)
      mp4->AddH264SequenceParameterSet(mp4File, videoTrack, sps, spsLength);
    if (ppsLength > 0)
      mp4->AddH264PictureParameterSet(mp4File, videoTrack, pps, ppsLength);
  }
  // Every unit of the frame goes into the sample, length-prefixed.
  ToLengthPrefixed(cursor, remaining, &sampleBuffer);
  // A frame without any unit is passed over with a result of 0, and neither the clock nor the byte
  // count moves.
  if (sampleBuffer.empty()) {
    RBLOG_T_F(LS_INFO) << "out -1";
    return 0;
  }
  return writeVideoSample(sampleBuffer.data(),
                          static_cast<uint32_t>(sampleBuffer.size()), length,
                          keyFrame, stamp);
}

int32_t TbMp4FileAAC::inVp8Data(const uint8_t* data,
                                uint32_t length,
                                const vp8::FrameInfo& frame,
                                int64_t stamp) {
  // Only VP8 key frames carry a size; for the others takeVideoTrack does not look at these two
  // values.
  if (!takeVideoTrack(frame.keyFrame, frame.width, frame.height,
                      vexo::nyx::codec_vp8, length))
    return -1;
  // A VP8 sample is the frame as it came.
  return writeVideoSample(data, length, length, frame.keyFrame, stamp);
}

// Decides whether a frame can be written. The first key frame creates the track; a later one with
// another size or codec starts a new file, as when a 640x480 track meets a 1280x720 key frame;
// other frames use the track as it is. Frames ahead of the first key frame are refused, since they
// could not be decoded.
bool TbMp4FileAAC::takeVideoTrack(bool keyFrame,
                                  int32_t w,
                                  int32_t h,
                                  vexo::nyx::VideoCodec codec,
                                  uint32_t length) {
  if (keyFrame) {
    if (videoTrack == MP4_INVALID_TRACK_ID) {
      width = w;
      height = h;
      trackCodec = codec;
      RBLOG_T(LS_INFO) << kInVideoData << "first KeyFrame, wh:" << width << "x"
                       << height << " len=" << length
                       << (codec == vexo::nyx::codec_vp8 ? " vp8" : "");
      addVideoTrack();
    } else if (w != width || h != height || trackCodec != codec) {
      // Stored before the new file is made, because ReCreateMp4File adds the video track from
      // these fields.
      width = w;
      height = h;
      trackCodec = codec;
      ReCreateMp4File();
    }
  }
  // Also the frames of another codec than the track's until a key frame.
  if (videoTrack == MP4_INVALID_TRACK_ID || trackCodec != codec) {
    RBLOG_T(LS_WARNING) << kInVideoData << "invalid track id, out -2";
    return false;
  }
  return true;
}

// The sample length is what is written and counted. The frame length is only for the log; for
// H.264 the two can differ, as start codes are replaced by lengths.
int32_t TbMp4FileAAC::writeVideoSample(const uint8_t* sample,
                                       uint32_t sampleLength,
                                       uint32_t frameLength,
                                       bool keyFrame,
                                       int64_t stamp) {
  // Without audio there is nothing to keep in step with: correcting
  // against a silent clock would squeeze every picture.
  bool correct = mediaType != kMediaTypeVideo && audioClock.total > 0;
  uint32_t duration =
      NextVideoDuration(videoClock, audioClock, stamp, correct, this);
  RBLOG_V(vexo::logicLogSeverity)
      << static_cast<const void*>(this) << ": " << kInVideoData
      << "mp4 video: ts=" << stamp << " len=" << frameLength
      << " duration=" << duration << " sum=" << videoClock.total
      << " rel=" << realAudioCount << " agc=" << silenceCount;
  rtc::CritScope scope(&lock);
  // Milliseconds become units of the 90000 time scale, 90 to each: 40 ms are 3600.
  mp4->WriteSample(mp4File, videoTrack, sample, sampleLength,
                   static_cast<MP4Duration>(duration) * 90, 0, keyFrame);
  videoBytes += sampleLength;
  return 0;
}

// Called with a key frame in hand and its size and codec already stored, so the new file can open
// with a picture that stands alone.
void TbMp4FileAAC::ReCreateMp4File() {
  Stop();
  // Has to come between Stop and Start, as Start builds the new name from this number.
  ++fileCount;
  Start();
  RBLOG_T_F(LS_INFO) << "fd:" << mp4File << " video  wh:" << width << "x"
                     << height << " m_fileCount=" << fileCount
                     << " rel=" << realAudioCount << " agc=" << silenceCount;
  // The video track is added at once, for the key frame that caused the change is written next.
  // The audio track follows with the next audio frame.
  if (fileOpen())
    addVideoTrack();
  // Both tracks of the new file begin at zero, so both clocks do too. Clearing only one would make
  // the correction in writeVideoSample see a large gap between sound and picture.
  audioClock.clear();
  videoClock.clear();
  silenceCount = 0;
  realAudioCount = 0;
}
