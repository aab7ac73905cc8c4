#pragma once

// One medium of one participant as a room's stream sessions see it: a local
// microphone, camera or screen, or a remote participant's published medium,
// with its tracks, layers, status and the room's description of it.

#include <stdint.h>

#include <string>

#include "nyx/nyx_video_options.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/rtrefcount.h"
#include "talk/app/webrtc/mediastreaminterface.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace rtcimp {

enum StreamKind : int32_t { kStreamKindNone = 0, kStreamLocal = 1, kStreamRemote = 2 };

enum StreamStatus : int32_t {
  StreamStatus_none = 0,
  StreamStatus_preview = 1,
  StreamStatus_pubed = 2,
  StreamStatus_subed = 3,
};

class StreamResource : public rtcbase::RefCountInterface {
 public:
  using Track = rtc::scoped_refptr<webrtc::MediaStreamTrackInterface>;

  static rtcbase::scoped_refptr<StreamResource> Create(const MediaId& id);

  // The kind, status, pending and encode flags and the description are
  // set on the SDK thread and read by connections and lists on delivery
  // threads: each is read and written under the lock.
  bool isLocal() const;
  bool isRemote() const;
  bool isPreview() const;
  bool isPubed() const;
  bool isSubed() const;
  bool isUnpublishing() const;
  bool hasTrack() const;
  // 0, 1 or 2: the first layer with a track; 0 without any.
  int firstTrackIndex() const;
  // The first set track of main, assist1, assist2; null when none.
  rtc::scoped_refptr<webrtc::VideoTrackInterface> getVideoTrack() const;

  void setLocal();
  void setRemote();
  void setPreview();
  void setPubed() { setStatus(StreamStatus_pubed); }
  void setSubed() { setStatus(StreamStatus_subed); }
  void clearStatus() { setStatus(StreamStatus_none); }
  int32_t getStatus() const;
  void setStatus(int32_t status);
  void markUnpublishing() { setPending(kUnpublishing); }
  void clearUnpublishing() { setPending(0); }
  int32_t getPending() const;
  void setPending(int32_t pending);
  void markRemotePubed() { setRemotePubed(1); }
  void clearRemotePubed() { setRemotePubed(0); }
  int32_t getRemotePubed() const;
  void setRemotePubed(int32_t pubed);
  bool needEncode() const;
  void setNeedEncode(bool need);
  void setResourceInfo(const room_pdu::RoomResourceInfo& info);
  // A copy: the description may be replaced meanwhile.
  room_pdu::RoomResourceInfo resourceInfo() const;
  // The main description's media type.
  int32_t streamType() const;

  // Adds (removes) every set track to (from) |stream|, as audio for an audio
  // medium; the resource keeps (drops) the stream.
  void attachToStream(webrtc::MediaStreamInterface* stream);
  void detachFromStream(webrtc::MediaStreamInterface* stream);
  // The stream it was attached to; null while detached. The sessions
  // attach and detach on the SDK thread while connections read it on
  // their delivery threads.
  rtc::scoped_refptr<webrtc::MediaStreamInterface> getStream() const;
  // Keeps |stream| without touching its tracks, as a switched camera takes
  // over the stream of the one it replaces.
  void setStream(rtc::scoped_refptr<webrtc::MediaStreamInterface> stream);
  // The layer whose announced stream name, else whose track, has |id|; 0.
  int getStreamIndex(const std::string& id) const;
  void setTrack(webrtc::MediaStreamTrackInterface* track);
  void removeTrack(const std::string& id);
  // Copies of the announced layer descriptions, with sdp_version 3.
  room_pdu::MediaStream getMediaStream(int layer) const;
  room_pdu::MediaStream getMediaStreamByName(const std::string& name) const;
  void LogState() const;

  // The tracks, the subscription's SSRC, level and layer name and the
  // publish options are set by the sessions and the manager on the SDK
  // thread while render managers, statistics and closing connections read
  // them on their own threads: each is read and written under the lock,
  // and read as a copy.
  // The track of |layer| (0 main, 1 assist1, 2 assist2); null for others.
  Track getTrack(int layer) const;
  Track getMainTrack() const { return getTrack(0); }
  Track getAssist1Track() const { return getTrack(1); }
  Track getAssist2Track() const { return getTrack(2); }
  // The id of the track of |layer|; empty without one.
  std::string getTrackId(int layer) const;
  // Sets the track of |layer|; other layers are ignored.
  void setTrackAt(int layer, Track track);
  uint32_t getSubedSsrc() const;
  void setSubedSsrc(uint32_t ssrc);
  int32_t getSubVideoLevel() const;
  void setSubVideoLevel(int32_t level);
  std::string getSubTrackId() const;
  void setSubTrackId(const std::string& id);
  vexo::nyx::PublishVideoOptions getOptions() const;
  void setOptions(const vexo::nyx::PublishVideoOptions& options);
  // Changes one layer of the options in place.
  void setStreamOptions(vexo::nyx::StreamType type,
                        const vexo::nyx::CameraCapability& capability,
                        vexo::nyx::VideoCodec codec);

  // Set at creation, before the resource is shared; never changed.
  const MediaId mediaId;

 protected:
  explicit StreamResource(const MediaId& id);
  ~StreamResource() override;

 private:
  static constexpr int32_t kUnpublishing = 4;

  mutable rtc::CriticalSection lock_;
  bool needEncode_ = true;                                   // lock_
  room_pdu::RoomResourceInfo info_;                          // lock_
  int32_t kind_ = kStreamKindNone;                           // lock_
  int32_t status_ = StreamStatus_none;                       // lock_
  int32_t pending_ = 0;                                      // lock_
  int32_t remotePubed_ = 0;                                  // lock_
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream_;  // lock_
  Track tracks_[3];                                          // lock_
  uint32_t subedSsrc_ = 0;                                   // lock_
  int32_t subVideoLevel_ = 4;                                // lock_
  std::string subTrackId_;                                   // lock_
  vexo::nyx::PublishVideoOptions options_;                   // lock_
};

}  // namespace rtcimp
