#pragma once

// The stream resources of one room, keyed by media id, and the status
// questions the stream sessions and the task queue ask of them.

#include <list>
#include <map>
#include <string>
#include <vector>

#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_room.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/streamfactory.h"
#include "src/nyxbase/peerconnection/streamresource.h"
#include "src/nyxbase/peerconnection/trackidfactory.h"
#include "src/nyxbase/rtrefcount.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

// room_pdu::MediaType to the media id's type: 2 audio, 1 video, 3 screen.
int toMediaType(int32_t type);
// An RTP payload type to the codec: 100 VP8, 107 and 120 H.264, 101 VP9,
// 119 H.265; VP8 for any other.
vexo::nyx::VideoCodec toVideoCodec(int32_t payload);

class StreamResourceManager : public rtcbase::RefCountInterface {
 public:
  // |room| may be null; it is not owned.
  static rtcbase::scoped_refptr<StreamResourceManager> Create(
      vexo::nyx::IRoom* room);

  rtcbase::scoped_refptr<StreamResource> GetStreamResource(const MediaId& id);

  // False for a media id without a resource.
  bool isPubedStream(const MediaId& id);
  bool isSubedStream(const MediaId& id);
  bool isPreviewStream(const MediaId& id);
  bool isLocalStream(const MediaId& id);
  bool isRemoteStream(const MediaId& id);
  bool isUnpublishingStream(const MediaId& id);

  vexo::nyx::IRoom* room() const { return room_; }

  // Local media. Each returns the resource the media id already has,
  // unchanged, when there is one. A creation that makes no track stores
  // nothing, so that a later call may try again.
  //
  // The microphone: null when its track cannot be made.
  rtcbase::scoped_refptr<StreamResource> CreateAudioStreamResource(
      const MediaId& id);
  // A camera's (or a fed capturer's) main layer in preview; null when its
  // track cannot be made.
  rtcbase::scoped_refptr<StreamResource> CreatePreviewResource(
      const MediaId& id,
      const vexo::nyx::PublishVideoOptions& options,
      vexo::nyx::FakeVideoCapturer* capturer);
  // A camera's layers (the main one always tried, the assist layers the
  // options have); also when no layer could be made, then not stored.
  rtcbase::scoped_refptr<StreamResource> CreateVideoStreamResource(
      const MediaId& id,
      const vexo::nyx::PublishVideoOptions& options);
  rtcbase::scoped_refptr<StreamResource> CreateVideoStreamResource(
      const MediaId& id,
      const vexo::nyx::PublishVideoOptions& options,
      vexo::nyx::FakeVideoCapturer* capturer);
  // A screen at 1920x1080 and screenFrameRate; stored only with its track.
  rtcbase::scoped_refptr<StreamResource> CreateScreenStreamResource(
      const MediaId& id);
  // Moves a local camera to the device of |to|: the new resource takes the
  // old one's state, options, stream and track ids, captures at least as
  // large as the old capture ran, and replaces the old resource, whose
  // capture stops. Without a track made the old resource stays.
  rtcbase::scoped_refptr<StreamResource> CreateSwitchVideoResource(
      const MediaId& from,
      const MediaId& to);
  // Resizes layer |layer| (0 main, 1, 2 assist) of a local video; with
  // |changeCap| (or a larger size) the camera is reopened. The layer keeps
  // its codec. 0; 1011 without resource, layer or track; 1015 for a remote
  // resource.
  int ChangeVideoQuality(const MediaId& id,
                         int layer,
                         vexo::nyx::CameraCapability& capability,
                         bool changeCap);

  StreamFactory* streamFactory() const { return factory_.get(); }
  int32_t screenFrameRate() const { return screenFrameRate_; }
  // The frame rate of screen captures made from now on (session option 12).
  void setScreenFrameRate(int32_t fps) { screenFrameRate_ = fps; }

