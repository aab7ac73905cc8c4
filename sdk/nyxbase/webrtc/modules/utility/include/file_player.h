#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/utility/include/media_file_defines.h"
#include "webrtc/system_wrappers/include/file_wrapper.h"

namespace webrtc {

// Turns a file or stream (raw PCM, WAV, iLBC or pre-encoded frames) into
// 10 ms blocks of mono 16-bit audio at the rate the caller asks for. No
// locks: the owner calls it under its file lock.
class FilePlayer {
 public:
  // A player for formats 1, 2, 4, 7, 8 and 9; null for any other.
  static FilePlayer* CreateForFormat(uint32_t instance_id, FileFormats format);
  static void DeleteInstance(FilePlayer* player);

  // 10 ms at |frequency_hz| into |out| (room for 1920 samples).
  virtual int Get10msAudioFromFile(int16_t* out,
                                   size_t* length_in_samples,
                                   int frequency_hz) = 0;
  virtual int32_t SetFileEvents(FileEvents* events) = 0;
  virtual int32_t StartPlayingFile(InStream& source,
                                   uint32_t start_ms,
                                   float volume_scaling,
                                   uint32_t notification_ms,
                                   uint32_t stop_ms,
                                   const CodecInst* codec) = 0;
  virtual int32_t StartPlayingFile(const char* file_name_utf8,
                                   bool loop,
                                   uint32_t start_ms,
                                   float volume_scaling,
                                   uint32_t notification_ms,
                                   uint32_t stop_ms,
                                   const CodecInst* codec) = 0;
  virtual int32_t StopPlayingFile() = 0;
  virtual bool IsPlayingFile() const = 0;
  virtual int32_t PlayoutPosition(uint32_t* position_ms) = 0;
  virtual int32_t AudioCodec(CodecInst* codec) const = 0;
  // The file's rate as a rate the engine mixes at; -1 when not playing.
  virtual int32_t Frequency() const = 0;
  // 0 to 2.0; other values are refused and the scaling kept.
  virtual int32_t SetAudioScaling(float scale_factor) = 0;

  // Kept for video playback; nothing calls them. -1.
  virtual int32_t VideoReserved1() { return -1; }
  virtual int32_t VideoReserved2() { return -1; }
  virtual int32_t VideoReserved3() { return -1; }
  virtual int32_t VideoReserved4() { return -1; }
  virtual int32_t VideoReserved5() { return -1; }

 protected:
  virtual ~FilePlayer() {}
};

}  // namespace webrtc
