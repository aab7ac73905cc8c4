#pragma once

// Names every local track (its track id) and remembers which medium a track
// id belongs to, so that statistics and remote streams map back to a
// participant's device. Safe to call from several threads.

#include <map>
#include <set>
#include <string>

#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/rtrefcount.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

class IDFactory : public rtcbase::RefCountInterface {
 public:
  static rtcbase::scoped_refptr<IDFactory> Create();

  // User id + device id + "_main" (index 0), "_ass1" (1), "_ass2" (2), or
  // nothing (any other index); recorded as the id of |id|.
  std::string CreateVideoTrackId(const MediaId& id, int streamIndex);
  // The device id; recorded as the id of |id|.
  std::string CreateAudioTrackId(const MediaId& id);
  // An unknown track id is recorded with an empty media id, which is
  // returned.
  MediaId GetMediaId(const std::string& trackId);
  // Records or replaces.
  void SetMediaId(const MediaId& id, const std::string& trackId);
  // A track id that |owner| announces for its remote stream: recorded only
  // when it begins with the owner's user id and names no local track, so a
  // participant cannot take over another's ids or ours. False when refused.
  bool SetRemoteMediaId(const MediaId& owner, const std::string& trackId);

 protected:
  IDFactory();
  ~IDFactory() override;

 private:
  rtc::CriticalSection lock_;
  std::map<std::string, MediaId> ids_;
  std::set<std::string> local_ids_;
};

}  // namespace rtcimp
