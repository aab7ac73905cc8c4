#include "src/nyxbase/peerconnection/mediarecorder.h"

#include <vector>

#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/rtguid.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

constexpr int kOpenFailed = 1001;
constexpr int kInvalidArgument = 1008;
constexpr int kNotFound = 1011;

}  // namespace

MediaRecorder::MediaRecorder(StreamSessionBase* session,
                             const std::string& recorderId,
                             bool continueDecode,
                             FILE* file,
                             RecorderStreamOut* streamOut)
    : session_(session),
      recorderId_(recorderId),
      continueDecode_(continueDecode),
      file_(file),
      streamOut_(streamOut),
      audioSink_(this) {}

MediaRecorder::~MediaRecorder() {
  if (file_)
    fclose(file_);
}

void MediaRecorder::AudioSink::Write(const webrtc::AudioFrame&) {
  ++owner_->audioFrames_;
}

void MediaRecorder::EncodedFrameCallback(const webrtc::EncodedFrame&) {
  ++videoFrames_;
}

void MediaRecorder::SelectVideo(const MediaId& id, bool isLocal) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (videoAttached_ && session_)
    session_->RegisterVideoEncodedCallback(video_, nullptr, true);
  videoAttached_ = false;
  video_ = id;
  (void)isLocal;
  if (session_)
    videoAttached_ =
        session_->RegisterVideoEncodedCallback(id, this, continueDecode_) == 0;
}

void MediaRecorder::VideoOn(const MediaId& id, bool) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (videoAttached_ || !(id == video_) || !session_)
    return;
  videoAttached_ =
      session_->RegisterVideoEncodedCallback(id, this, continueDecode_) == 0;
}

void MediaRecorder::VideoOff(const MediaId& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!videoAttached_ || !(id == video_))
    return;
  if (session_)
    session_->RegisterVideoEncodedCallback(id, nullptr, true);
  videoAttached_ = false;
}

bool MediaRecorder::CoversAudio(const MediaId& id, bool isLocal) const {
  switch (audioSelection_) {
    case kOneAudio:
      return id == audio_;
    case kAllAudio:
      return true;
    case kAllAudioButMine:
      return !isLocal;
    default:
      return false;
  }
}

void MediaRecorder::AudioOn(const MediaId& id, bool isLocal) {
  std::lock_guard<std::mutex> lock(mutex_);
  const MediaId key = isLocal ? MediaId() : id;
  if (!session_ || !CoversAudio(id, isLocal) || audioAttached_.count(key))
    return;
  const int result =
      isLocal ? session_->StartLocalWebrtcAudioFrameCallback(&audioSink_)
              : session_->StartRemoteWebrtcAudioFrameCallback(id, &audioSink_);
  if (result == 0)
    audioAttached_.insert(key);
}

void MediaRecorder::AudioOff(const MediaId& id, bool isLocal) {
  std::lock_guard<std::mutex> lock(mutex_);
  const MediaId key = isLocal ? MediaId() : id;
  if (!session_ || !audioAttached_.erase(key))
    return;
  if (isLocal)
    session_->StopLocalWebrtcAudioFrameCallback(&audioSink_);
  else
    session_->StopRemoteWebrtcAudioFrameCallback(id, &audioSink_);
}

void MediaRecorder::SelectAudio(const MediaId& id, bool isLocal) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    audioSelection_ = kNoAudio;
  }
  DetachAllMedias();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    audioSelection_ = kOneAudio;
    audio_ = id;
  }
  AudioOn(id, isLocal);
  VideoOn(video_, false);
}

void MediaRecorder::SelectAllAudio(bool withMine) {
  DetachAllMedias();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    audioSelection_ = withMine ? kAllAudio : kAllAudioButMine;
  }
  // The remote media are taken as they come.
  if (withMine)
    AudioOn(MediaId(), true);
  VideoOn(video_, false);
}

void MediaRecorder::DetachAllMedias() {
  RTLOG_THIS(LS_INFO) << "recorderId=" << recorderId_;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!session_)
    return;
  if (videoAttached_)
    session_->RegisterVideoEncodedCallback(video_, nullptr, true);
  videoAttached_ = false;
  for (const MediaId& id : audioAttached_) {
    if (id == MediaId())
      session_->StopLocalWebrtcAudioFrameCallback(&audioSink_);
    else
      session_->StopRemoteWebrtcAudioFrameCallback(id, &audioSink_);
  }
  audioAttached_.clear();
}

void MediaRecorder::Stop() {
  DetachAllMedias();
  std::lock_guard<std::mutex> lock(mutex_);
  audioSelection_ = kNoAudio;
  if (file_)
    fclose(file_);
  file_ = nullptr;
  streamOut_ = nullptr;
}

rtcbase::scoped_refptr<MediaRecorderManager> MediaRecorderManager::Create(
    StreamSessionBase* session,
    int32_t number) {
  return new rtcbase::RefCountedObject<MediaRecorderManager>(session, number);
}

MediaRecorderManager::~MediaRecorderManager() {
  StopRecorderAll();
}

bool MediaRecorderManager::hasRecorder(const std::string& recorderId) {
  return recorders_.contains(recorderId);
}

