/*
 * Implements all of MediaFile except the handling of the frames themselves, so a concrete writer
 * has to supply just inAudioData and inVideoData. Callers use the IncomingAudioData and
 * IncomingVideoData overloads, which reorder their arguments and forward them on the calling
 * thread. Start and Stop report an error until a writer overrides them. The listener is the state
 * shared between threads here, and the lock covers its replacement and its use.
 */
#pragma once

// The common base of recbox's writers: every frame operation ends in
// inAudioData or inVideoData; control operations are not implemented unless
// a writer replaces them.

#include <string>

#include "recbox/mediafile.h"
#include "webrtc/base/criticalsection.h"

class MediaFileBase : public MediaFile {
 public:
  // Stores the values and nothing more; no file or connection is opened here.
  MediaFileBase(const std::string& name,
                int32_t mediaType,
                vexo::nyx::VideoCodec videoCodec);
  ~MediaFileBase() override;

  int32_t Start() override;
  int32_t Stop() override;
  int32_t IncomingAudioData(const uint8_t* data,
                            uint32_t length,
                            uint32_t stamp,
                            int32_t sampleRate,
                            int32_t channels) override;
  // The third argument is the sample rate in this form but the stamp in the five- and
  // three-argument forms, so adding or dropping an argument changes its meaning.
  int32_t IncomingAudioData(const uint8_t* data,
                            uint32_t length,
                            int32_t sampleRate,
                            int32_t channels) override;
  int32_t IncomingAudioData(const uint8_t* data,
                            uint32_t length,
                            uint32_t stamp) override;
  int32_t IncomingAudioData(const uint8_t* data, uint32_t length) override;
  int32_t IncomingVideoData(const uint8_t* data,
                            uint32_t length,
                            uint32_t stamp,
                            int32_t width,
                            int32_t height,
                            int32_t extra1,
                            uint8_t keyFrame,
                            int32_t extra2) override;
  int32_t IncomingVideoData(const uint8_t* data,
                            uint32_t length,
                            uint32_t stamp,
                            int32_t width,
                            int32_t height,
                            uint8_t keyFrame) override;
  // Here the third argument is the width, while in the six-argument form it is the stamp.
  int32_t IncomingVideoData(const uint8_t* data,
                            uint32_t length,
                            int32_t width,
                            int32_t height,
                            uint8_t keyFrame) override;
  int32_t IncomingVideoData(const uint8_t* data,
                            uint32_t length,
                            uint32_t stamp) override;
  int32_t IncomingVideoData(const uint8_t* data, uint32_t length) override;
  int32_t Pause() override;
  int32_t Resume() override;
  int32_t GetFileName(char* buffer, uint32_t bufferLength) override;
  int32_t SetListener(MediaFileListener* listener) override;
  int32_t GetDurations(int32_t* audioMs, int32_t* videoMs) override;
  MediaFile* GetMediaFile() override;
  int32_t SetAudioCodec(const vexo::nyx::AudioCodecInst& codec) override;

  // The current target's name.
  virtual std::string fileName();
  // Chooses the target's name and tells the listener.
  virtual void createaFileName();
  // Receives the caller's own pointer, not a copy. A rate, channel count or stamp of 0 means that
  // it was not given, and the result goes back to the caller unchanged.
  virtual int32_t inAudioData(const uint8_t* data,
                              uint32_t length,
                              int32_t sampleRate,
                              int32_t channels,
                              int64_t stamp) = 0;
  virtual int32_t inVideoData(const uint8_t* data,
                              uint32_t length,
                              int32_t width,
                              int32_t height,
                              uint8_t keyFrame,
                              int64_t stamp) = 0;

 protected:
  // Under |lock|: tells the listener the current name.
  void notifyFileName();

  // Not owned, and null when nobody listens. It has to outlive its use here or be replaced through
  // SetListener first.
  MediaFileListener* listener;
  // Held while OnFileName runs, so a callback must not wait for another thread that is itself
  // calling SetListener.
  rtc::CriticalSection lock;
  // The name given at construction, which fileName returns unless a writer overrides it.
  std::string name;
  // Kept for the derived writers, like videoCodec; the base class does not read either one.
  int32_t mediaType;
  vexo::nyx::VideoCodec videoCodec;
};
