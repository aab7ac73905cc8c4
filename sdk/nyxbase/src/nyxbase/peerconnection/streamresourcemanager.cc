#include "src/nyxbase/peerconnection/streamresourcemanager.h"

#include "nyx/nyx_room.h"
#include "nyx/nyx_video_codec.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/logging.h"

namespace rtcimp {

namespace {

constexpr int kNotFound = 1011;
constexpr char kUnpub[] = "rtcimp::StreamResourceManager::UnpubStreamResource";
constexpr char kUnsub[] = "rtcimp::StreamResourceManager::UnsubStreamResource";

}  // namespace

int toMediaType(int32_t type) {
  switch (type) {
    case room_pdu::audio:
      return MediaId::kAudio;
    case room_pdu::video:
      return MediaId::kVideo;
    case room_pdu::desktop:
      return MediaId::kScreen;
    default:
      return MediaId::kUnknown;
  }
}

// H.265 streams announce 119; taking them for VP8 would make the subscriber
// expect the wrong decoder. A payload type outside the table is VP8.
vexo::nyx::VideoCodec toVideoCodec(int32_t payload) {
  const vexo::nyx::VideoCodecEntry* entry =
      vexo::nyx::FindVideoCodecByPayload(payload);
  return entry ? entry->codec : vexo::nyx::codec_vp8;
}

rtcbase::scoped_refptr<StreamResourceManager> StreamResourceManager::Create(
    vexo::nyx::IRoom* room) {
  return new rtcbase::RefCountedObject<StreamResourceManager>(room);
}

StreamResourceManager::StreamResourceManager(vexo::nyx::IRoom* room)
    : ids_(IDFactory::Create()), factory_(StreamFactory::Create()), room_(room) {
  RTLOG(LS_INFO) << "rtcimp::StreamResourceManager::StreamResourceManager"
                 << " this=" << this;
}

StreamResourceManager::~StreamResourceManager() {
  RTLOG(LS_INFO) << "rtcimp::StreamResourceManager::~StreamResourceManager"
                 << " this=" << this;
}

rtcbase::scoped_refptr<StreamResource> StreamResourceManager::GetStreamResource(
    const MediaId& id) {
  rtc::CritScope cs(&lock_);
  auto it = resources_.find(id);
  return it == resources_.end() ? nullptr : it->second;
}

void StreamResourceManager::StoreStreamResource(
    const rtcbase::scoped_refptr<StreamResource>& r) {
  if (!r)
    return;
  rtc::CritScope cs(&lock_);
  resources_[r->mediaId] = r;
}

bool StreamResourceManager::isPubedStream(const MediaId& id) {
  auto r = GetStreamResource(id);
  return r && r->isPubed();
}

bool StreamResourceManager::isSubedStream(const MediaId& id) {
  auto r = GetStreamResource(id);
  return r && r->isSubed();
}

bool StreamResourceManager::isPreviewStream(const MediaId& id) {
  auto r = GetStreamResource(id);
  return r && r->isPreview();
}

bool StreamResourceManager::isLocalStream(const MediaId& id) {
  auto r = GetStreamResource(id);
  return r && r->isLocal();
}

bool StreamResourceManager::isRemoteStream(const MediaId& id) {
  auto r = GetStreamResource(id);
  return r && r->isRemote();
}

bool StreamResourceManager::isUnpublishingStream(const MediaId& id) {
  auto r = GetStreamResource(id);
  return r && r->isUnpublishing();
}

}  // namespace rtcimp