  // A remote participant's announced medium: remote, published by its
  // owner, with the announced layers (rebuilt from the descriptions when
  // the announcement carries no quality word). An existing resource is
  // returned unchanged.
  rtcbase::scoped_refptr<StreamResource> CreateRemoteStreamResource(
      const MediaId& id,
      const room_pdu::RoomResourceInfo& info);
  // Erases the resource and its ssrc entry; a local camera or screen also
  // lets its capture go.
  void DeleteStreamResource(const MediaId& id);
  // The owner stopped publishing, or our unpublish went through.
  void UnpubStreamResource(const MediaId& id);
  // Our subscription ended.
  void UnsubStreamResource(const MediaId& id);

  // An unknown track id gives an empty media id.
  MediaId GetMediaIdByTrackId(const std::string& trackId);
  void SetSsrcMediaId(uint32_t ssrc, const MediaId& id);
  MediaId GetMediaIdBySsrc(uint32_t ssrc);
  void RemoveSsrc(const rtcbase::scoped_refptr<StreamResource>& r);

  // Before the room's streams are restored after a reconnection.
  void BackupStreamResources();
  bool hasBackupStreamResources();
  rtcbase::scoped_refptr<StreamResource> GetBackupStreamResource(
      const MediaId& id);
  void RemoveBackupStreamResource(const MediaId& id);
  // The remote media left in the backup by the main layer's type (video,
  // audio, desktop); empties the backup.
  void TakeBackupRemoteMediaIds(std::vector<MediaId>& video,
                                std::vector<MediaId>& audio,
                                std::vector<MediaId>& desktop);

  // The capability of the first layer the options have (main, assist1,
  // assist2); 1011 with |out| untouched when there is none.
  int GetVideoQuality(const MediaId& id, vexo::nyx::CameraCapability& out);

  // Local, published resources whose main description has |type|.
  void GetPubedMediaIds(int32_t type, std::vector<MediaId>& out);
  // The stream of every local, published resource (null entries possible).
  void GetPubedStreams(
      std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>>& out);
  void CopyPubedStreamResources(
      std::map<MediaId, rtcbase::scoped_refptr<StreamResource>>& target);
  void GetSubedMediaIds(int32_t type, std::vector<MediaId>& out);
  void GetAllSubedMediaIds(std::vector<MediaId>& out);
  void GetRemoteMediaIds(std::vector<MediaId>& out);

  IDFactory* idFactory() const { return ids_.get(); }

 protected:
  explicit StreamResourceManager(vexo::nyx::IRoom* room);
  ~StreamResourceManager() override;

  // Stores |resource| under its media id, replacing any other.
  void StoreStreamResource(const rtcbase::scoped_refptr<StreamResource>& r);

 private:
  using ResourceMap = std::map<MediaId, rtcbase::scoped_refptr<StreamResource>>;

  void Report(const std::string& text, int32_t level);
  // A log line of |method| at |severity|, reported to the room at |level|.
  void LogAndReport(const char* method,
                    const std::string& text,
                    bool error,
                    int32_t level);
  // A video track of |label| for |id|'s device (its real id), or over the
  // fed capturer; null when it cannot be made.
  StreamResource::Track CreateLocalVideoTrack(
      const std::string& label,
      const MediaId& id,
      vexo::nyx::CameraCapability capability,
      vexo::nyx::FakeVideoCapturer* capturer);
  // Fills |r|'s three layer slots: tracks named after |labelId| capture
  // |id|'s device; the main layer at least |minimum| when that is larger.
  void CreateLayerTracks(const MediaId& labelId,
                         const MediaId& id,
                         const vexo::nyx::PublishVideoOptions& options,
                         StreamResource* r,
                         const vexo::nyx::CameraCapability& minimum,
                         vexo::nyx::FakeVideoCapturer* capturer);

  rtc::CriticalSection lock_;
  ResourceMap resources_;
  ResourceMap backup_;
  std::map<uint32_t, MediaId> ssrcs_;
  rtcbase::scoped_refptr<IDFactory> ids_;
  rtcbase::scoped_refptr<StreamFactory> factory_;
  vexo::nyx::IRoom* room_;
  int32_t screenFrameRate_ = 10;
};

}  // namespace rtcimp
