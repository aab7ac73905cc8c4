#pragma once

// The mp4v2 calls recbox's MP4 writers make, over a small MP4 (ISO base
// media file) writer of our own. Tracks and parameter sets may be added
// after samples of another track were written: samples go to one 64-bit
// mdat as they come, and the movie box with the sample tables is written
// at MP4Close.

#include <stdint.h>

typedef void* MP4FileHandle;
typedef uint32_t MP4TrackId;
typedef uint64_t MP4Duration;

#define MP4_INVALID_FILE_HANDLE ((MP4FileHandle)0)
#define MP4_INVALID_TRACK_ID ((MP4TrackId)0)
#define MP4_INVALID_DURATION ((MP4Duration)-1)
#define MP4_MPEG4_AUDIO_TYPE 0x40

// Creates (or empties) |fileName|; null when it cannot be written.
MP4FileHandle MP4Create(const char* fileName, uint32_t flags = 0);
bool MP4SetTimeScale(MP4FileHandle file, uint32_t value);
// |sampleDuration| MP4_INVALID_DURATION: each sample gives its own.
MP4TrackId MP4AddH264VideoTrack(MP4FileHandle file,
                                uint32_t timeScale,
                                MP4Duration sampleDuration,
                                uint16_t width,
                                uint16_t height,
                                uint8_t AVCProfileIndication,
                                uint8_t profile_compat,
                                uint8_t AVCLevelIndication,
                                uint8_t sampleLenFieldSizeMinusOne);
// Not an mp4v2 call: a VP8 track, written as a "vp08" sample entry with its
// "vpcC" configuration (8-bit 4:2:0); each sample is one whole VP8 frame.
MP4TrackId MP4AddVP8VideoTrack(MP4FileHandle file,
                               uint32_t timeScale,
                               MP4Duration sampleDuration,
                               uint16_t width,
                               uint16_t height);
void MP4SetVideoProfileLevel(MP4FileHandle file, uint8_t value);
// Keeps one copy of each distinct set.
void MP4AddH264SequenceParameterSet(MP4FileHandle file,
                                    MP4TrackId trackId,
                                    const uint8_t* pSequence,
                                    uint16_t sequenceLen);
void MP4AddH264PictureParameterSet(MP4FileHandle file,
                                   MP4TrackId trackId,
                                   const uint8_t* pPict,
                                   uint16_t pictLen);
MP4TrackId MP4AddAudioTrack(MP4FileHandle file,
                            uint32_t timeScale,
                            MP4Duration sampleDuration,
                            uint8_t audioType = MP4_MPEG4_AUDIO_TYPE);
void MP4SetAudioProfileLevel(MP4FileHandle file, uint8_t value);
bool MP4SetTrackESConfiguration(MP4FileHandle file,
                                MP4TrackId trackId,
                                const uint8_t* pConfig,
                                uint32_t configSize);
// |duration| MP4_INVALID_DURATION: the track's fixed duration.
bool MP4WriteSample(MP4FileHandle file,
                    MP4TrackId trackId,
                    const uint8_t* pBytes,
                    uint32_t numBytes,
                    MP4Duration duration = MP4_INVALID_DURATION,
                    MP4Duration renderingOffset = 0,
                    bool isSyncSample = true);
// Writes the movie box and closes the file; frees |file|.
void MP4Close(MP4FileHandle file, uint32_t flags = 0);