rtcbase::scoped_refptr<MediaRecorder> MediaRecorderManager::getRecorder(
    const std::string& recorderId) {
  return recorders_.find(recorderId);
}

void MediaRecorderManager::AddRecorder(
    const rtcbase::scoped_refptr<MediaRecorder>& recorder) {
  if (recorder)
    recorders_[recorder->recorderId()] = recorder;
}

int MediaRecorderManager::CreateRecorder(const std::string& filePath,
                                         std::string& recorderId,
                                         bool continueDecode) {
  RTLOG_THIS(LS_INFO) << "filePath=" << filePath
                      << ", recorderId=" << recorderId;
  if (filePath.empty())
    return kInvalidArgument;
  if (!recorderId.empty() && hasRecorder(recorderId))
    return 0;
  FILE* file = fopen(filePath.c_str(), "wb");
  if (!file) {
    RTLOG_THIS(LS_ERROR) << "cannot open filePath=" << filePath;
    return kOpenFailed;
  }
  return Create(recorderId, continueDecode, file, nullptr);
}

int MediaRecorderManager::CreateRecorder(RecorderStreamOut* streamOut,
                                         std::string& recorderId,
                                         bool continueDecode) {
  RTLOG_THIS(LS_INFO) << "streamOut=" << streamOut
                      << ", recorderId=" << recorderId;
  if (!streamOut)
    return kInvalidArgument;
  if (!recorderId.empty() && hasRecorder(recorderId))
    return 0;
  return Create(recorderId, continueDecode, nullptr, streamOut);
}

int MediaRecorderManager::Create(std::string& recorderId,
                                 bool continueDecode,
                                 FILE* file,
                                 RecorderStreamOut* streamOut) {
  if (recorderId.empty())
    recorderId = rtcbase::GenerateGUID();
  AddRecorder(new rtcbase::RefCountedObject<MediaRecorder>(
      session_, recorderId, continueDecode, file, streamOut));
  return 0;
}

int MediaRecorderManager::SelectVideo4Recorder(const std::string& recorderId,
                                               const MediaId& id,
                                               bool isLocal) {
  rtcbase::scoped_refptr<MediaRecorder> recorder = getRecorder(recorderId);
  if (!recorder)
    return kNotFound;
  recorder->SelectVideo(id, isLocal);
  return 0;
}

int MediaRecorderManager::SelectAudio4Recorder(const std::string& recorderId,
                                               const MediaId& id,
                                               bool isLocal) {
  rtcbase::scoped_refptr<MediaRecorder> recorder = getRecorder(recorderId);
  if (!recorder)
    return kNotFound;
  recorder->SelectAudio(id, isLocal);
  return 0;
}

int MediaRecorderManager::SelectAllAudio4Recorder(
    const std::string& recorderId) {
  rtcbase::scoped_refptr<MediaRecorder> recorder = getRecorder(recorderId);
  if (!recorder)
    return kNotFound;
  recorder->SelectAllAudio(true);
  return 0;
}

int MediaRecorderManager::selectAllAudioWithoutMe4Recorder(
    const std::string& recorderId) {
  rtcbase::scoped_refptr<MediaRecorder> recorder = getRecorder(recorderId);
  if (!recorder)
    return kNotFound;
  recorder->SelectAllAudio(false);
  return 0;
}

int MediaRecorderManager::StopRecorder(const std::string& recorderId) {
  rtcbase::scoped_refptr<MediaRecorder> recorder = recorders_.find(recorderId);
  if (!recorder)
    return 0;
  recorders_.erase(recorderId);
  recorder->Stop();
  return 0;
}

std::vector<rtcbase::scoped_refptr<MediaRecorder>> MediaRecorderManager::All() {
  std::vector<rtcbase::scoped_refptr<MediaRecorder>> all;
  rtc::CritScope hold = recorders_.lock();
  for (auto& entry : recorders_)
    all.push_back(entry.second);
  return all;
}

int MediaRecorderManager::StopRecorderAll() {
  // Stopped outside the table's lock: a recorder detaches through the
  // session, which may ask the table again.
  std::vector<rtcbase::scoped_refptr<MediaRecorder>> all = All();
  recorders_.clear();
  for (auto& recorder : all)
    recorder->Stop();
  return 0;
}

void MediaRecorderManager::DetachAllRecorderMedias() {
  for (auto& recorder : All())
    recorder->DetachAllMedias();
}

void MediaRecorderManager::NodifyVideoOn(const MediaId& id, bool isLocal) {
  for (auto& recorder : All())
    recorder->VideoOn(id, isLocal);
}

void MediaRecorderManager::NodifyVideoOff(const MediaId& id, bool) {
  for (auto& recorder : All())
    recorder->VideoOff(id);
}

void MediaRecorderManager::NodifyAudioOn(const MediaId& id, bool isLocal) {
  for (auto& recorder : All())
    recorder->AudioOn(id, isLocal);
}

void MediaRecorderManager::NodifyAudioOff(const MediaId& id, bool isLocal) {
  for (auto& recorder : All())
    recorder->AudioOff(id, isLocal);
}

}  // namespace rtcimp
