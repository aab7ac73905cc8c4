/*
 * Funnels the overloaded frame calls of a writer into inAudioData and inVideoData, putting 0
 * wherever the caller gave no value, and supplies defaults for the control calls. The file name
 * reaches the listener when SetListener installs one and when createaFileName runs. Both paths end
 * in notifyFileName, which reads the name through the virtual fileName, so a writer that overrides
 * fileName changes what is announced and what GetFileName copies.
 */
#include "recbox/mediafilebase.h"

#include <string.h>

#include "comm/rtlogmessage.h"

namespace {
const int32_t kNotImplemented = 1004;
}

MediaFileBase::MediaFileBase(const std::string& name,
                             int32_t mediaType,
                             vexo::nyx::VideoCodec videoCodec)
    : listener(nullptr),
      name(name),
      mediaType(mediaType),
      videoCodec(videoCodec) {}

MediaFileBase::~MediaFileBase() {}

int32_t MediaFileBase::Start() {
  return kNotImplemented;
}

int32_t MediaFileBase::Stop() {
  return kNotImplemented;
}

int32_t MediaFileBase::IncomingAudioData(const uint8_t* data,
                                         uint32_t length,
                                         uint32_t stamp,
                                         int32_t sampleRate,
                                         int32_t channels) {
  // The stamp moves from third to last place here. It widens from unsigned 32 to signed 64 bits,
  // so 4294967295 stays that value and does not become -1.
  return inAudioData(data, length, sampleRate, channels, stamp);
}

int32_t MediaFileBase::IncomingAudioData(const uint8_t* data,
                                         uint32_t length,
                                         int32_t sampleRate,
                                         int32_t channels) {
  // With four arguments the last two are rate and channels, never a stamp, so the writer sees
  // stamp 0.
  return inAudioData(data, length, sampleRate, channels, 0);
}

int32_t MediaFileBase::IncomingAudioData(const uint8_t* data,
                                         uint32_t length,
                                         uint32_t stamp) {
  // Rate and channels of 0 tell the writer that the caller did not state them.
  return inAudioData(data, length, 0, 0, stamp);
}

int32_t MediaFileBase::IncomingAudioData(const uint8_t* data,
                                         uint32_t length) {
  return inAudioData(data, length, 0, 0, 0);
}

int32_t MediaFileBase::IncomingVideoData(const uint8_t* data,
                                         uint32_t length,
                                         uint32_t stamp,
                                         int32_t width,
                                         int32_t height,
                                         int32_t,
                                         uint8_t keyFrame,
                                         int32_t) {
  // The two unnamed arguments are dropped, so this form gives the same result as the six-argument
  // one.
  return inVideoData(data, length, width, height, keyFrame, stamp);
}

int32_t MediaFileBase::IncomingVideoData(const uint8_t* data,
                                         uint32_t length,
                                         uint32_t stamp,
                                         int32_t width,
                                         int32_t height,
                                         uint8_t keyFrame) {
  return inVideoData(data, length, width, height, keyFrame, stamp);
}

int32_t MediaFileBase::IncomingVideoData(const uint8_t* data,
                                         uint32_t length,
                                         int32_t width,
                                         int32_t height,
                                         uint8_t keyFrame) {
  return inVideoData(data, length, width, height, keyFrame, 0);
}

int32_t MediaFileBase::IncomingVideoData(const uint8_t* data,
                                         uint32_t length,
                                         uint32_t stamp) {
  // The key frame flag is 0 here because the caller could not give one. A writer therefore cannot
  // take 0 as proof that the frame is not a key frame.
  return inVideoData(data, length, 0, 0, 0, stamp);
}

int32_t MediaFileBase::IncomingVideoData(const uint8_t* data,
                                         uint32_t length) {
  return inVideoData(data, length, 0, 0, 0, 0);
}

int32_t MediaFileBase::Pause() {
  return kNotImplemented;
}

int32_t MediaFileBase::Resume() {
  return kNotImplemented;
}

int32_t MediaFileBase::GetFileName(char* buffer, uint32_t bufferLength) {
  // The zero check also keeps bufferLength - 1 from wrapping round to a huge count.
  if (!buffer || bufferLength == 0)
    return 0;
  std::string current = fileName();
  // One byte is kept for the terminator: "abcdef" into a buffer of 4 gives "abc" and the null. The
  // result is 0 for a cut name too, so the caller is not told of the cut.
  size_t n = std::min<size_t>(current.size(), bufferLength - 1);
  memcpy(buffer, current.data(), n);
  buffer[n] = '\0';
  return 0;
}

int32_t MediaFileBase::SetListener(MediaFileListener* newListener) {
  RBLOG_T(LS_INFO) << "MediaFileBase::SetListener: listener old:"
                   << static_cast<void*>(listener)
                   << " new:" << static_cast<void*>(newListener);
  {
    rtc::CritScope scope(&lock);
    listener = newListener;
  }
  // Announcing at once means that a listener set after the name was chosen still hears it. After a
  // null listener this call does nothing.
  notifyFileName();
  return 0;
}

int32_t MediaFileBase::GetDurations(int32_t* audioMs, int32_t* videoMs) {
  if (audioMs)
    *audioMs = 0;
  if (videoMs)
    *videoMs = 0;
  return 0;
}

MediaFile* MediaFileBase::GetMediaFile() {
  // Null by default, so callers have to check the result.
  return nullptr;
}

int32_t MediaFileBase::SetAudioCodec(const vexo::nyx::AudioCodecInst&) {
  RBLOG_T(LS_WARNING) << "MediaFileBase::SetAudioCodec: invalid, not supported.";
  return kNotImplemented;
}

std::string MediaFileBase::fileName() {
  return name;
}

void MediaFileBase::createaFileName() {
  notifyFileName();
}

void MediaFileBase::notifyFileName() {
  // The lock stays held through the callback. Once SetListener has returned on another thread, the
  // old listener is no longer being called from here.
  rtc::CritScope scope(&lock);
  if (!listener)
    return;
  // The local copy keeps the characters alive until OnFileName returns. An empty name is not
  // announced.
  std::string current = fileName();
  if (!current.empty())
    listener->OnFileName(current.c_str());
}
