#pragma once

// The readers of dump files and raw H.264 files, one unit at a time. Every
// length read from a file is checked against the caller's buffer.

#include <stdint.h>
#include <stdio.h>

#include <functional>

// Makes the stamp of a record stored without one.
using StampSource = std::function<uint32_t()>;

class RtpFilePaser {
 public:
  static constexpr uint32_t kHeaderBytes = 9;

  RtpFilePaser(FILE* file, StampSource now) : file(file), now(std::move(now)) {}

  // Reads the next record's header; false at the end (without loop), on a
  // short read, or for a record longer than |capacity|.
  bool ReadHeader(uint32_t capacity);
  // The next record's payload into |buffer|; its length in |length|.
  bool Read2Buffer(uint8_t* buffer, uint32_t capacity, uint32_t& length);

  FILE* file;
  StampSource now;
  uint32_t length = 0;
  uint8_t kind = 0;
  uint32_t stamp = 0;
  int32_t loop = 0;
  uint32_t lastMadeStamp = 0;
  bool oversize = false;
};

class H264FilePaser {
 public:
  static constexpr uint32_t kBufferBytes = 32768;

  explicit H264FilePaser(FILE* file) : file(file) {}

  // The next NAL unit (with its 4-byte start code) into |out|.
  bool Read2Buffer(uint8_t* out, uint32_t capacity, uint32_t& length);

  FILE* file;
  uint8_t buffer[kBufferBytes];
  uint32_t held = 0;
  // The last read reached the end of the file.
  bool atEnd = false;
  int32_t loop = 0;
  bool oversize = false;
};
