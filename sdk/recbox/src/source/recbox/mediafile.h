#pragma once

// recbox's sink for encoded media. MediaFile::Create makes the writer for an
// output kind and wraps it in a proxy that runs it on a thread of its own;
// the caller starts it, feeds it frames, stops it and hands it back to
// MediaFile::Destroy.
//
// Stamps are 32-bit milliseconds, 0 meaning none given. Results are 0 for
// success, the SDK's error codes, or -1 for a refused frame.

#include <stdint.h>

#include "nyx/nyx_audio_codec.h"
#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

enum MediaFormat : int32_t {
  // MP4 from H.264 or VP8 and 16-bit PCM, 16 kHz mono, encoded to AAC.
  kMediaFormatMp4Pcm = 2,
  // Live push to an RTMP URL.
  kMediaFormatRtmp = 4,
  // MP4 from H.264 or VP8 and AAC frames.
  kMediaFormatMp4Aac = 5,
};

enum MediaType : int32_t {
  kMediaTypeAudio = 0,
  kMediaTypeAudioVideo = 1,
  kMediaTypeVideo = 2,
};

class RECBOX_API MediaFileListener {
 public:
  // |name| is valid only during the call.
  virtual void OnFileName(const char* name) = 0;

 protected:
  virtual ~MediaFileListener() {}
};

class RECBOX_API MediaFile {
 public:
  // Null for an unknown |format|; the writer is not started.
  static MediaFile* Create(const char* name,
                           int32_t format,
                           vexo::nyx::VideoCodec videoCodec,
                           int32_t mediaType);
  static void Destroy(MediaFile* mediaFile);

  MediaFile(const MediaFile&) = default;
  MediaFile& operator=(const MediaFile&) = default;

  // The order of these operations is part of the interface.
  virtual int32_t Start() = 0;
  virtual int32_t Stop() = 0;
  virtual int32_t IncomingAudioData(const uint8_t* data,
                                    uint32_t length,
                                    uint32_t stamp,
                                    int32_t sampleRate,
                                    int32_t channels) = 0;
  virtual int32_t IncomingAudioData(const uint8_t* data,
                                    uint32_t length,
                                    int32_t sampleRate,
                                    int32_t channels) = 0;
  virtual int32_t IncomingAudioData(const uint8_t* data,
                                    uint32_t length,
                                    uint32_t stamp) = 0;
  virtual int32_t IncomingAudioData(const uint8_t* data, uint32_t length) = 0;
  virtual int32_t IncomingVideoData(const uint8_t* data,
                                    uint32_t length,
                                    uint32_t stamp,
                                    int32_t width,
                                    int32_t height,
                                    int32_t extra1,
                                    uint8_t keyFrame,
                                    int32_t extra2) = 0;
  virtual int32_t IncomingVideoData(const uint8_t* data,
                                    uint32_t length,
                                    uint32_t stamp,
                                    int32_t width,
                                    int32_t height,
                                    uint8_t keyFrame) = 0;
  virtual int32_t IncomingVideoData(const uint8_t* data,
                                    uint32_t length,
                                    int32_t width,
                                    int32_t height,
                                    uint8_t keyFrame) = 0;
  virtual int32_t IncomingVideoData(const uint8_t* data,
                                    uint32_t length,
                                    uint32_t stamp) = 0;
  virtual int32_t IncomingVideoData(const uint8_t* data, uint32_t length) = 0;
  virtual int32_t Pause() = 0;
  virtual int32_t Resume() = 0;
  virtual int32_t GetFileName(char* buffer, uint32_t bufferLength) = 0;
  virtual int32_t SetListener(MediaFileListener* listener) = 0;
  virtual int32_t GetDurations(int32_t* audioMs, int32_t* videoMs) = 0;
  virtual MediaFile* GetMediaFile() = 0;
  virtual int32_t SetAudioCodec(const vexo::nyx::AudioCodecInst& codec) = 0;
  virtual ~MediaFile() {}

 protected:
  MediaFile() {}
};
