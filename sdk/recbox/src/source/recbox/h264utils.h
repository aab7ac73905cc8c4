#pragma once

// Finding NAL units, key frames and parameter sets in H.264 Annex-B data
// without a decoder.

#include <stddef.h>
#include <stdint.h>

#include "nyx_export.h"

// 1 when |data| begins with a start code and an SPS, 2 with a PPS, else 0.
RECBOX_API int isSps_Pps(const uint8_t* data, int32_t length);

namespace h264 {

const uint8_t kNalIdr = 5;
const uint8_t kNalSei = 6;
const uint8_t kNalSps = 7;
const uint8_t kNalPps = 8;
const uint8_t kNalAud = 9;
// The largest parameter set kept.
const size_t kMaxParameterSet = 100;

// The length of the start code at |data| (3 or 4), or 0.
size_t StartCodeLength(const uint8_t* data, size_t count);
// The index of the first start code in [0, count), 0 when there is none.
size_t findStartCode(const uint8_t* data, size_t count);
// The index of the next start code at or after |from|, or |count|.
size_t NextStartCode(const uint8_t* data, size_t count, size_t from);

// Walks the NAL units at the head of a frame. True when it finds an IDR
// slice after its parameter sets; then |cursor| and |remaining| are moved
// to the start code in front of it. An SPS or PPS met on the way is copied
// (without start code) into the kMaxParameterSet-byte buffers; a set of
// kMaxParameterSet bytes or more ends the walk as not a key frame.
bool splitKeyFrame(const uint8_t*& cursor,
                   uint32_t& remaining,
                   uint8_t* spsOut,
                   int32_t& spsLength,
                   uint8_t* ppsOut,
                   int32_t& ppsLength);

}  // namespace h264
