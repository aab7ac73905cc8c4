#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/utility/include/media_file_defines.h"
#include "webrtc/modules/utility/include/process_module.h"
#include "webrtc/system_wrappers/include/file_wrapper.h"

namespace webrtc {

// Plays and records audio files and streams: WAV, iLBC with its text header,
// raw 16-bit PCM, pre-encoded frames and a pass-through stream. Results are
// 0 for success and -1 for failure. One module plays or records, not both.
// It has periodic-module slots but is never run by a process thread.
class MediaFileModule : public ProcessModule {
 public:
  static MediaFileModule* Create(int32_t id);
  static void Destroy(MediaFileModule* module);

  // Never due: -1 from both.
  int64_t NextProcessDelayMs() override { return -1; }
  int32_t Process() override { return -1; }
  void OnProcessThreadAttached(ProcessThread*) override {}

  // 10 ms of the file: |length| in is the buffer's size, out the bytes
  // written (0 at the end, after which playing has stopped).
  virtual int32_t ReadPlayoutBlock(int8_t* buffer, size_t* length) = 0;
  // 10 ms of a stereo WAV, split into the two sides.
  virtual int32_t ReadStereoPlayoutBlock(int8_t* left,
                                         int8_t* right,
                                         size_t* length) = 0;
  virtual int32_t PlayFile(const char* file_name_utf8,
                           uint32_t notification_ms,
                           bool loop,
                           FileFormats format,
                           const CodecInst* codec,
                           uint32_t start_ms,
                           uint32_t stop_ms) = 0;
  // |stream| stays the caller's and must outlive the playing.
  virtual int32_t PlayStream(InStream* stream,
                             uint32_t notification_ms,
                             FileFormats format,
                             const CodecInst* codec,
                             uint32_t start_ms,
                             uint32_t stop_ms) = 0;
  virtual int32_t StopPlaying() = 0;
  virtual bool IsPlaying() = 0;
  virtual int32_t PositionMs(uint32_t* position_ms) const = 0;

  // One block of recorded audio in the recording's codec.
  virtual int32_t IncomingAudioData(const int8_t* buffer, size_t length) = 0;
  virtual int32_t RecordToFile(const char* file_name_utf8,
                               FileFormats format,
                               const CodecInst& codec,
                               uint32_t notification_ms,
                               uint32_t max_size_bytes) = 0;
  virtual int32_t RecordToStream(OutStream* stream,
                                 FileFormats format,
                                 const CodecInst& codec,
                                 uint32_t notification_ms) = 0;
  virtual int32_t StopRecording() = 0;
  virtual bool IsRecording() = 0;
  virtual int32_t RecordedMs(uint32_t* duration_ms) const = 0;

  virtual bool IsStereo() = 0;
  virtual int32_t SetFileEvents(FileEvents* events) = 0;
  // The length of a file in ms without playing it.
  virtual int32_t DurationOfFile(const char* file_name_utf8,
                                 uint32_t* duration_ms,
                                 FileFormats format,
                                 uint32_t frequency_hz) = 0;
  virtual int32_t CurrentCodec(CodecInst* codec) const = 0;

  ~MediaFileModule() override {}
};

}  // namespace webrtc
