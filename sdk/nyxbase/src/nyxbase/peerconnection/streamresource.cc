#include "src/nyxbase/peerconnection/streamresource.h"

#include <utility>

#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

constexpr uint32_t kSubscribeSdpVersion = 3;

// By the track's class: an audio track is never taken for a video track.
template <class T>
T* As(webrtc::MediaStreamTrackInterface* track) {
  return dynamic_cast<T*>(track);
}

}  // namespace

rtcbase::scoped_refptr<StreamResource> StreamResource::Create(
    const MediaId& id) {
  return new rtcbase::RefCountedObject<StreamResource>(id);
}

StreamResource::StreamResource(const MediaId& id) : mediaId(id) {}

StreamResource::~StreamResource() {}

bool StreamResource::isLocal() const {
  rtc::CritScope cs(&lock_);
  return kind_ == kStreamLocal;
}

bool StreamResource::isRemote() const {
  rtc::CritScope cs(&lock_);
  return kind_ == kStreamRemote;
}

bool StreamResource::isPreview() const {
  rtc::CritScope cs(&lock_);
  return status_ == StreamStatus_preview;
}

bool StreamResource::isPubed() const {
  rtc::CritScope cs(&lock_);
  return status_ == StreamStatus_pubed || remotePubed_ == 1;
}

bool StreamResource::isSubed() const {
  rtc::CritScope cs(&lock_);
  return status_ == StreamStatus_subed;
}

bool StreamResource::isUnpublishing() const {
  rtc::CritScope cs(&lock_);
  return pending_ == kUnpublishing;
}

void StreamResource::setLocal() {
  rtc::CritScope cs(&lock_);
  kind_ = kStreamLocal;
}

void StreamResource::setRemote() {
  rtc::CritScope cs(&lock_);
  kind_ = kStreamRemote;
}

void StreamResource::setPreview() {
  setStatus(StreamStatus_preview);
}

int32_t StreamResource::getStatus() const {
  rtc::CritScope cs(&lock_);
  return status_;
}

void StreamResource::setStatus(int32_t status) {
  rtc::CritScope cs(&lock_);
  status_ = status;
}

int32_t StreamResource::getPending() const {
  rtc::CritScope cs(&lock_);
  return pending_;
}

void StreamResource::setPending(int32_t pending) {
  rtc::CritScope cs(&lock_);
  pending_ = pending;
}

int32_t StreamResource::getRemotePubed() const {
  rtc::CritScope cs(&lock_);
  return remotePubed_;
}

void StreamResource::setRemotePubed(int32_t pubed) {
  rtc::CritScope cs(&lock_);
  remotePubed_ = pubed;
}

bool StreamResource::needEncode() const {
  rtc::CritScope cs(&lock_);
  return needEncode_;
}

void StreamResource::setNeedEncode(bool need) {
  rtc::CritScope cs(&lock_);
  needEncode_ = need;
}

void StreamResource::setResourceInfo(const room_pdu::RoomResourceInfo& info) {
  rtc::CritScope cs(&lock_);
  info_ = info;
}

room_pdu::RoomResourceInfo StreamResource::resourceInfo() const {
  rtc::CritScope cs(&lock_);
  return info_;
}

int32_t StreamResource::streamType() const {
  rtc::CritScope cs(&lock_);
  return info_.stream().type();
}

bool StreamResource::hasTrack() const {
  rtc::CritScope cs(&lock_);
  return tracks_[0] || tracks_[1] || tracks_[2];
}

int StreamResource::firstTrackIndex() const {
  rtc::CritScope cs(&lock_);
  for (int i = 0; i < 3; ++i) {
    if (tracks_[i])
      return i;
  }
  return 0;
}

rtc::scoped_refptr<webrtc::VideoTrackInterface> StreamResource::getVideoTrack()
    const {
  rtc::CritScope cs(&lock_);
  for (const Track& t : tracks_) {
    if (t)
      return As<webrtc::VideoTrackInterface>(t.get());
  }
  return nullptr;
}

StreamResource::Track StreamResource::getTrack(int layer) const {
  if (layer < 0 || layer > 2)
    return nullptr;
  rtc::CritScope cs(&lock_);
  return tracks_[layer];
}

std::string StreamResource::getTrackId(int layer) const {
  const Track track = getTrack(layer);
  return track ? track->GetId() : std::string();
}

void StreamResource::setTrackAt(int layer, Track track) {
  if (layer < 0 || layer > 2)
    return;
  // The track replaced goes after the lock is left: its last release may
  // reach the media engine.
  rtc::CritScope cs(&lock_);
  std::swap(tracks_[layer], track);
}

uint32_t StreamResource::getSubedSsrc() const {
  rtc::CritScope cs(&lock_);
  return subedSsrc_;
}

void StreamResource::setSubedSsrc(uint32_t ssrc) {
  rtc::CritScope cs(&lock_);
  subedSsrc_ = ssrc;
}

int32_t StreamResource::getSubVideoLevel() const {
  rtc::CritScope cs(&lock_);
  return subVideoLevel_;
}

void StreamResource::setSubVideoLevel(int32_t level) {
  rtc::CritScope cs(&lock_);
  subVideoLevel_ = level;
}

std::string StreamResource::getSubTrackId() const {
  rtc::CritScope cs(&lock_);
  return subTrackId_;
}