namespace rtcimp {

void StreamResourceManager::Report(const std::string& text, int32_t level) {
  if (room_)
    room_->createLogPduMsg(text, level, 0);
}

rtcbase::scoped_refptr<StreamResource>
StreamResourceManager::CreateRemoteStreamResource(
    const MediaId& id,
    const room_pdu::RoomResourceInfo& info) {
  if (auto existing = GetStreamResource(id))
    return existing;
  auto r = StreamResource::Create(id);
  r->setRemote();
  r->markRemotePubed();
  r->setResourceInfo(info);
  r->setOptions(vexo::nyx::PublishVideoOptions(
      static_cast<unsigned int>(info.publishqualities())));
  const room_pdu::MediaStream* layers[] = {
      &info.stream(), &info.stream_assist1(), &info.stream_assist2()};
  if (info.publishqualities() == 0) {
    // The main description's payload names the codec of every layer.
    const vexo::nyx::VideoCodec codec = toVideoCodec(info.stream().payload());
    for (int i = 0; i < 3; ++i) {
      if (layers[i]->stream_name().empty())
        continue;
      vexo::nyx::CameraCapability cap(layers[i]->width(), layers[i]->height(),
                                      layers[i]->frame_rate());
      r->setStreamOptions(static_cast<vexo::nyx::StreamType>(i), cap, codec);
    }
  }
  for (const room_pdu::MediaStream* layer : layers) {
    if (!layer->stream_name().empty())
      ids_->SetRemoteMediaId(id, layer->stream_name());
  }
  StoreStreamResource(r);
  return r;
}

void StreamResourceManager::DeleteStreamResource(const MediaId& id) {
  auto r = GetStreamResource(id);
  if (!r)
    return;
  // By the resource's own type: a caller's media id may carry none, and a
  // microphone shares no capture with a camera of the same device id.
  if (r->isLocal() && r->mediaId.type != MediaId::kAudio) {
    std::string real = GetRealDeviceIdByFakeId(id.deviceId);
    factory_->StopVideoCapture(real.empty() ? id.deviceId : real);
  }
  RemoveSsrc(r);
  rtc::CritScope cs(&lock_);
  resources_.erase(id);
}

void StreamResourceManager::UnpubStreamResource(const MediaId& id) {
  auto r = GetStreamResource(id);
  if (!r) {
    const std::string text = "not found a pubed stream resource." + toString(id);
    RTLOG(LS_INFO) << kUnpub << ": " << text << " this=" << this;
    Report(std::string(kUnpub) + ":" + text, 2);
    return;
  }
  if (r->isLocal() && r->isUnpublishing()) {
    r->clearUnpublishing();
  }
  if (r->isRemote() && r->isSubed()) {
    // The subscription goes on until it is ended.
    r->clearRemotePubed();
    return;
  }
  if (r->isPubed())
    DeleteStreamResource(id);
}

void StreamResourceManager::UnsubStreamResource(const MediaId& id) {
  auto r = GetStreamResource(id);
  if (!r) {
    const std::string text = "not found a subed stream resource." + toString(id);
    RTLOG(LS_INFO) << kUnsub << ": " << text << " this=" << this;
    Report(std::string(kUnsub) + ":" + text, 2);
    return;
  }
  r->removeTrack(r->getSubTrackId());
  r->clearStatus();
  r->setSubTrackId(std::string());
  if (!r->isPubed())
    DeleteStreamResource(id);
}

MediaId StreamResourceManager::GetMediaIdByTrackId(const std::string& trackId) {
  return ids_->GetMediaId(trackId);
}

void StreamResourceManager::SetSsrcMediaId(uint32_t ssrc, const MediaId& id) {
  rtc::CritScope cs(&lock_);
  ssrcs_[ssrc] = id;
}

MediaId StreamResourceManager::GetMediaIdBySsrc(uint32_t ssrc) {
  rtc::CritScope cs(&lock_);
  auto it = ssrcs_.find(ssrc);
  return it == ssrcs_.end() ? MediaId() : it->second;
}

void StreamResourceManager::RemoveSsrc(
    const rtcbase::scoped_refptr<StreamResource>& r) {
  if (!r)
    return;
  rtc::CritScope cs(&lock_);
  ssrcs_.erase(r->getSubedSsrc());
  r->setSubedSsrc(0);
}

void StreamResourceManager::BackupStreamResources() {
  rtc::CritScope cs(&lock_);
  backup_ = resources_;
}

bool StreamResourceManager::hasBackupStreamResources() {
  rtc::CritScope cs(&lock_);
  return !backup_.empty();
}

rtcbase::scoped_refptr<StreamResource>
StreamResourceManager::GetBackupStreamResource(const MediaId& id) {
  rtc::CritScope cs(&lock_);
  auto it = backup_.find(id);
  return it == backup_.end() ? nullptr : it->second;
}

void StreamResourceManager::RemoveBackupStreamResource(const MediaId& id) {
  rtc::CritScope cs(&lock_);
  backup_.erase(id);
}

void StreamResourceManager::TakeBackupRemoteMediaIds(
    std::vector<MediaId>& video,
    std::vector<MediaId>& audio,
    std::vector<MediaId>& desktop) {
  rtc::CritScope cs(&lock_);
  for (const auto& entry : backup_) {
    const StreamResource& r = *entry.second;
    if (!r.isRemote())
      continue;
    switch (r.streamType()) {
      case room_pdu::video:
        video.push_back(r.mediaId);
        break;
      case room_pdu::audio:
        audio.push_back(r.mediaId);
        break;
      case room_pdu::desktop:
        desktop.push_back(r.mediaId);
        break;
      default:
        break;
    }
  }
  backup_.clear();
}

int StreamResourceManager::GetVideoQuality(const MediaId& id,
                                           vexo::nyx::CameraCapability& out) {
  auto r = GetStreamResource(id);
  if (r) {
    const vexo::nyx::PublishVideoOptions& o = r->getOptions();
    if (o.hasMainStream() || o.hasAssist1() || o.hasAssist2()) {
      out = o.getStreamCapability(o.hasMainStream()  ? vexo::nyx::stream_main
                                  : o.hasAssist1() ? vexo::nyx::stream_assist1
                                                   : vexo::nyx::stream_assist2);
      return 0;
    }
  }
  LOG_T_F(LS_ERROR) << "Not found stream resource by mediaId, "
                    << toString(id);
  return kNotFound;
}

void StreamResourceManager::GetPubedMediaIds(int32_t type,
                                             std::vector<MediaId>& out) {
  rtc::CritScope cs(&lock_);
  for (const auto& entry : resources_) {
    const StreamResource& r = *entry.second;
    if (r.isLocal() && r.isPubed() && r.streamType() == type)
      out.push_back(r.mediaId);
  }
}

void StreamResourceManager::GetPubedStreams(
    std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>>& out) {
  rtc::CritScope cs(&lock_);
  for (const auto& entry : resources_) {
    if (entry.second->isLocal() && entry.second->isPubed())
      out.push_back(entry.second->getStream());
  }
}

void StreamResourceManager::CopyPubedStreamResources(
    std::map<MediaId, rtcbase::scoped_refptr<StreamResource>>& target) {
  rtc::CritScope cs(&lock_);
  for (const auto& entry : resources_) {
    if (entry.second->isLocal() && entry.second->isPubed())
      target[entry.first] = entry.second;
  }
}

void StreamResourceManager::GetSubedMediaIds(int32_t type,
                                             std::vector<MediaId>& out) {
  rtc::CritScope cs(&lock_);
  for (const auto& entry : resources_) {
    const StreamResource& r = *entry.second;
    if (r.isRemote() && r.isSubed() && r.streamType() == type)
      out.push_back(r.mediaId);
  }
}

void StreamResourceManager::GetAllSubedMediaIds(std::vector<MediaId>& out) {
  rtc::CritScope cs(&lock_);
  for (const auto& entry : resources_) {
    if (entry.second->isRemote() && entry.second->isSubed())
      out.push_back(entry.second->mediaId);
  }
}

void StreamResourceManager::GetRemoteMediaIds(std::vector<MediaId>& out) {
  rtc::CritScope cs(&lock_);
  for (const auto& entry : resources_) {
    if (entry.second->isRemote())
      out.push_back(entry.second->mediaId);
  }
}

}  // namespace rtcimp
