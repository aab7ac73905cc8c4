#pragma once

// Dump files of a stream: records of a 4-byte big-endian payload length, a
// kind byte (0 packet, 1 auxiliary packet), a 4-byte big-endian stamp in
// milliseconds and the payload, back to back.

#include <stdint.h>

#include "nyx_export.h"

class RECBOX_API RtpFileWriter {
 public:
  // Opens (creates or empties) |fileName|; null when it cannot be opened.
  static RtpFileWriter* create(const char* fileName);

  RtpFileWriter() {}
  RtpFileWriter(const RtpFileWriter&) = default;
  RtpFileWriter& operator=(const RtpFileWriter&) = default;

  // 1 when the payload was written, 0 otherwise (also for length 0).
  virtual int32_t WritePacket(const uint8_t* data,
                              uint32_t length,
                              uint32_t stamp) = 0;
  virtual int32_t WriteAuxPacket(const uint8_t* data,
                                 uint32_t length,
                                 uint32_t stamp) = 0;
  virtual ~RtpFileWriter() {}
};
