#include "src/nyxbase/peerconnection/mediarecorder.h"

#include <vector>

namespace rtcimp {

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

void MediaRecorderManager::AddRecorder(
    const rtcbase::scoped_refptr<MediaRecorder>& recorder) {
  if (recorder)
    recorders_[recorder->recorderId()] = recorder;
}

void MediaRecorderManager::StopRecorder(const std::string& recorderId) {
  rtcbase::scoped_refptr<MediaRecorder> recorder = recorders_.find(recorderId);
  if (!recorder)
    return;
  recorders_.erase(recorderId);
  recorder->Stop();
}

void MediaRecorderManager::StopRecorderAll() {
  // Stopped outside the table's lock: a recorder detaches through the
  // session, which may ask the table again.
  std::vector<rtcbase::scoped_refptr<MediaRecorder>> all;
  {
    rtc::CritScope hold = recorders_.lock();
    for (auto& entry : recorders_)
      all.push_back(entry.second);
    recorders_.clear();
  }
  for (auto& recorder : all)
    recorder->Stop();
}

void MediaRecorderManager::DetachAllRecorderMedias() {
  std::vector<rtcbase::scoped_refptr<MediaRecorder>> all;
  {
    rtc::CritScope hold = recorders_.lock();
    for (auto& entry : recorders_)
      all.push_back(entry.second);
  }
  for (auto& recorder : all)
    recorder->DetachAllMedias();
}

// No recorder takes media yet, so there is nobody to tell.
void MediaRecorderManager::NodifyVideoOn(const MediaId&, bool) {}
void MediaRecorderManager::NodifyVideoOff(const MediaId&, bool) {}
void MediaRecorderManager::NodifyAudioOn(const MediaId&, bool) {}
void MediaRecorderManager::NodifyAudioOff(const MediaId&, bool) {}

}  // namespace rtcimp
