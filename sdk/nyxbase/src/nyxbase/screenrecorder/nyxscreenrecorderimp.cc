/*
 * Drives a sound capture, a picture capture and a video encoder, and writes what they deliver to a
 * media file. Captured pictures go to the encoder, whose encoded frames come back for the
 * application's listener and then the file; sound skips the encoder and reaches the file first,
 * then its own listener. Deliveries may arrive on the parts' threads, so the file pointer and both
 * listeners are used under lock_, while recording_ is atomic. A file name given while idle is kept
 * until startScreenRecord makes the file, and stopScreenRecord closes it, so the next start makes
 * another under the same name.
 */
#include "src/nyxbase/screenrecorder/nyxscreenrecorderimp.h"

#include <string>

#include "recbox/mediafile.h"
#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace {

constexpr int32_t kNoResource = 1002;
constexpr int32_t kIllegalArgument = 1008;
constexpr int32_t kWrongStatus = 1015;

}  // namespace

#define THIS_TEXT " this=" << static_cast<const void*>(this)

// The length test comes first because size() - 4 would wrap for a shorter name and compare() would
// throw. Case matters: "a.mp3" is sound only, "a.MP3" is not.
bool NYXScreenRecorderParts::IsSoundOnlyName(const std::string& name) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".mp3") == 0;
}

MediaFile* NYXScreenRecorderParts::CreateMp4File(const char* name) {
  // The sound-only file keeps its ".mp3" name (a file of both kinds takes
  // ".mp4") and waits for no picture.
  return MediaFile::Create(name, kMediaFormatMp4Pcm, vexo::nyx::codec_h264,
                           IsSoundOnlyName(name ? name : "")
                               ? kMediaTypeAudio
                               : kMediaTypeAudioVideo);
}

void NYXScreenRecorderParts::DestroyFile(MediaFile* file) {
  MediaFile::Destroy(file);
}

NYXScreenRecorderImp::NYXScreenRecorderImp(const NYXScreenRecorderParts& parts)
    : parts_(parts),
      audioCapture_(parts.audioCapture),
      videoCapture_(parts.videoCapture),
      videoEncoder_(parts.videoEncoder) {
  // Just the two file functions have defaults; the three destroy functions for the parts are
  // called unchecked in the destructor, so the caller has to set them.
  if (!parts_.createFile)
    parts_.createFile = &NYXScreenRecorderParts::CreateMp4File;
  if (!parts_.destroyFile)
    parts_.destroyFile = &NYXScreenRecorderParts::DestroyFile;
  audioCapture_->setListener(this);
  videoCapture_->setListener(this);
  videoEncoder_->setListener(this);
  // The parts make synchronous calls to their own threads from the
  // caller's, which the runtime base must know.
  rtc::ThreadManager::Instance()->WrapCurrentThread();
}

NYXScreenRecorderImp::~NYXScreenRecorderImp() {
  // A refused write clears recording_ but leaves the parts running, so partsStarted_ is tested
  // too.
  if (recording_ || partsStarted_)
    stopScreenRecord();
  // Each part loses its listener before it is destroyed, so that it holds no pointer to this
  // half-destroyed object while it shuts down.
  audioCapture_->setListener(nullptr);
  parts_.destroyAudioCapture(audioCapture_);
  videoCapture_->setListener(nullptr);
  parts_.destroyVideoCapture(videoCapture_);
  videoEncoder_->setListener(nullptr);
  parts_.destroyVideoEncoder(videoEncoder_);
  rtc::CritScope cs(&lock_);
  listener_ = nullptr;
  audioListener_ = nullptr;
  if (mediaFile_) {
    parts_.destroyFile(mediaFile_);
    mediaFile_ = nullptr;
  }
}

int32_t NYXScreenRecorderImp::setListener(
    INYXScreenRecorder::IListener* listener) {
  rtc::CritScope cs(&lock_);
  listener_ = listener;
  return 0;
}

int32_t NYXScreenRecorderImp::setAudioListener(
    vexo::nyx::INYXAudioCapture::IListener* listener) {
  rtc::CritScope cs(&lock_);
  audioListener_ = listener;
  return 0;
}

// The caller must have no open file, because the pointer is replaced without freeing the old one.
// The file is made but not started here.
int32_t NYXScreenRecorderImp::createRecorderFile(const std::string& name) {
  RTLOG_F(LS_INFO) << "name=" << name << THIS_TEXT;
  rtc::CritScope cs(&lock_);
  mediaFile_ = parts_.createFile(name.c_str());
  soundOnlyFile_ = NYXScreenRecorderParts::IsSoundOnlyName(name);
  return mediaFile_ ? 0 : kNoResource;
}

