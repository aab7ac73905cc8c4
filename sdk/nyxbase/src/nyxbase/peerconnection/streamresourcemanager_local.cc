// The local side of the stream resources: microphones, cameras, screens
// and fed capturers become tracks through the stream factory.

#include <string>

#include "src/nyxbase/capture/videocaptureproxy.h"
#include "src/nyxbase/peerconnection/streamresourcemanager.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "webrtc/base/logging.h"

namespace rtcimp {

namespace {

constexpr int kNotFound = 1011;
constexpr int kWrongStatus = 1015;
constexpr char kChangeQuality[] =
    "rtcimp::StreamResourceManager::ChangeVideoQuality";
constexpr char kSwitch[] =
    "rtcimp::StreamResourceManager::CreateSwitchVideoResource";

const vexo::nyx::StreamType kLayers[] = {vexo::nyx::stream_main,
                                         vexo::nyx::stream_assist1,
                                         vexo::nyx::stream_assist2};

bool HasLayer(const vexo::nyx::PublishVideoOptions& o, int layer) {
  switch (layer) {
    case 0:
      return o.hasMainStream();
    case 1:
      return o.hasAssist1();
    case 2:
      return o.hasAssist2();
    default:
      return false;
  }
}

// A local video resource with |options|; encoded frames fed by the
// application are sent as they come.
rtcbase::scoped_refptr<StreamResource> NewLocalVideo(
    const MediaId& id,
    const vexo::nyx::PublishVideoOptions& options,
    vexo::nyx::FakeVideoCapturer* capturer) {
  auto r = StreamResource::Create(id);
  r->setLocal();
  r->setOptions(options);
  if (capturer && capturer->getFourFormat() == vexo::nyx::FOURCC_H264)
    r->setNeedEncode(false);
  return r;
}

// What the running capture of |stream|'s first video track delivers; zero
// when nothing runs.
vexo::nyx::CameraCapability RunningCapability(
    webrtc::MediaStreamInterface* stream) {
  vexo::nyx::CameraCapability cap;
  if (!stream)
    return cap;
  webrtc::VideoTrackVector tracks = stream->GetVideoTracks();
  if (tracks.empty() || !tracks[0]->GetSource())
    return cap;
  cricket::VideoCapturer* capturer = tracks[0]->GetSource()->GetVideoCapturer();
  const cricket::VideoFormat* format =
      capturer ? capturer->GetCaptureFormat() : nullptr;
  if (!format)
    return cap;
  cap.width = format->width;
  cap.height = format->height;
  cap.maxFPS = format->interval > 0
                   ? static_cast<int32_t>(1000000000 / format->interval)
                   : 0;
  return cap;
}

}  // namespace

void StreamResourceManager::LogAndReport(const char* method,
                                         const std::string& text,
                                         bool error,
                                         int32_t level) {
  if (error)
    RTLOG(LS_ERROR) << method << ": " << text << " this=" << this;
  else
    RTLOG(LS_INFO) << method << ": " << text << " this=" << this;
  Report(std::string(method) + ":" + text, level);
}

StreamResource::Track StreamResourceManager::CreateLocalVideoTrack(
    const std::string& label,
    const MediaId& id,
    vexo::nyx::CameraCapability capability,
    vexo::nyx::FakeVideoCapturer* capturer) {
  std::string real = GetRealDeviceIdByFakeId(id.deviceId);
  if (real.empty()) {
    real = id.deviceId;
    SetFakeRealDeviceId(id.deviceId, real);
  }
  const bool screen = id.type == MediaId::kScreen;
  if (capturer) {
    return factory_->CreateVideoTrack(label, real, AsVideoCapturer(capturer),
                                      capability, screen);
  }
  return factory_->CreateVideoTrack(label, real, capability, screen);
}

void StreamResourceManager::CreateLayerTracks(
    const MediaId& labelId,
    const MediaId& id,
    const vexo::nyx::PublishVideoOptions& options,
    StreamResource* r,
    const vexo::nyx::CameraCapability& minimum,
    vexo::nyx::FakeVideoCapturer* capturer) {
  const vexo::nyx::CameraCapability main =
      options.getStreamCapability(vexo::nyx::stream_main);
  vexo::nyx::CameraCapability create = main;
  if (minimum.isValid() &&
      static_cast<uint32_t>(minimum.width) >
          static_cast<uint32_t>(main.width) &&
      static_cast<uint32_t>(minimum.height) >
          static_cast<uint32_t>(main.height))
    create = minimum;
  StreamResource::Track tracks[3];
  tracks[0] = CreateLocalVideoTrack(ids_->CreateVideoTrackId(labelId, 0), id,
                                    create, capturer);
  if (tracks[0]) {
    r->setStreamOptions(vexo::nyx::stream_main, main,
                        options.getStreamCodec(vexo::nyx::stream_main));
  }
  for (int layer = 1; layer < 3; ++layer) {
    if (!HasLayer(options, layer))
      continue;
    const vexo::nyx::CameraCapability cap =
        options.getStreamCapability(kLayers[layer]);
    tracks[layer] = CreateLocalVideoTrack(
        ids_->CreateVideoTrackId(labelId, layer), id, cap, capturer);
    if (tracks[layer]) {
      r->setStreamOptions(kLayers[layer], cap,
                          options.getStreamCodec(kLayers[layer]));
    }
  }
  r->setTrackAt(0, tracks[0]);
  r->setTrackAt(1, tracks[1]);
  r->setTrackAt(2, tracks[2]);
}

rtcbase::scoped_refptr<StreamResource>
StreamResourceManager::CreateAudioStreamResource(const MediaId& id) {
  if (auto existing = GetStreamResource(id))
    return existing;
  auto r = StreamResource::Create(id);
  webrtc::FakeConstraints constraints = factory_->getAudioConstraints();
  auto track =
      factory_->CreateAudioTrack(ids_->CreateAudioTrackId(id), &constraints);
  if (!track) {
    LOG_T_F(LS_ERROR) << "Create audio track failed.";
    return nullptr;
  }
  r->setTrackAt(0, track);
  r->setLocal();
  StoreStreamResource(r);
  return r;
}

rtcbase::scoped_refptr<StreamResource>
StreamResourceManager::CreatePreviewResource(
    const MediaId& id,
    const vexo::nyx::PublishVideoOptions& options,
    vexo::nyx::FakeVideoCapturer* capturer) {
  if (auto existing = GetStreamResource(id))
    return existing;
  auto r = NewLocalVideo(id, options, capturer);
  r->setPreview();
  const vexo::nyx::CameraCapability main =
      options.getStreamCapability(vexo::nyx::stream_main);
  auto track = CreateLocalVideoTrack(ids_->CreateVideoTrackId(id, 0), id, main,
                                     capturer);
  if (!track) {
    LOG_T_F(LS_ERROR) << "Create video track failed." << toString(id);
    return nullptr;
  }
  r->setTrackAt(0, track);
  if (main.isValid()) {
    r->setStreamOptions(vexo::nyx::stream_main, main,
                        options.getStreamCodec(vexo::nyx::stream_main));
  }
  StoreStreamResource(r);
  return r;
}

rtcbase::scoped_refptr<StreamResource>
StreamResourceManager::CreateVideoStreamResource(
    const MediaId& id,
    const vexo::nyx::PublishVideoOptions& options) {
  return CreateVideoStreamResource(id, options, nullptr);
}

rtcbase::scoped_refptr<StreamResource>
StreamResourceManager::CreateVideoStreamResource(
    const MediaId& id,
    const vexo::nyx::PublishVideoOptions& options,
    vexo::nyx::FakeVideoCapturer* capturer) {
  if (auto existing = GetStreamResource(id))
    return existing;
  auto r = NewLocalVideo(id, options, capturer);
  CreateLayerTracks(id, id, options, r.get(), vexo::nyx::CameraCapability(),
                    capturer);
  // A resource kept without tracks would be handed back to every retry.
  if (r->hasTrack())
    StoreStreamResource(r);
  return r;
}

rtcbase::scoped_refptr<StreamResource>
StreamResourceManager::CreateScreenStreamResource(const MediaId& id) {
  if (auto existing = GetStreamResource(id))
    return existing;
  auto r = StreamResource::Create(id);
  vexo::nyx::CameraCapability cap(1920, 1080, screenFrameRate_);
  r->setTrackAt(0, factory_->CreateVideoTrack(
                       ids_->CreateVideoTrackId(id, 0),
                       GetRealDeviceIdByFakeId(id.deviceId), cap, true));
  r->setLocal();
  if (r->hasTrack())
    StoreStreamResource(r);
  return r;
}

rtcbase::scoped_refptr<StreamResource>
StreamResourceManager::CreateSwitchVideoResource(const MediaId& from,
                                                 const MediaId& to) {
  auto old = GetStreamResource(from);
  if (!old) {
    RTLOG(LS_INFO) << kSwitch << ": Not found streamResource by fromMediaId."
                   << " this=" << this;
    return nullptr;
  }
  auto r = StreamResource::Create(to);
  r->setLocal();
  r->setStatus(old->getStatus());
  r->setPending(old->getPending());
  r->setRemotePubed(old->getRemotePubed());
  r->setOptions(old->getOptions());
  r->setResourceInfo(old->resourceInfo());
  const rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
      old->getStream();
  r->setStream(stream);
  StoreStreamResource(r);

  const vexo::nyx::CameraCapability prior = RunningCapability(stream.get());
  // The new tracks keep the ids the room knows. An old resource whose main
  // layer could not be made names them after its first track; one without
  // any track after itself.
  MediaId labelId = from;
  for (int layer = 0; layer < 3; ++layer) {
    if (StreamResource::Track t = old->getTrack(layer)) {
      labelId = ids_->GetMediaId(t->GetId());
      break;
    }
  }
  if (labelId.userId.empty() && labelId.deviceId.empty())
    labelId = from;
  const vexo::nyx::PublishVideoOptions options = r->getOptions();
  CreateLayerTracks(labelId, to, options, r.get(), prior, nullptr);
  if (r->hasTrack()) {
    DeleteStreamResource(from);
  } else {
    rtc::CritScope cs(&lock_);
    resources_.erase(to);
  }

  if (prior.isValid()) {
    vexo::nyx::CameraCapability main =
        r->getOptions().getStreamCapability(vexo::nyx::stream_main);
    if (main.isValid() &&
        (main.width != prior.width || main.height != prior.height)) {
      ChangeVideoQuality(to, 0, main, false);
    }
    RTLOG(LS_INFO) << kSwitch << ": prorityCap:" << prior.width << "x"
                   << prior.height << " " << prior.maxFPS
                   << " maincap:" << main.width << "x" << main.height << " "
                   << main.maxFPS << " this=" << this;
  }
  return r;
}

int StreamResourceManager::ChangeVideoQuality(
    const MediaId& id,
    int layer,
    vexo::nyx::CameraCapability& capability,
    bool changeCap) {
  auto r = GetStreamResource(id);
  if (!r) {
    LogAndReport(kChangeQuality,
                 "Not found stream resource by mediaId, " + toString(id), true,
                 3);
    return kNotFound;
  }
  if (!r->isLocal()) {
    LogAndReport(
        kChangeQuality,
        "Can't change remote stream's quality by mediaId, " + toString(id),
        true, 3);
    return kWrongStatus;
  }
  LogAndReport(kChangeQuality,
               "deviceId:" + id.deviceId + ",type=" + std::to_string(layer) +
                   " quality:" + std::to_string(capability.width) +
                   " quality:" + std::to_string(capability.height) +
                   " changeCap:" + (changeCap ? "1" : "0"),
               false, 2);
  if (layer < 0 || layer > 2) {
    LogAndReport(kChangeQuality,
                 "Not found stream type, type = " + std::to_string(layer), true,
                 3);
    return kNotFound;
  }
  const StreamResource::Track track = r->getTrack(layer);
  if (!track) {
    LogAndReport(kChangeQuality,
                 "Not found stream by type, type = " + std::to_string(layer),
                 true, 3);
    return kNotFound;
  }
  const int changed = factory_->ChangeVideoQuality(
      GetRealDeviceIdByFakeId(id.deviceId),
      dynamic_cast<webrtc::VideoTrackInterface*>(track.get()), capability,
      changeCap);
  // A refusal (a screen's capturer, which has no output size to change, or
  // no capture format for the size) is the caller's answer, and a size
  // never applied must not be recorded as the layer's.
  if (changed != 0)
    return changed;
  if (HasLayer(r->getOptions(), layer)) {
    // The layer is still sent with the codec it was published with.
    r->setStreamOptions(kLayers[layer], capability,
                        r->getOptions().getStreamCodec(kLayers[layer]));
  }
  return 0;
}

}  // namespace rtcimp
