/*
 * Declares a module that plays audio from a file or stream, or records audio to one, with the
 * format work left to a MediaFileUtility it owns. A caller starts one direction with a Play or
 * Record call, moves audio block by block through ReadPlayoutBlock or IncomingAudioData, then
 * stops it. Playing and recording exclude each other on one object. Progress and end of either
 * direction reach the caller through the FileEvents object set with SetFileEvents.
 */
#pragma once

#include <memory>

#include "webrtc/modules/utility/include/media_file.h"
#include "webrtc/modules/utility/source/media_file_utility.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class MediaFileImpl : public MediaFileModule {
 public:
  explicit MediaFileImpl(int32_t id);
  ~MediaFileImpl() override;

  // The length is the buffer's capacity going in and the bytes delivered coming out, so it must be
  // set again before the next call. The read that finds the audio finished returns 0 with a length
  // of 0; reads after that return -1.
  int32_t ReadPlayoutBlock(int8_t* buffer, size_t* length) override;
  int32_t ReadStereoPlayoutBlock(int8_t* left,
                                 int8_t* right,
                                 size_t* length) override;
  int32_t PlayFile(const char* file_name_utf8,
                   uint32_t notification_ms,
                   bool loop,
                   FileFormats format,
                   const CodecInst* codec,
                   uint32_t start_ms,
                   uint32_t stop_ms) override;
  // A stop_ms of 0 sets no stop point. Otherwise a window of 20 ms such as 30 to 50 is accepted,
  // while 30 to 40 and 50 to 30 return -1.
  int32_t PlayStream(InStream* stream,
                     uint32_t notification_ms,
                     FileFormats format,
                     const CodecInst* codec,
                     uint32_t start_ms,
                     uint32_t stop_ms) override;
  int32_t StopPlaying() override;
  bool IsPlaying() override;
  int32_t PositionMs(uint32_t* position_ms) const override;
  int32_t IncomingAudioData(const int8_t* buffer, size_t length) override;
  int32_t RecordToFile(const char* file_name_utf8,
                       FileFormats format,
                       const CodecInst& codec,
                       uint32_t notification_ms,
                       uint32_t max_size_bytes) override;
  int32_t RecordToStream(OutStream* stream,
                         FileFormats format,
                         const CodecInst& codec,
                         uint32_t notification_ms) override;
  int32_t StopRecording() override;
  bool IsRecording() override;
  int32_t RecordedMs(uint32_t* duration_ms) const override;
  bool IsStereo() override;
  int32_t SetFileEvents(FileEvents* events) override;
  int32_t DurationOfFile(const char* file_name_utf8,
                         uint32_t* duration_ms,
                         FileFormats format,
                         uint32_t frequency_hz) override;
  int32_t CurrentCodec(CodecInst* codec) const override;

 private:
  static bool ValidFileName(const char* name);
  static bool ValidFileFormat(FileFormats format, const CodecInst* codec);
  static bool ValidFilePositions(uint32_t start_ms, uint32_t stop_ms);
  int32_t StartPlaying(InStream* stream,
                       uint32_t notification_ms,
                       FileFormats format,
                       const CodecInst* codec,
                       uint32_t start_ms,
                       uint32_t stop_ms,
                       uint64_t stream_size);
  int32_t StopPlayingLocked();
  int32_t StopRecordingLocked();
  // Runs the play callbacks after a block was read (|ended| when nothing was).
  void AfterRead(bool ended);

  const int32_t id_;
  std::unique_ptr<CriticalSectionWrapper> crit_;
  std::unique_ptr<CriticalSectionWrapper> callback_crit_;
  std::unique_ptr<MediaFileUtility> utility_;
  CodecInst codec_;
  // Streams handed to PlayStream or RecordToStream may live on the caller's stack, so such a
  // pointer must not be deleted here.
  InStream* in_stream_ = nullptr;
  OutStream* out_stream_ = nullptr;
  // Starts outside the enum because no format has been chosen yet.
  FileFormats file_format_ = static_cast<FileFormats>(-1);
  uint32_t recording_duration_ms_ = 0;
  uint32_t playout_position_ms_ = 0;
  uint32_t notification_ms_ = 0;
  bool playing_ = false;
  bool recording_ = false;
  bool stereo_ = false;
  bool opened_file_ = false;
  char file_name_[512];
  FileEvents* events_ = nullptr;
};

}  // namespace webrtc