int32_t NYXScreenRecorderImp::setRecorderFile(const char* name) {
  RTLOG_F(LS_INFO) << "name=" << (name ? name : "(null)") << THIS_TEXT;
  if (!name) {
    RTLOG_F(LS_ERROR) << "no file name" << THIS_TEXT;
    return kIllegalArgument;
  }
  if (recording_ && !fileName_.empty()) {
    RTLOG_F(LS_ERROR)
        << "Not support to change recorder file path in recording state"
        << THIS_TEXT;
    return kWrongStatus;
  }
  int32_t result = 0;
  if (recording_) {
    result = createRecorderFile(name);
    {
      // Started under the lock, so that no frame reaches it unstarted.
      rtc::CritScope cs(&lock_);
      if (mediaFile_)
        mediaFile_->Start();
    }
    // This is logged but the result stays 0: with a source chosen the encoder is already running,
    // and the first frame to reach the new file need not be a key frame.
    if (!source_.id.empty()) {
      RTLOG_F(LS_ERROR) << "Must request new keyframe in recording state"
                             << THIS_TEXT;
    }
  }
  // The name is kept only on success. After kNoResource fileName_ is still empty, so the guard
  // above lets the caller try another name during the same recording.
  if (result == 0)
    fileName_ = name;
  return result;
}

int32_t NYXScreenRecorderImp::setFrameRate(uint8_t fps) {
  if (fps == frameRate_)
    return 0;
  videoCapture_->setFrameRate(fps);
  videoEncoder_->setFrameRate(fps);
  frameRate_ = fps;
  return 0;
}

// Setting the initial 1024000 sends nothing, and startScreenRecord does not send the bit rate
// either, so the encoder hears of it only once it changes.
int32_t NYXScreenRecorderImp::setBitrate(int32_t bps) {
  if (bps == bitrate_)
    return 0;
  videoEncoder_->setBitrate(bps);
  bitrate_ = bps;
  return 0;
}

int32_t NYXScreenRecorderImp::setVideoSize(int32_t width, int32_t height) {
  if (width == width_ && height == height_)
    return 0;
  width_ = width;
  height_ = height;
  videoCapture_->setVideoSize(width, height);
  return 0;
}

// kAudioNone counts as a known kind and returns true with both sources off, which lets a running
// capture be silenced. An unknown kind returns false and leaves the outputs untouched.
bool NYXScreenRecorderImp::MixOf(int32_t type,
                                 bool* speaker,
                                 bool* microphone) const {
  switch (type) {
    case kAudioNone:
      *speaker = false;
      *microphone = false;
      return true;
    case kAudioSpeakerAndMicrophone:
      *speaker = true;
      *microphone = true;
      return true;
    case kAudioMicrophone:
      *speaker = false;
      *microphone = true;
      return true;
    case kAudioSpeaker:
      *speaker = true;
      *microphone = false;
      return true;
    default:
      return false;
  }
}

int32_t NYXScreenRecorderImp::setRecordedAudio(int32_t type) {
  RTLOG_F(LS_INFO) << "type = " << type << THIS_TEXT;
  // The capture may be idle if recording began with kAudioNone. It is started before the
  // isStarted() test below, so the new mix applies at once; if the start fails, the mix is
  // skipped.
  if (recording_ && !audioCapture_->isStarted())
    audioCapture_->start(sampleRate_, channels_, bitsPerSample_);
  bool speaker = false;
  bool microphone = false;
  if (audioCapture_->isStarted() && MixOf(type, &speaker, &microphone))
    audioCapture_->mixVoice(speaker, microphone);
  // Stored even when idle or unknown; startScreenRecord reads it to decide whether sound is
  // captured.
  audioType_ = type;
  return 0;
}

int32_t NYXScreenRecorderImp::setRecordedScreen(
    const vexo::nyx::ScreenWindow& screen) {
  RTLOG_F(LS_INFO) << "id=" << screen.id << THIS_TEXT;
  source_ = screen;
  videoCapture_->setDevice(source_);
  return 0;
}

int32_t NYXScreenRecorderImp::setRecordedCamera(
    const vexo::nyx::Camera& camera) {
  RTLOG_F(LS_INFO) << "id=" << camera.id << THIS_TEXT;
  // A fresh value first, so that nothing of an earlier window stays behind; then the VideoDevice
  // part is copied from the camera. The id kept here also tells setRecorderFile that a source was
  // chosen.
  source_ = vexo::nyx::ScreenWindow();
  static_cast<vexo::nyx::VideoDevice&>(source_) = camera;
  source_.type = camera.type;
  videoCapture_->setDevice(source_);
  return 0;
}

int32_t NYXScreenRecorderImp::startScreenRecord() {
  RTLOG_F(LS_INFO) << THIS_TEXT;
  int32_t result = 0;
  {
    bool haveFile;
    {
      rtc::CritScope cs(&lock_);
      haveFile = mediaFile_ != nullptr;
    }
    // The file is prepared before the parts start, so the first sound and pictures already find
    // it.
    if (!haveFile && !fileName_.empty())
      createRecorderFile(fileName_);
    rtc::CritScope cs(&lock_);
    if (mediaFile_)
      result = mediaFile_->Start();
  }
  bool speaker = false;
  bool microphone = false;
  // MixOf accepts kAudioNone, so it is excluded here by name to leave the sound capture unstarted.
  if (audioType_ != kAudioNone && MixOf(audioType_, &speaker, &microphone)) {
    // A failed start becomes the result, yet the other parts still start and recording_ turns
    // true; the caller ends that state with stopScreenRecord.
    result = audioCapture_->start(sampleRate_, channels_, bitsPerSample_);
    audioCapture_->mixVoice(speaker, microphone);
  }
  // setFrameRate ignores an unchanged value, so this is where the capture first hears the default
  // of 15.
  videoCapture_->setFrameRate(frameRate_);
  videoCapture_->start();
  videoEncoder_->start();
  partsStarted_ = true;
  recording_ = true;
  return result;
}

