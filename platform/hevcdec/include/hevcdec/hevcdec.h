#pragma once

// An H.265 decoder behind the OpenHEVC-style calls the media stack makes:
// create, configure, feed one Annex-B access unit at a time, fetch the
// picture it made. One thread per handle.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HevcDecoder* HevcDecHandle;

// One decoded picture: 8-bit 4:2:0 planes, valid until the next call on
// the handle.
typedef struct HevcDecFrame {
  const uint8_t* planes[3];  // Y, U, V
  int pitches[3];            // bytes per row of each plane
  int width;
  int height;
} HevcDecFrame;

// |threads| decoding threads (1: decode on the caller's thread);
// |thread_type| is accepted and ignored. Null on failure.
HevcDecHandle libOpenHevcInit(int threads, int thread_type);
// Check the picture hashes the stream carries (SEI).
void libOpenHevcSetCheckMD5(HevcDecHandle handle, int enable);
void libOpenHevcSetDebugMode(HevcDecHandle handle, int mode);
void libOpenHevcStartDecoder(HevcDecHandle handle);
// Decode temporal layers up to |id|.
void libOpenHevcSetTemporalLayer_id(HevcDecHandle handle, int id);
// Multi-layer decoding is not offered; accepted for the callers' sake.
void libOpenHevcSetActiveDecoders(HevcDecHandle handle, int count);
void libOpenHevcSetViewLayers(HevcDecHandle handle, int count);
// Decodes one access unit. 1 when a picture is ready, 0 when none, -1 on
// a decoding error, a slice refused for lack of its parameter sets, or bad
// arguments.
int libOpenHevcDecode(HevcDecHandle handle,
                      const uint8_t* data,
                      int length,
                      int64_t pts);
// Fills |frame| with the ready picture: 1, or 0 when there is none or it
// is not an 8-bit 4:2:0 picture whose planes hold its size.
int libOpenHevcGetOutput(HevcDecHandle handle,
                         int got_picture,
                         HevcDecFrame* frame);
void libOpenHevcClose(HevcDecHandle handle);

#ifdef __cplusplus
}  // extern "C"
#endif
