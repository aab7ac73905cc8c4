#pragma once

// The bytes of a recording, little-endian throughout:
//
//   header   "NKVF", version u16 (1), flags u16 (bit 0: real time),
//            start time u64 (ms since 1970)                         16 bytes
//   record   kind u8, stamp u32 (ms from the start), length u32, then
//            |length| bytes of body:
//     meta     key length u16, key, value
//     command  name length u16, name, payload
//     stream   id length u16, id, type u16, text
//     media    id length u16, id, kind u16 (1 audio, 2 video),
//              parameter length u16, parameter text, frame

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "mediacrate/kvf.h"

namespace mediacrate {

constexpr size_t kHeaderSize = 16;
constexpr size_t kRecordHeadSize = 9;
constexpr uint16_t kFormatVersion = 1;
// A frame of 4K video is well below this; a larger length means damage.
constexpr uint32_t kMaxBodyLength = 32u << 20;

std::string EncodeHeader(bool realtime, int64_t startTimeMs);
// False when |data| is not a header of a recording of this version.
bool DecodeHeader(const uint8_t* data, bool* realtime, int64_t* startTimeMs);

// The record head and the body up to (not including) the last part (value,
// payload, text or frame), whose length is |tailLength|. False when a part
// is too long for the format.
bool EncodeRecordHead(uint8_t kind,
                      uint32_t stamp,
                      const std::string& name,
                      bool withType,
                      uint16_t type,
                      const std::string* parm,
                      size_t tailLength,
                      std::string* out);

struct RecordHead {
  uint8_t kind;
  uint32_t stamp;
  uint32_t length;
};
RecordHead DecodeRecordHead(const uint8_t* data);

// Fills |record| from a body; false (with the reason) when its inner
// lengths or values do not fit.
bool DecodeBody(const RecordHead& head,
                const uint8_t* body,
                KvfRecord* record,
                const char** why);

}  // namespace mediacrate