void StreamResource::setSubTrackId(const std::string& id) {
  rtc::CritScope cs(&lock_);
  subTrackId_ = id;
}

vexo::nyx::PublishVideoOptions StreamResource::getOptions() const {
  rtc::CritScope cs(&lock_);
  return options_;
}

void StreamResource::setOptions(const vexo::nyx::PublishVideoOptions& options) {
  rtc::CritScope cs(&lock_);
  options_ = options;
}

void StreamResource::setStreamOptions(
    vexo::nyx::StreamType type,
    const vexo::nyx::CameraCapability& capability,
    vexo::nyx::VideoCodec codec) {
  rtc::CritScope cs(&lock_);
  options_.setStreamOptions(type, capability, codec);
}

void StreamResource::attachToStream(webrtc::MediaStreamInterface* target) {
  // The tracks are copied out: adding them calls the stream's observers,
  // which must not run under the lock.
  Track tracks[3];
  {
    rtc::CritScope cs(&lock_);
    for (int i = 0; i < 3; ++i)
      tracks[i] = tracks_[i];
  }
  if (target && !mediaId.userId.empty() && !mediaId.deviceId.empty()) {
    for (const Track& t : tracks) {
      if (!t)
        continue;
      if (auto* audio = As<webrtc::AudioTrackInterface>(t.get()))
        target->AddTrack(audio);
      else if (auto* video = As<webrtc::VideoTrackInterface>(t.get()))
        target->AddTrack(video);
    }
  }
  rtc::CritScope cs(&lock_);
  stream_ = target;
}

void StreamResource::detachFromStream(webrtc::MediaStreamInterface* target) {
  Track tracks[3];
  {
    rtc::CritScope cs(&lock_);
    for (int i = 0; i < 3; ++i)
      tracks[i] = tracks_[i];
  }
  if (target && !mediaId.userId.empty() && !mediaId.deviceId.empty()) {
    for (const Track& t : tracks) {
      if (!t)
        continue;
      if (auto* audio = As<webrtc::AudioTrackInterface>(t.get()))
        target->RemoveTrack(audio);
      else if (auto* video = As<webrtc::VideoTrackInterface>(t.get()))
        target->RemoveTrack(video);
    }
  }
  rtc::CritScope cs(&lock_);
  stream_ = nullptr;
}

rtc::scoped_refptr<webrtc::MediaStreamInterface> StreamResource::getStream()
    const {
  rtc::CritScope cs(&lock_);
  return stream_;
}

void StreamResource::setStream(
    rtc::scoped_refptr<webrtc::MediaStreamInterface> stream) {
  rtc::CritScope cs(&lock_);
  stream_ = stream;
}

int StreamResource::getStreamIndex(const std::string& id) const {
  rtc::CritScope cs(&lock_);
  if (info_.has_stream() && info_.stream().stream_name() == id)
    return 0;
  if (info_.has_stream_assist1() && info_.stream_assist1().stream_name() == id)
    return 1;
  if (info_.has_stream_assist2() && info_.stream_assist2().stream_name() == id)
    return 2;
  for (int i = 0; i < 3; ++i) {
    if (tracks_[i] && tracks_[i]->GetId() == id)
      return i;
  }
  return 0;
}

void StreamResource::setTrack(webrtc::MediaStreamTrackInterface* track) {
  if (!track)
    return;
  Track replaced = track;
  // Re-entrant lock: the layer is chosen and set in one step.
  rtc::CritScope cs(&lock_);
  std::swap(tracks_[getStreamIndex(track->GetId())], replaced);
}

void StreamResource::removeTrack(const std::string& id) {
  Track removed[3];
  rtc::CritScope cs(&lock_);
  for (int i = 0; i < 3; ++i) {
    if (tracks_[i] && tracks_[i]->GetId() == id)
      std::swap(tracks_[i], removed[i]);
  }
}

room_pdu::MediaStream StreamResource::getMediaStream(int layer) const {
  room_pdu::MediaStream copy;
  rtc::CritScope cs(&lock_);
  if (layer == 0)
    copy = info_.stream();
  else if (layer == 1)
    copy = info_.stream_assist1();
  else if (layer == 2)
    copy = info_.stream_assist2();
  copy.set_sdp_version(kSubscribeSdpVersion);
  return copy;
}

room_pdu::MediaStream StreamResource::getMediaStreamByName(
    const std::string& name) const {
  room_pdu::MediaStream copy;
  rtc::CritScope cs(&lock_);
  for (const room_pdu::MediaStream* s :
       {&info_.stream(), &info_.stream_assist1(), &info_.stream_assist2()}) {
    if (s->stream_name() == name) {
      copy = *s;
      break;
    }
  }
  copy.set_sdp_version(kSubscribeSdpVersion);
  return copy;
}

void StreamResource::LogState() const {
  RTLOG(LS_INFO) << "rtcimp::StreamResource::LogState: StreamStatus:"
                 << ", isLocal = " << isLocal() << ", isRemote = " << isRemote()
                 << ", isPreview = " << isPreview()
                 << ", isPubed = " << isPubed() << ", isSubed = " << isSubed()
                 << ", subedssrc=" << getSubedSsrc() << " this=" << this;
}

}  // namespace rtcimp
