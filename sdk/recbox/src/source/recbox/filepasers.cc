#include "recbox/filepasers.h"

#include <string.h>

#include "comm/rtlogmessage.h"

namespace {

uint32_t Get32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
         (uint32_t{p[2]} << 8) | p[3];
}

// The index of the first 00 00 00 01 at or after |from|, or |count|.
uint32_t FindLongStartCode(const uint8_t* p, uint32_t count, uint32_t from) {
  for (uint32_t i = from; i + 4 <= count; ++i) {
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0 && p[i + 3] == 1)
      return i;
  }
  return count;
}

}  // namespace

bool RtpFilePaser::ReadHeader(uint32_t capacity) {
  uint8_t header[kHeaderBytes];
  int c = fgetc(file);
  if (c == EOF) {
    if (!loop) {
      RBLOG(LS_INFO) << "read rtp file end. break input h264 rtp data.";
      return false;
    }
    rewind(file);
    RBLOG(LS_INFO) << "read rtp file cycle.";
  } else {
    ungetc(c, file);
  }
  if (fread(header, 1, 4, file) != 4) {
    if (!loop) {
      RBLOG(LS_INFO) << "read rtp file end. break input rtp rtp data.";
      return false;
    }
    rewind(file);
    if (fread(header, 1, 4, file) != 4)
      return false;
    RBLOG(LS_INFO) << "read rtp file cycle.";
  }
  if (fread(header + 4, 1, 5, file) != 5)
    return false;
  uint32_t recordLength = Get32(header);
  if (recordLength > capacity) {
    RBLOG(LS_ERROR) << "rtp record too long: " << recordLength
                    << " buffer: " << capacity;
    oversize = true;
    return false;
  }
  length = recordLength;
  kind = header[4];
  stamp = Get32(header + 5);
  if (stamp == 0) {
    lastMadeStamp = lastMadeStamp == 0 ? now() : lastMadeStamp + 5;
    stamp = lastMadeStamp;
  }
  return true;
}

bool RtpFilePaser::Read2Buffer(uint8_t* buffer,
                               uint32_t capacity,
                               uint32_t& out) {
  if (length == 0 && !ReadHeader(capacity))
    return false;
  if (fread(buffer, 1, length, file) != length) {
    if (!loop)
      return false;
    rewind(file);
    RBLOG(LS_INFO) << "read rtp file cycle.";
    if (!ReadHeader(capacity) || fread(buffer, 1, length, file) != length)
      return false;
  }
  out = length;
  length = 0;
  return true;
}

bool H264FilePaser::Read2Buffer(uint8_t* out,
                                uint32_t capacity,
                                uint32_t& length) {
  int rewinds = 0;
  for (;;) {
    uint32_t first = FindLongStartCode(buffer, held, 0);
    if (first == held) {
      // No start code: keep the last three bytes, which may begin one.
      uint32_t keep = held < 3 ? held : 3;
      memmove(buffer, buffer + held - keep, keep);
      held = keep;
    } else if (first > 0) {
      memmove(buffer, buffer + first, held - first);
      held -= first;
    }
    bool unitAtStart = held > 4 && FindLongStartCode(buffer, held, 0) == 0;
    uint32_t next = unitAtStart ? FindLongStartCode(buffer, held, 4) : held;
    // At the end of the file the last unit runs to the end of the data.
    if (unitAtStart && (next < held || atEnd)) {
      if (next > capacity) {
        RBLOG(LS_ERROR) << "h264 unit longer than the buffer: " << next;
        oversize = true;
        return false;
      }
      memcpy(out, buffer, next);
      length = next;
      memmove(buffer, buffer + next, held - next);
      held -= next;
      return true;
    }
    if (atEnd) {
      held = 0;
      atEnd = false;
      if (!loop || ++rewinds > 1) {
        RBLOG(LS_INFO) << "read h264 file end. break input h264 rtp data.";
        return false;
      }
      rewind(file);
      RBLOG(LS_INFO) << "read h264 file cycle.";
      continue;
    }
    if (held == kBufferBytes) {
      RBLOG(LS_ERROR) << "h264 unit longer than the buffer: " << held;
      oversize = true;
      return false;
    }
    size_t got = fread(buffer + held, 1, kBufferBytes - held, file);
    held += static_cast<uint32_t>(got);
    if (held < kBufferBytes)
      atEnd = true;
  }
}
