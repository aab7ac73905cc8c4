/*
 * Describes the mp4v2 calls as a struct of function pointers, so that one pointer selects either
 * the library or a replacement. A caller creates a file, adds its tracks, writes samples to the
 * track ids it got back and closes the file.
 */
#pragma once

// The mp4v2 calls of the MP4 writers, through a table so that tests can
// record them.

#include "mp4v2/mp4v2.h"

// The table is filled by position, so the order of the fields matters.
struct Mp4Api {
  MP4FileHandle (*Create)(const char* fileName, uint32_t flags);
  bool (*SetTimeScale)(MP4FileHandle file, uint32_t value);
  // Durations count ticks of timeScale: at 90000 ticks a second, a 30 fps frame lasts 3000. The
  // last argument is one less than the size of the length field before each unit, so 3 means four
  // bytes.
  MP4TrackId (*AddH264VideoTrack)(MP4FileHandle file,
                                  uint32_t timeScale,
                                  MP4Duration sampleDuration,
                                  uint16_t width,
                                  uint16_t height,
                                  uint8_t profile,
                                  uint8_t compat,
                                  uint8_t level,
                                  uint8_t lengthSizeMinusOne);
  void (*SetVideoProfileLevel)(MP4FileHandle file, uint8_t value);
  // The length has 16 bits, so a longer value would be cut on its way in.
  void (*AddH264SequenceParameterSet)(MP4FileHandle file,
                                      MP4TrackId track,
                                      const uint8_t* data,
                                      uint16_t length);
  void (*AddH264PictureParameterSet)(MP4FileHandle file,
                                     MP4TrackId track,
                                     const uint8_t* data,
                                     uint16_t length);
  MP4TrackId (*AddAudioTrack)(MP4FileHandle file,
                              uint32_t timeScale,
                              MP4Duration sampleDuration,
                              uint8_t audioType);
  void (*SetAudioProfileLevel)(MP4FileHandle file, uint8_t value);
  bool (*SetTrackESConfiguration)(MP4FileHandle file,
                                  MP4TrackId track,
                                  const uint8_t* config,
                                  uint32_t size);
  // The duration is in the time scale of the track, and sync marks a sample at which a player can
  // start decoding.
  bool (*WriteSample)(MP4FileHandle file,
                      MP4TrackId track,
                      const uint8_t* data,
                      uint32_t length,
                      MP4Duration duration,
                      MP4Duration renderingOffset,
                      bool sync);
  // Closing is what completes the file: mp4v2 writes the index of the samples at this point, and
  // without it players cannot read the file.
  void (*Close)(MP4FileHandle file, uint32_t flags);
  MP4TrackId (*AddVP8VideoTrack)(MP4FileHandle file,
                                 uint32_t timeScale,
                                 MP4Duration sampleDuration,
                                 uint16_t width,
                                 uint16_t height);
};

// The table writers made from now on use: the real one unless a test set
// another. Returns the previous one.
const Mp4Api* CurrentMp4Api();
const Mp4Api* SetMp4ApiForTesting(const Mp4Api* api);
