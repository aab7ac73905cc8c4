#include "webrtc/modules/utility/source/media_file_impl.h"

#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "webrtc/base/logging.h"

namespace webrtc {

MediaFileModule* MediaFileModule::Create(int32_t id) {
  return new MediaFileImpl(id);
}

void MediaFileModule::Destroy(MediaFileModule* module) {
  delete module;
}

MediaFileImpl::MediaFileImpl(int32_t id)
    : id_(id),
      crit_(CriticalSectionWrapper::CreateCriticalSection()),
      callback_crit_(CriticalSectionWrapper::CreateCriticalSection()) {
  memset(&codec_, 0, sizeof(codec_));
  codec_.pltype = -1;
  memset(file_name_, 0, sizeof(file_name_));
}

MediaFileImpl::~MediaFileImpl() {
  CriticalSectionScoped lock(crit_.get());
  if (playing_)
    StopPlayingLocked();
  if (recording_)
    StopRecordingLocked();
}

bool MediaFileImpl::ValidFileName(const char* name) {
  return name != nullptr && name[0] != '\0';
}

bool MediaFileImpl::ValidFileFormat(FileFormats format, const CodecInst* codec) {
  if (codec == nullptr &&
      (format == kFileFormatPreencodedFile || format == kFileFormatPcm16kHzFile ||
       format == kFileFormatPcm8kHzFile || format == kFileFormatPcm32kHzFile)) {
    LOG(LS_ERROR) << "Codec info required for file format " << format;
    return false;
  }
  return true;
}

bool MediaFileImpl::ValidFilePositions(uint32_t start_ms, uint32_t stop_ms) {
  if (start_ms == 0 && stop_ms == 0)
    return true;
  if (stop_ms != 0 && static_cast<uint64_t>(start_ms) + 20 > stop_ms) {
    LOG(LS_ERROR) << "Stop position must be at least 20 ms after the start.";
    return false;
  }
  return true;
}

int32_t MediaFileImpl::PlayFile(const char* file_name_utf8,
                                uint32_t notification_ms,
                                bool loop,
                                FileFormats format,
                                const CodecInst* codec,
                                uint32_t start_ms,
                                uint32_t stop_ms) {
  if (!ValidFileName(file_name_utf8) || !ValidFileFormat(format, codec) ||
      !ValidFilePositions(start_ms, stop_ms))
    return -1;
  if (!loop && stop_ms > 0 && stop_ms - start_ms < notification_ms) {
    LOG(LS_ERROR) << "Notification time lies past the part to play.";
    return -1;
  }
  struct stat st;
  uint64_t size = 0;
  if (stat(file_name_utf8, &st) == 0 && S_ISREG(st.st_mode))
    size = static_cast<uint64_t>(st.st_size);
  FileWrapper* file = FileWrapper::Create();
  if (file->OpenFile(file_name_utf8, true, loop) != 0) {
    LOG(LS_ERROR) << "Could not open file " << file_name_utf8;
    delete file;
    return -1;
  }
  // A looping file restarts from its beginning, so its size still bounds
  // every chunk.
  if (StartPlaying(file, notification_ms, format, codec, start_ms, stop_ms,
                   size) != 0) {
    file->CloseFile();
    delete file;
    return -1;
  }
  CriticalSectionScoped lock(crit_.get());
  opened_file_ = true;
  strncpy(file_name_, file_name_utf8, sizeof(file_name_) - 1);
  file_name_[sizeof(file_name_) - 1] = '\0';
  return 0;
}

int32_t MediaFileImpl::PlayStream(InStream* stream,
                                  uint32_t notification_ms,
                                  FileFormats format,
                                  const CodecInst* codec,
                                  uint32_t start_ms,
                                  uint32_t stop_ms) {
  if (stream == nullptr || !ValidFileFormat(format, codec) ||
      !ValidFilePositions(start_ms, stop_ms))
    return -1;
  if (stop_ms > 0 && stop_ms - start_ms < notification_ms)
    return -1;
  return StartPlaying(stream, notification_ms, format, codec, start_ms, stop_ms,
                      0);
}

int32_t MediaFileImpl::StartPlaying(InStream* stream,
                                    uint32_t notification_ms,
                                    FileFormats format,
                                    const CodecInst* codec,
                                    uint32_t start_ms,
                                    uint32_t stop_ms,
                                    uint64_t stream_size) {
  CriticalSectionScoped lock(crit_.get());
  if (playing_ || recording_) {
    LOG(LS_ERROR) << "Already playing or recording.";
    return -1;
  }
  if (utility_) {
    StopPlayingLocked();
    return -1;
  }
  utility_.reset(new MediaFileUtility(id_));
  utility_->set_stream_size(stream_size);
  int32_t result = -1;
  switch (format) {
    case kFileFormatWavFile:
      result = utility_->BeginWavRead(*stream, start_ms, stop_ms);
      break;
    case kFileFormatCompressedFile:
      result = utility_->BeginIlbcRead(*stream, start_ms, stop_ms);
      break;
    case kFileFormatPcm16kHzFile:
    case kFileFormatPcm8kHzFile:
    case kFileFormatPcm32kHzFile:
      if (codec->plfreq == 8000 || codec->plfreq == 16000 ||
          codec->plfreq == 32000)
        result = utility_->BeginPcmRead(*stream, start_ms, stop_ms,
                                        static_cast<uint32_t>(codec->plfreq));
      break;
    case kFileFormatPreencodedFile:
      result = utility_->BeginFramedRead(*stream, *codec);
      break;
    default:
      LOG(LS_ERROR) << "File format " << format << " cannot be played.";
      break;
  }
  if (result == 0 && utility_->codec_info(&codec_) != 0)
    result = -1;
  if (result == 0) {
    stereo_ = codec_.channels == 2;
    if (stereo_ && format != kFileFormatWavFile) {
      LOG(LS_ERROR) << "Stereo is only played from WAV files.";
      result = -1;
    }
  }
  if (result != 0) {
    utility_.reset();
    stereo_ = false;
    memset(&codec_, 0, sizeof(codec_));
    codec_.pltype = -1;
    return -1;
  }
  playing_ = true;
  file_format_ = format;
  playout_position_ms_ = utility_->PlayoutPositionMs();
  in_stream_ = stream;
  notification_ms_ = notification_ms;
  opened_file_ = false;
  return 0;
}

int32_t MediaFileImpl::StopPlayingLocked() {
  stereo_ = false;
  utility_.reset();
  if (in_stream_ != nullptr && opened_file_)
    delete in_stream_;
  in_stream_ = nullptr;
  opened_file_ = false;
  codec_.pltype = -1;
  codec_.plname[0] = '\0';
  if (!playing_)
    return -1;
  playing_ = false;
  return 0;
}

int32_t MediaFileImpl::StopPlaying() {
  CriticalSectionScoped lock(crit_.get());
  return StopPlayingLocked();
}

bool MediaFileImpl::IsPlaying() {
  CriticalSectionScoped lock(crit_.get());
  return playing_;
}

int32_t MediaFileImpl::PositionMs(uint32_t* position_ms) const {
  if (position_ms == nullptr)
    return -1;
  CriticalSectionScoped lock(crit_.get());
  if (!playing_) {
    *position_ms = 0;
    return -1;
  }
  *position_ms = playout_position_ms_;
  return 0;
}

int32_t MediaFileImpl::ReadPlayoutBlock(int8_t* buffer, size_t* length) {
  if (length == nullptr)
    return -1;
  const size_t capacity = *length;
  *length = 0;
  if (buffer == nullptr || capacity == 0)
    return -1;
  int32_t bytes = 0;
  {
    CriticalSectionScoped lock(crit_.get());
    if (!playing_)
      return -1;
    if (!utility_) {
      StopPlayingLocked();
      return -1;
    }
    switch (file_format_) {
      case kFileFormatPcm16kHzFile:
      case kFileFormatPcm8kHzFile:
      case kFileFormatPcm32kHzFile:
        bytes = utility_->ReadPcmData(*in_stream_, buffer, capacity);
        break;
      case kFileFormatCompressedFile:
        bytes = utility_->ReadIlbcData(*in_stream_, buffer, capacity);
        break;
      case kFileFormatWavFile:
        bytes = utility_->ReadWavDataAsMono(*in_stream_, buffer, capacity);
        break;
      case kFileFormatPreencodedFile:
        bytes = utility_->ReadFramedData(*in_stream_, buffer, capacity);
        if (bytes > 0) {
          *length = static_cast<size_t>(bytes);
          return 0;
        }
        break;
      default:
        break;
    }
    if (bytes > 0)
      *length = static_cast<size_t>(bytes);
  }
  AfterRead(bytes <= 0);
  return 0;
}

int32_t MediaFileImpl::ReadStereoPlayoutBlock(int8_t* left,
                                              int8_t* right,
                                              size_t* length) {
  if (length == nullptr)
    return -1;
  const size_t capacity = *length;
  *length = 0;
  if (left == nullptr || right == nullptr || capacity == 0)
    return -1;
  int32_t bytes = 0;
  {
    CriticalSectionScoped lock(crit_.get());
    if (!playing_ || !stereo_ || file_format_ != kFileFormatWavFile ||
        !utility_)
      return -1;
    bytes = utility_->ReadWavDataAsStereo(*in_stream_, left, right, capacity);
    if (bytes > 0)
      *length = static_cast<size_t>(bytes);
  }
  AfterRead(bytes <= 0);
  return 0;
}

void MediaFileImpl::AfterRead(bool ended) {
  bool notify_progress = false;
  uint32_t position = 0;
  if (ended) {
    CriticalSectionScoped lock(crit_.get());
    StopPlayingLocked();
  } else {
    CriticalSectionScoped lock(crit_.get());
    if (utility_) {
      playout_position_ms_ = utility_->PlayoutPositionMs();
      position = playout_position_ms_;
      if (notification_ms_ > 0 && playout_position_ms_ >= notification_ms_) {
        notification_ms_ = 0;
        notify_progress = true;
      }
    }
  }
  CriticalSectionScoped lock(callback_crit_.get());
  if (events_ == nullptr)
    return;
  if (ended)
    events_->OnPlayEnded(id_);
  else if (notify_progress)
    events_->OnPlayProgress(id_, position);
}

int32_t MediaFileImpl::IncomingAudioData(const int8_t* buffer, size_t length) {
  if (buffer == nullptr || length == 0)
    return -1;
  bool notify_progress = false;
  bool ended = false;
  uint32_t duration = 0;
  {
    CriticalSectionScoped lock(crit_.get());
    if (!recording_ || out_stream_ == nullptr)
      return -1;
    const uint32_t per_ms = static_cast<uint32_t>(codec_.plfreq) / 1000;
    if (codec_.plfreq <= 0 || per_ms == 0) {
      LOG(LS_ERROR) << "Recording codec frequency " << codec_.plfreq
                    << " too low.";
      return -1;
    }
    uint32_t samples = static_cast<uint32_t>(codec_.pacsize);
    int32_t written = 0;
    if (utility_) {
      switch (file_format_) {
        case kFileFormatPcm16kHzFile:
        case kFileFormatPcm8kHzFile:
        case kFileFormatPcm32kHzFile:
          written = utility_->WritePcmData(*out_stream_, buffer, length);
          samples = written > 0 ? written / 2 : 0;
          break;
        case kFileFormatCompressedFile:
          written = utility_->WriteIlbcData(*out_stream_, buffer, length);
          break;
        case kFileFormatWavFile:
          written = utility_->WriteWavData(*out_stream_, buffer, length);
          if (written > 0 && strcasecmp(codec_.plname, "L16") == 0)
            samples = written / 2;
          break;
        case kFileFormatPreencodedFile:
          written = utility_->WriteFramedData(*out_stream_, buffer, length);
          break;
        case kFileFormatPassThroughStream:
          written = out_stream_->Write(buffer, length)
                        ? static_cast<int32_t>(length)
                        : -1;
          break;
        default:
          written = -1;
          break;
      }
    } else {
      written = out_stream_->Write(buffer, length) ? static_cast<int32_t>(length)
                                                   : -1;
    }
    recording_duration_ms_ += samples / per_ms;
    duration = recording_duration_ms_;
    if (notification_ms_ > 0 && recording_duration_ms_ >= notification_ms_) {
      notification_ms_ = 0;
      notify_progress = true;
    }
    if (written < static_cast<int32_t>(length)) {
      StopRecordingLocked();
      ended = true;
    }
  }
  CriticalSectionScoped lock(callback_crit_.get());
  if (events_ != nullptr) {
    if (notify_progress)
      events_->OnRecordProgress(id_, duration);
    if (ended)
      events_->OnRecordEnded(id_);
  }
  return ended ? -1 : 0;
}

int32_t MediaFileImpl::RecordToFile(const char* file_name_utf8,
                                    FileFormats format,
                                    const CodecInst& codec,
                                    uint32_t notification_ms,
                                    uint32_t max_size_bytes) {
  if (!ValidFileName(file_name_utf8) || !ValidFileFormat(format, &codec))
    return -1;
  FileWrapper* file = FileWrapper::Create();
  if (file->OpenFile(file_name_utf8, false) != 0) {
    LOG(LS_ERROR) << "Could not open file " << file_name_utf8
                  << " for writing.";
    delete file;
    return -1;
  }
  if (max_size_bytes > 0)
    file->SetMaxFileSize(max_size_bytes);
  if (RecordToStream(file, format, codec, notification_ms) != 0) {
    file->CloseFile();
    delete file;
    return -1;
  }
  CriticalSectionScoped lock(crit_.get());
  opened_file_ = true;
  strncpy(file_name_, file_name_utf8, sizeof(file_name_) - 1);
  file_name_[sizeof(file_name_) - 1] = '\0';
  return 0;
}

int32_t MediaFileImpl::RecordToStream(OutStream* stream,
                                      FileFormats format,
                                      const CodecInst& codec,
                                      uint32_t notification_ms) {
  if (stream == nullptr)
    return -1;
  CriticalSectionScoped lock(crit_.get());
  if (recording_ || playing_) {
    LOG(LS_ERROR) << "Already playing or recording.";
    return -1;
  }
  if (utility_) {
    StopRecordingLocked();
    return -1;
  }
  utility_.reset(new MediaFileUtility(id_));
  int32_t result = -1;
  switch (format) {
    case kFileFormatWavFile:
      result = utility_->BeginWavWrite(*stream, codec);
      break;
    case kFileFormatCompressedFile:
      result = utility_->BeginIlbcWrite(*stream, codec);
      break;
    case kFileFormatPcm16kHzFile:
    case kFileFormatPcm8kHzFile:
      if (codec.plfreq == 8000 || codec.plfreq == 16000 ||
          codec.plfreq == 32000)
        result = utility_->BeginPcmWrite(*stream,
                                         static_cast<uint32_t>(codec.plfreq));
      break;
    case kFileFormatPreencodedFile:
      result = utility_->BeginFramedWrite(*stream, codec);
      break;
    case kFileFormatPassThroughStream:
      result = 0;
      break;
    default:
      LOG(LS_ERROR) << "File format " << format << " cannot be recorded.";
      break;
  }
  if (result != 0) {
    utility_.reset();
    return -1;
  }
  const bool stereo_codec = codec.channels == 2;
  if (stereo_codec &&
      !(format == kFileFormatWavFile &&
        (strcasecmp(codec.plname, "L16") == 0 ||
         strcasecmp(codec.plname, "PCMU") == 0 ||
         strcasecmp(codec.plname, "PCMA") == 0))) {
    LOG(LS_ERROR) << "Stereo is only recorded as L16, PCMU or PCMA WAV.";
    utility_.reset();
    return -1;
  }
  stereo_ = stereo_codec;
  codec_ = codec;
  recording_ = true;
  file_format_ = format;
  recording_duration_ms_ = 0;
  out_stream_ = stream;
  notification_ms_ = notification_ms;
  opened_file_ = false;
  return 0;
}

int32_t MediaFileImpl::StopRecordingLocked() {
  if (!recording_)
    return -1;
  stereo_ = false;
  if (utility_ && out_stream_ != nullptr && file_format_ == kFileFormatWavFile)
    utility_->UpdateWavHeader(*out_stream_);
  utility_.reset();
  if (out_stream_ != nullptr && opened_file_)
    delete out_stream_;
  out_stream_ = nullptr;
  opened_file_ = false;
  recording_ = false;
  codec_.pltype = -1;
  codec_.plname[0] = '\0';
  return 0;
}

int32_t MediaFileImpl::StopRecording() {
  CriticalSectionScoped lock(crit_.get());
  return StopRecordingLocked();
}

bool MediaFileImpl::IsRecording() {
  CriticalSectionScoped lock(crit_.get());
  return recording_;
}

int32_t MediaFileImpl::RecordedMs(uint32_t* duration_ms) const {
  if (duration_ms == nullptr)
    return -1;
  CriticalSectionScoped lock(crit_.get());
  if (!recording_) {
    *duration_ms = 0;
    return -1;
  }
  *duration_ms = recording_duration_ms_;
  return 0;
}

bool MediaFileImpl::IsStereo() {
  CriticalSectionScoped lock(crit_.get());
  return stereo_;
}

int32_t MediaFileImpl::SetFileEvents(FileEvents* events) {
  CriticalSectionScoped lock(callback_crit_.get());
  events_ = events;
  return 0;
}

int32_t MediaFileImpl::DurationOfFile(const char* file_name_utf8,
                                      uint32_t* duration_ms,
                                      FileFormats format,
                                      uint32_t frequency_hz) {
  if (duration_ms == nullptr)
    return -1;
  *duration_ms = 0;
  if (!ValidFileName(file_name_utf8) ||
      (frequency_hz != 8000 && frequency_hz != 16000 && frequency_hz != 32000))
    return -1;
  MediaFileUtility utility(id_);
  const int32_t ms = utility.FileDurationMs(file_name_utf8, format, frequency_hz);
  if (ms < 0)
    return -1;
  *duration_ms = static_cast<uint32_t>(ms);
  return 0;
}

int32_t MediaFileImpl::CurrentCodec(CodecInst* codec) const {
  if (codec == nullptr)
    return -1;
  CriticalSectionScoped lock(crit_.get());
  if (!playing_ && !recording_)
    return -1;
  if (codec_.pltype == -1 && codec_.plname[0] == '\0')
    return -1;
  *codec = codec_;
  return 0;
}

}  // namespace webrtc
