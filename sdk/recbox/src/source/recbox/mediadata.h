#pragma once

// One frame on its way to a proxy's thread: an owned copy of its bytes and
// the values the caller gave with it.

#include <stdint.h>

class MediaData {
 public:
  MediaData(const uint8_t* data, uint32_t length);
  virtual ~MediaData();
  MediaData(const MediaData&) = delete;
  MediaData& operator=(const MediaData&) = delete;

  uint8_t* data;
  uint32_t length;
  int32_t sampleRate;
  int32_t channels;
  int32_t width;
  int32_t height;
  uint8_t keyFrame;
  uint32_t stamp;
};