int32_t NYXScreenRecorderImp::stopScreenRecord() {
  RTLOG_F(LS_INFO) << THIS_TEXT;
  // The parts stop before the file closes, and without lock_ held: a delivery may be waiting for
  // that lock, and a stop that waits for the delivery would then hang.
  audioCapture_->stop();
  videoCapture_->stop();
  videoEncoder_->stop();
  partsStarted_ = false;
  {
    rtc::CritScope cs(&lock_);
    CloseFileLocked();
  }
  recording_ = false;
  return 0;
}

int32_t NYXScreenRecorderImp::pauseScreenRecord() {
  RTLOG_F(LS_INFO) << THIS_TEXT;
  // The file stays open and recording_ stays true, so restoreScreenRecord continues in the same
  // file.
  audioCapture_->pause(true);
  videoCapture_->stop();
  videoEncoder_->pause(true);
  return 0;
}

int32_t NYXScreenRecorderImp::restoreScreenRecord() {
  RTLOG_F(LS_INFO) << THIS_TEXT;
  audioCapture_->pause(false);
  videoCapture_->start();
  videoEncoder_->pause(false);
  return 0;
}

bool NYXScreenRecorderImp::isRecording() {
  return recording_;
}

void NYXScreenRecorderImp::CloseFileLocked() {
  // Makes a second call harmless, as when stopScreenRecord follows a write failure that already
  // closed the file.
  if (!mediaFile_)
    return;
  mediaFile_->Stop();
  parts_.destroyFile(mediaFile_);
  mediaFile_ = nullptr;
}

void NYXScreenRecorderImp::WriteFailedLocked(const char* what) {
  RTLOG_F(LS_ERROR) << "the recorder file refused " << what
                         << ", closing it" << THIS_TEXT;
  // The parts are left running, since this is called from inside one of their deliveries.
  // partsStarted_ stays true so that the destructor still stops them.
  CloseFileLocked();
  recording_ = false;
}

void NYXScreenRecorderImp::onCapturedAudio(uint64_t timestamp,
                                           int sampleRate,
                                           int channels,
                                           const int16_t* data,
                                           uint32_t length) {
  // The listener is called with the lock held, so once setAudioListener(nullptr) returns on
  // another thread, no call to the old listener is still in progress. length counts bytes, not
  // samples.
  rtc::CritScope cs(&lock_);
  if (mediaFile_ &&
      mediaFile_->IncomingAudioData(reinterpret_cast<const uint8_t*>(data),
                                    length, sampleRate, channels) != 0) {
    WriteFailedLocked("audio");
  }
  if (audioListener_)
    audioListener_->onCapturedAudio(timestamp, sampleRate, channels, data,
                                    length);
}

void NYXScreenRecorderImp::onCapturedFrame(const cricket::VideoFrame* frame) {
  // No lock is needed: neither the file nor a listener is touched, and the encoder pointer stays
  // the same for the recorder's whole life.
  videoEncoder_->inputFrame(frame);
}

void NYXScreenRecorderImp::onCapturedFrameData(int64_t timestampNs,
                                               const uint8_t* y,
                                               const uint8_t* u,
                                               const uint8_t* v,
                                               int32_t width,
                                               int32_t height,
                                               int32_t yPitch,
                                               int32_t uPitch,
                                               int32_t vPitch,
                                               int32_t rotation) {
  rtc::CritScope cs(&lock_);
  if (listener_)
    listener_->onCapturedFrameData(timestampNs, y, u, v, width, height, yPitch,
                                   uPitch, vPitch, rotation);
}

void NYXScreenRecorderImp::onEncodedFrame(vexo::nyx::VideoCodec codec,
                                          int64_t timeMs,
                                          int32_t width,
                                          int32_t height,
                                          bool keyFrame,
                                          const uint8_t* data,
                                          int32_t length) {
  // A frame with length 0 or less reaches the listener but not the file. The length test precedes
  // the cast, which would turn -1 into 4294967295.
  rtc::CritScope cs(&lock_);
  if (listener_)
    listener_->onEncodedFrame(codec, timeMs, width, height, keyFrame, data,
                              length);
  // A sound-only file refuses pictures: offered one, it would end the
  // recording at the first frame of the screen.
  if (mediaFile_ && !soundOnlyFile_ && length > 0 &&
      mediaFile_->IncomingVideoData(data, static_cast<uint32_t>(length), width,
                                    height, keyFrame ? 1 : 0) != 0) {
    WriteFailedLocked("video");
  }
}

}  // namespace rtcimp
