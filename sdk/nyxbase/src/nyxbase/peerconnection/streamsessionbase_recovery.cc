// Recovery of a stream session's media after its peer connection was
// rebuilt: the resources are remembered in the resource manager's backup,
// the publications are put on the new connection and announced again, and
// whatever remote medium has not come back when the recovery closes is
// reported as gone.

#include <map>
#include <vector>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/streamsessionbase_negotiation.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/thread.h"

namespace rtcimp {

namespace {

constexpr int kWrongState = 1015;
constexpr int kNetworkFailure = 1016;
constexpr int32_t kPubRoomResourceMsg = 2005;
constexpr int32_t kPriority = 0;
constexpr int32_t kToServer = 0;
// How long the remote media have to come back after a recovery starts.
constexpr int kRecoverResourceDelayMs = 60000;

}  // namespace

int StreamSessionBase::RecoverAllStreams() {
  RTLOG_THIS(LS_INFO) << "recover all streams";
  // Queued behind whatever waits: it runs once the new connection is up.
  m_taskManager->AsyncDoTask(CreateRecoverAllPublishMediasTask(), false,
                             false);
  m_resourceManager->BackupStreamResources();
  // The remote media come back as the media server announces them again;
  // the backup tells which of them were subscribed.
  std::vector<MediaId> remote;
  m_resourceManager->GetRemoteMediaIds(remote);
  for (const MediaId& id : remote)
    m_resourceManager->DeleteStreamResource(id);
  rtc::Thread* sdk = GetSdkThread();
  sdk->Clear(this, MSG_RECOVER_RESOURCE);
  sdk->PostDelayed(kRecoverResourceDelayMs, this, MSG_RECOVER_RESOURCE);
  return 0;
}

int StreamSessionBase::RecoverAllPubStreams() {
  // Each run announces every publication again, so only its own misses
  // remain for the recovery's close to report.
  m_unannouncedMedia.clear();
  std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>> streams;
  m_resourceManager->GetPubedStreams(streams);
  RTLOG_THIS(LS_INFO) << "pubStreams:" << streams.size();
  if (!m_peerConnection) {
    // A reconnection that made no peer connection: nothing can be put
    // anywhere, and the publications are reported when the recovery ends.
    RTLOG_THIS(LS_ERROR) << "m_peerConnection is null";
    AnnouncePublications(nullptr);
    return kWrongState;
  }
  for (const auto& stream : streams) {
    if (stream)
      m_peerConnection->AddLocalStream(stream.get());
  }

  // The offer is applied before it is announced: the media server must
  // hear only of ssrcs that this side really sends.
  int rv = SetLocalSdp(webrtc::SessionDescriptionInterface::kOffer, false);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    AnnouncePublications(nullptr);
    return rv;
  }
  AnnouncePublications(m_peerConnection->local_description());

  // The media server's side is unchanged: its description completes the
  // new offer. It is written out on the signalling thread, which adds the
  // remote candidates to it meanwhile.
  const std::string remoteSdp = DescriptionText(false);
  if (remoteSdp.empty()) {
    RTLOG_THIS(LS_ERROR) << "no remote description.";
    return kWrongState;
  }
  rv = SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer, remoteSdp);
  if (rv == 0) {
    if (m_audioLevelMonitor)
      monitorAudioLevel(true);
    if (m_remoteAudioMuted)
      muteRemoteAudio(true);
  }
  return rv;
}

void StreamSessionBase::AnnouncePublications(
    const webrtc::SessionDescriptionInterface* offer) {
  std::map<MediaId, rtcbase::scoped_refptr<StreamResource>> published;
  m_resourceManager->CopyPubedStreamResources(published);
  for (const auto& entry : published) {
    const MediaId& id = entry.first;
    if (!offer) {
      m_unannouncedMedia.push_back(id);
      continue;
    }
    StreamResource* resource = entry.second.get();
    room_pdu::PubRoomResourceMsg msg;
    msg.set_id(static_cast<int32_t>(NextRequestId()));
    room_pdu::RoomResourceInfo* info = msg.mutable_info();
    info->CopyFrom(resource->resourceInfo());
    info->set_owner_id(m_selfNodeId);
    const std::string kind = ContentNameOfMediaType(info->stream().type());
    if (StreamResource::Track t = resource->getMainTrack())
      info->mutable_stream()->set_sdp(GetStreamInfo(kind, t->GetId(), offer));
    if (StreamResource::Track t = resource->getAssist1Track()) {
      info->mutable_stream_assist1()->set_sdp(
          GetStreamInfo(kind, t->GetId(), offer));
    }
    if (StreamResource::Track t = resource->getAssist2Track()) {
      info->mutable_stream_assist2()->set_sdp(
          GetStreamInfo(kind, t->GetId(), offer));
    }
    resource->setResourceInfo(*info);
    if (sendPdu(kPubRoomResourceMsg, kPriority, m_selfNodeId, kToServer,
                msg.SerializePartialAsString()) != 0) {
      RTLOG_THIS(LS_ERROR) << "re-announcement not sent. " << toString(id);
      m_unannouncedMedia.push_back(id);
    }
  }
}

void StreamSessionBase::MaybeRecoverResource() {
  RTLOG_THIS(LS_INFO) << "close the recovery";
  std::vector<MediaId> video;
  std::vector<MediaId> audio;
  std::vector<MediaId> desktop;
  m_resourceManager->TakeBackupRemoteMediaIds(video, audio, desktop);
  for (const MediaId& id : video) {
    if (m_videoSink)
      m_videoSink->onUnpublishVideoNotify(id.userId, id.deviceId);
  }
  for (const MediaId& id : audio) {
    if (!m_audioSink)
      continue;
    if (m_autoAudioSubscribe)
      m_audioSink->onUnSubscriptionAudio(0, id.userId, id.deviceId);
    else
      m_audioSink->onUnpublishAudioNotify(id.userId, id.deviceId);
  }
  for (const MediaId& id : desktop) {
    if (m_screenSink)
      m_screenSink->onUnpublishScreenNotify(id.userId, id.deviceId);
  }

  // A publication the media server never heard of again is gone for the
  // room: the module hears it as a failed publication and may publish anew.
  std::vector<MediaId> unannounced;
  unannounced.swap(m_unannouncedMedia);
  for (const MediaId& id : unannounced) {
    rtcbase::scoped_refptr<StreamResource> resource =
        m_resourceManager->GetStreamResource(id);
    if (!resource || !resource->isLocal() ||
        resource->getStatus() != StreamStatus_pubed)
      continue;
    m_resourceManager->UnpubStreamResource(id);
    PublishCallback(kNetworkFailure, id);
  }
}

}  // namespace rtcimp
