#include "webrtc/modules/utility/source/file_recorder_impl.h"

#include <string.h>
#include <strings.h>

#include "webrtc/base/logging.h"

namespace webrtc {

namespace {
const size_t kMaxL16Samples = 1920;
}  // namespace

FileRecorder* FileRecorder::CreateForFormat(uint32_t instance_id,
                                            FileFormats format) {
  return new FileRecorderImpl(instance_id, format);
}

void FileRecorder::DeleteInstance(FileRecorder* recorder) {
  delete recorder;
}

FileRecorderImpl::FileRecorderImpl(uint32_t instance_id, FileFormats format)
    : file_format_(format),
      file_module_(MediaFileModule::Create(static_cast<int32_t>(instance_id))),
      audio_encoder_(instance_id) {
  memset(&codec_, 0, sizeof(codec_));
  memset(out_buffer_, 0, sizeof(out_buffer_));
}

FileRecorderImpl::~FileRecorderImpl() {
  MediaFileModule::Destroy(file_module_);
}

FileFormats FileRecorderImpl::FileFormat() const {
  return file_format_;
}

int32_t FileRecorderImpl::SetFileEvents(FileEvents* events) {
  return file_module_->SetFileEvents(events);
}

int32_t FileRecorderImpl::SetUpAudioEncoder() {
  if (file_format_ == kFileFormatPreencodedFile ||
      strcasecmp(codec_.plname, "L16") != 0) {
    if (audio_encoder_.SetEncodeCodec(codec_, packing_format_) == -1) {
      LOG(LS_ERROR) << "SetUpAudioEncoder() codec " << codec_.plname
                    << " not supported.";
      return -1;
    }
  }
  return 0;
}

int32_t FileRecorderImpl::StartRecordingAudioFile(const char* file_name_utf8,
                                                  const CodecInst& codec,
                                                  uint32_t notification_ms,
                                                  int32_t packing_format) {
  codec_ = codec;
  packing_format_ = packing_format;
  int32_t result = file_module_->RecordToFile(file_name_utf8, file_format_,
                                              codec, notification_ms, 0);
  if (result == 0)
    result = SetUpAudioEncoder();
  if (result != 0) {
    LOG(LS_WARNING) << "Failed to initialize file "
                    << (file_name_utf8 ? file_name_utf8 : "")
                    << " for recording.";
    if (IsRecording())
      StopRecording();
    memset(&codec_, 0, sizeof(codec_));
    return -1;
  }
  return 0;
}

int32_t FileRecorderImpl::StartRecordingAudioFile(OutStream& destination,
                                                  const CodecInst& codec,
                                                  uint32_t notification_ms,
                                                  int32_t packing_format) {
  codec_ = codec;
  packing_format_ = packing_format;
  int32_t result = file_module_->RecordToStream(&destination, file_format_,
                                                codec, notification_ms);
  if (result == 0)
    result = SetUpAudioEncoder();
  if (result != 0) {
    LOG(LS_WARNING) << "Failed to initialize outStream for recording.";
    if (IsRecording())
      StopRecording();
    memset(&codec_, 0, sizeof(codec_));
    return -1;
  }
  return 0;
}

int32_t FileRecorderImpl::StopRecording() {
  memset(&codec_, 0, sizeof(codec_));
  return file_module_->StopRecording();
}

bool FileRecorderImpl::IsRecording() const {
  return file_module_->IsRecording();
}

int32_t FileRecorderImpl::CurrentCodec(CodecInst* codec) const {
  if (codec_.plfreq == 0)
    return -1;
  *codec = codec_;
  return 0;
}

int32_t FileRecorderImpl::RecordAudioToFile(const AudioFrame& frame,
                                            int64_t /*playout_time_ms*/) {
  if (codec_.plfreq == 0) {
    LOG(LS_WARNING) << "RecordAudioToFile() recording audio is not "
                    << "turned on.";
    return -1;
  }
  const AudioFrame* source = &frame;
  const int file_channels = codec_.channels == 2 ? 2 : 1;
  if (frame.num_channels_ == 2 && file_channels == 1) {
    mixed_.CopyFrom(frame);
    mixed_.num_channels_ = 1;
    for (size_t i = 0; i < frame.samples_per_channel_; ++i) {
      mixed_.data_[i] = static_cast<int16_t>(
          (frame.data_[2 * i] + frame.data_[2 * i + 1] + 1) >> 1);
    }
    source = &mixed_;
  } else if (frame.num_channels_ == 1 && file_channels == 2 &&
             2 * frame.samples_per_channel_ <= AudioFrame::kMaxDataSizeSamples) {
    mixed_.CopyFrom(frame);
    mixed_.num_channels_ = 2;
    for (size_t i = 0; i < frame.samples_per_channel_; ++i) {
      mixed_.data_[2 * i] = frame.data_[i];
      mixed_.data_[2 * i + 1] = frame.data_[i];
    }
    source = &mixed_;
  }
  size_t length = 0;
  if (file_format_ == kFileFormatPreencodedFile ||
      strcasecmp(codec_.plname, "L16") != 0) {
    if (audio_encoder_.Encode(*source, out_buffer_, &length) == -1) {
      LOG(LS_WARNING) << "RecordAudioToFile() codec " << codec_.plname
                      << " not supported or failed to encode stream.";
      return -1;
    }
  } else {
    if (resampler_.InitializeIfNeeded(source->sample_rate_hz_, codec_.plfreq,
                                      source->num_channels_) != 0)
      return -1;
    const int samples = resampler_.Resample(
        source->data_, source->samples_per_channel_ * source->num_channels_,
        reinterpret_cast<int16_t*>(out_buffer_), kMaxL16Samples);
    if (samples < 0)
      return -1;
    length = static_cast<size_t>(samples) * 2;
  }
  if (length > 0 && file_module_->IncomingAudioData(out_buffer_, length) == -1)
    return -1;
  return 0;
}

}  // namespace webrtc
