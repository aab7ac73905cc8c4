#pragma once

#include <stdint.h>

namespace webrtc {

// The audio file formats the media file module, the file players and the
// recorders know. The values are part of the engine's API.
enum FileFormats {
  kFileFormatWavFile = 1,
  kFileFormatCompressedFile = 2,  // iLBC with its text header
  kFileFormatPreencodedFile = 4,
  kFileFormatPcm16kHzFile = 7,
  kFileFormatPcm8kHzFile = 8,
  kFileFormatPcm32kHzFile = 9,
  kFileFormatPassThroughStream = 10,
};

// Told about playing and recording progress and about the end of a file.
// Called without the module's state lock, so an observer may call back in.
class FileEvents {
 public:
  virtual ~FileEvents() {}
  virtual void OnPlayProgress(int32_t id, uint32_t position_ms) = 0;
  virtual void OnRecordProgress(int32_t id, uint32_t duration_ms) = 0;
  virtual void OnPlayEnded(int32_t id) = 0;
  virtual void OnRecordEnded(int32_t id) = 0;
};

}  // namespace webrtc
