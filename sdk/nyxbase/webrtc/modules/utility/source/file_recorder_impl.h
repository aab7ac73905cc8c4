#pragma once

#include "webrtc/common_audio/resampler/include/push_resampler.h"
#include "webrtc/modules/utility/include/file_recorder.h"
#include "webrtc/modules/utility/include/media_file.h"
#include "webrtc/modules/utility/source/file_audio_coder.h"

namespace webrtc {

class FileRecorderImpl : public FileRecorder {
 public:
  FileRecorderImpl(uint32_t instance_id, FileFormats format);
  ~FileRecorderImpl() override;

  int32_t SetFileEvents(FileEvents* events) override;
  FileFormats FileFormat() const override;
  int32_t StartRecordingAudioFile(OutStream& destination,
                                  const CodecInst& codec,
                                  uint32_t notification_ms,
                                  int32_t packing_format) override;
  int32_t StartRecordingAudioFile(const char* file_name_utf8,
                                  const CodecInst& codec,
                                  uint32_t notification_ms,
                                  int32_t packing_format) override;
  int32_t StopRecording() override;
  bool IsRecording() const override;
  int32_t CurrentCodec(CodecInst* codec) const override;
  int32_t RecordAudioToFile(const AudioFrame& frame,
                            int64_t playout_time_ms) override;

 private:
  // Makes the coder ready when the codec is not written as plain PCM.
  int32_t SetUpAudioEncoder();

  const FileFormats file_format_;
  MediaFileModule* file_module_;
  CodecInst codec_;
  int32_t packing_format_ = 2;
  alignas(4) int8_t out_buffer_[FileAudioCoder::kMaxEncodedBytes];
  FileAudioCoder audio_encoder_;
  PushResampler<int16_t> resampler_;
  AudioFrame mixed_;
};

}  // namespace webrtc
