/*
 * Fills a table with the real mp4v2 calls and keeps an atomic pointer to the table in use.
 * CurrentMp4Api reads that pointer and SetMp4ApiForTesting swaps it.
 */
#include "recbox/mp4api.h"

#include <atomic>

namespace {

MP4FileHandle RealCreate(const char* fileName, uint32_t flags) {
  return MP4Create(fileName, flags);
}
void RealClose(MP4FileHandle file, uint32_t flags) {
  MP4Close(file, flags);
}
MP4TrackId RealAddAudioTrack(MP4FileHandle file,
                             uint32_t timeScale,
                             MP4Duration sampleDuration,
                             uint8_t audioType) {
  return MP4AddAudioTrack(file, timeScale, sampleDuration, audioType);
}
bool RealWriteSample(MP4FileHandle file,
                     MP4TrackId track,
                     const uint8_t* data,
                     uint32_t length,
                     MP4Duration duration,
                     MP4Duration renderingOffset,
                     bool sync) {
  return MP4WriteSample(file, track, data, length, duration, renderingOffset,
                        sync);
}

// The entries are matched to the fields of Mp4Api by position, so a new call has to take the same
// place in both lists.
const Mp4Api kRealApi = {
    RealCreate,
    MP4SetTimeScale,
    MP4AddH264VideoTrack,
    MP4SetVideoProfileLevel,
    MP4AddH264SequenceParameterSet,
    MP4AddH264PictureParameterSet,
    RealAddAudioTrack,
    MP4SetAudioProfileLevel,
    MP4SetTrackESConfiguration,
    RealWriteSample,
    RealClose,
    MP4AddVP8VideoTrack,
};

std::atomic<const Mp4Api*> g_api(&kRealApi);

}  // namespace

const Mp4Api* CurrentMp4Api() {
  return g_api.load();
}

const Mp4Api* SetMp4ApiForTesting(const Mp4Api* api) {
  // Null puts the real table back. Only the pointer is stored, so a test's table must stay alive
  // while anything may still use it.
  return g_api.exchange(api ? api : &kRealApi);
}
