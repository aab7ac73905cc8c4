/*
 * Builds track ids from a participant's user and device ids and keeps the table that leads back
 * from a track id to its media id. Creating a local id also enters it in local_ids_, the set that
 * SetRemoteMediaId consults before it writes. One lock covers both containers, so other threads
 * see the two writes of a creation together.
 */
#include "src/nyxbase/peerconnection/trackidfactory.h"

namespace rtcimp {

rtcbase::scoped_refptr<IDFactory> IDFactory::Create() {
  return new rtcbase::RefCountedObject<IDFactory>();
}

IDFactory::IDFactory() {}

IDFactory::~IDFactory() {}

std::string IDFactory::CreateVideoTrackId(const MediaId& id, int streamIndex) {
  std::string track = id.userId + id.deviceId;
  switch (streamIndex) {
    case 0:
      track += "_main";
      break;
    case 1:
      track += "_ass1";
      break;
    case 2:
      track += "_ass2";
      break;
    default:
      break;
  }
  rtc::CritScope cs(&lock_);
  ids_[track] = id;
  local_ids_.insert(track);
  return track;
}

std::string IDFactory::CreateAudioTrackId(const MediaId& id) {
  rtc::CritScope cs(&lock_);
  ids_[id.deviceId] = id;
  local_ids_.insert(id.deviceId);
  return id.deviceId;
}

MediaId IDFactory::GetMediaId(const std::string& trackId) {
  rtc::CritScope cs(&lock_);
  return ids_[trackId];
}

void IDFactory::SetMediaId(const MediaId& id, const std::string& trackId) {
  rtc::CritScope cs(&lock_);
  ids_[trackId] = id;
}

bool IDFactory::SetRemoteMediaId(const MediaId& owner,
                                 const std::string& trackId) {
  // An empty user id would be a prefix of every track id, so it is refused outright.
  if (owner.userId.empty() || trackId.compare(0, owner.userId.size(),
                                              owner.userId) != 0)
    return false;
  rtc::CritScope cs(&lock_);
  if (local_ids_.count(trackId))
    return false;
  ids_[trackId] = owner;
  return true;
}

}  // namespace rtcimp
