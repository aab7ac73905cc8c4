// The session's video mixer (one joiner, made on first use), its local
// recorders, the camera-task queries and the encoded-frame relay that the
// recorders attach their video through.

#include "src/nyxbase/peerconnection/streamsessionbase.h"

#include <string>

#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

constexpr int kNotFound = 1011;
constexpr int kWrongState = 1015;
constexpr int32_t kLogFailure = 3;
constexpr char kNoRecorderManager[] = "RecorderManager Object is null ";

std::string Text(const MediaId& id) {
  return "userId = " + id.userId + ", deviceId = " + id.deviceId +
         ", type = " + std::to_string(id.type);
}

}  // namespace

// --- Video mixer
// --------------------------------------------------------------

// The joiner, made when absent; it always knows the running audio mixer.
static void MakeJoiner(rtcbase::scoped_refptr<VideoJoiner>& joiner,
                       RenderManager* renders,
                       AudioMixer* mixer) {
  if (joiner)
    return;
  joiner = VideoJoiner::Create(renders);
  if (mixer)
    joiner->setAudioMixer(mixer);
}

int StreamSessionBase::setMixerDataListener(vexo::nyx::IVideoRender* listener) {
  RTLOG_THIS(LS_INFO) << "listener=" << listener;
  if (!listener && !m_videoJoiner)
    return 0;
  MakeJoiner(m_videoJoiner, m_renderManager.get(), m_audioMixer.get());
  m_videoJoiner->setListener(listener);
  m_videoJoiner->setSelfID(m_selfUserId);
  return 0;
}

int StreamSessionBase::setMixerMainVideo(const MediaId& id) {
  RTLOG_THIS(LS_INFO) << Text(id);
  MakeJoiner(m_videoJoiner, m_renderManager.get(), m_audioMixer.get());
  m_videoJoiner->setSelfID(m_selfUserId);
  return m_videoJoiner->setMainVideo(id);
}

int StreamSessionBase::setMixerVideoSize(int32_t width,
                                         int32_t height,
                                         int32_t background) {
  RTLOG_THIS(LS_INFO) << "width=" << width << ", height=" << height
                      << ", background=" << background;
  MakeJoiner(m_videoJoiner, m_renderManager.get(), m_audioMixer.get());
  m_videoJoiner->setSelfID(m_selfUserId);
  return m_videoJoiner->setViewSize(width, height, background);
}

// One overlay operation of either form: 1015 (with |before| logged) while
// there is no joiner, else the joiner's answer to |op|.
template <class T, class Op>
static int OnJoiner(const rtcbase::scoped_refptr<VideoJoiner>& joiner,
                    const void* session,
                    const char* before,
                    const MediaId& id,
                    int32_t zOrder,
                    T x,
                    T y,
                    T w,
                    T h,
                    Op op) {
  RTLOG(LS_INFO) << session << ": " << Text(id) << ", zOrder=" << zOrder
                 << ", x=" << x << ", y=" << y << ", w=" << w << ", h=" << h;
  if (!joiner) {
    RTLOG(LS_ERROR) << session << ": " << before;
    return kWrongState;
  }
  return op(joiner.get());
}

int StreamSessionBase::addOverlayVideo(const MediaId& id,
                                       int32_t zOrder,
                                       float x,
                                       float y,
                                       float w,
                                       float h) {
  return OnJoiner(m_videoJoiner, this,
                  "rtcimp::StreamSessionBase::addOverlayVideo: Call "
                  "addOverlayVideo interface before.",
                  id, zOrder, x, y, w, h, [&](VideoJoiner* joiner) {
                    return joiner->addOverlayVideo(id, zOrder, x, y, w, h);
                  });
}

int StreamSessionBase::addOverlayVideo(const MediaId& id,
                                       int32_t zOrder,
                                       int32_t x,
                                       int32_t y,
                                       int32_t w,
                                       int32_t h) {
  return OnJoiner(m_videoJoiner, this,
                  "rtcimp::StreamSessionBase::addOverlayVideo: Call "
                  "addOverlayVideo interface before.",
                  id, zOrder, x, y, w, h, [&](VideoJoiner* joiner) {
                    return joiner->addOverlayVideo(id, zOrder, x, y, w, h);
                  });
}

int StreamSessionBase::updateOverlayVideo(const MediaId& id,
                                          int32_t zOrder,
                                          float x,
                                          float y,
                                          float w,
                                          float h) {
  return OnJoiner(m_videoJoiner, this,
                  "rtcimp::StreamSessionBase::updateOverlayVideo: Call "
                  "updateOverlayVideo interface before.",
                  id, zOrder, x, y, w, h, [&](VideoJoiner* joiner) {
                    return joiner->updateOverlayVideo(id, zOrder, x, y, w, h);
                  });
}

int StreamSessionBase::updateOverlayVideo(const MediaId& id,
                                          int32_t zOrder,
                                          int32_t x,
                                          int32_t y,
                                          int32_t w,
                                          int32_t h) {
  return OnJoiner(m_videoJoiner, this,
                  "rtcimp::StreamSessionBase::updateOverlayVideo: Call "
                  "updateOverlayVideo interface before.",
                  id, zOrder, x, y, w, h, [&](VideoJoiner* joiner) {
                    return joiner->updateOverlayVideo(id, zOrder, x, y, w, h);
                  });
}

int StreamSessionBase::removeOverlayVideo(const MediaId& id) {
  RTLOG_THIS(LS_INFO) << Text(id);
  return m_videoJoiner ? m_videoJoiner->removeOverlayVideo(id) : 0;
}

int StreamSessionBase::clearOverlayVideo() {
  RTLOG_THIS(LS_INFO);
  return m_videoJoiner ? m_videoJoiner->clearOverlayVideo() : 0;
}

// --- Local recorders
// ----------------------------------------------------------

#define NO_RECORDER_MANAGER(method, report)            \
  do {                                                 \
    RTLOG_THIS(LS_ERROR) << kNoRecorderManager;        \
    if (report)                                        \
      Report(method, kNoRecorderManager, kLogFailure); \
  } while (0)

int StreamSessionBase::createRecorder(RecorderStreamOut* streamOut,
                                      std::string& recorderId,
                                      bool continueDecode) {
  RTLOG_THIS(LS_INFO) << "streamOut=" << streamOut
                      << ", recorderId=" << recorderId
                      << ", continueDecode=" << continueDecode;
  if (!m_recorderManager) {
    NO_RECORDER_MANAGER("createRecorder", true);
    return kNotFound;
  }
  return m_recorderManager->CreateRecorder(streamOut, recorderId,
                                           continueDecode);
}

int StreamSessionBase::createRecorder(const std::string& filePath,
                                      std::string& recorderId,
                                      bool continueDecode) {
  RTLOG_THIS(LS_INFO) << "filePath=" << filePath
                      << ", recorderId=" << recorderId
                      << ", continueDecode=" << continueDecode;
  if (!m_recorderManager) {
    NO_RECORDER_MANAGER("createRecorder", true);
    return kNotFound;
  }
  return m_recorderManager->CreateRecorder(filePath, recorderId,
                                           continueDecode);
}

int StreamSessionBase::selectVideo4Recorder(const std::string& recorderId,
                                            const MediaId& id) {
  RTLOG_THIS(LS_INFO) << "recorderId=" << recorderId << ", " << Text(id);
  if (!m_recorderManager) {
    NO_RECORDER_MANAGER("selectVideo4Recorder", true);
    return kNotFound;
  }
  return m_recorderManager->SelectVideo4Recorder(recorderId, id,
                                                 id.userId == m_selfUserId);
}

int StreamSessionBase::selectAudio4Recorder(const std::string& recorderId,
                                            const MediaId& id) {
  RTLOG_THIS(LS_INFO) << "recorderId=" << recorderId << ", " << Text(id);
  if (!m_recorderManager) {
    NO_RECORDER_MANAGER("selectAudio4Recorder", true);
    return kNotFound;
  }
  return m_recorderManager->SelectAudio4Recorder(recorderId, id,
                                                 id.userId == m_selfUserId);
}

int StreamSessionBase::selectAllAudio4Recorder(const std::string& recorderId) {
  RTLOG_THIS(LS_INFO) << "recorderId=" << recorderId;
  if (!m_recorderManager) {
    NO_RECORDER_MANAGER("selectAllAudio4Recorder", true);
    return kNotFound;
  }
  return m_recorderManager->SelectAllAudio4Recorder(recorderId);
}

int StreamSessionBase::selectAllAudioWithoutMe4Recorder(
    const std::string& recorderId) {
  RTLOG_THIS(LS_INFO) << "recorderId=" << recorderId;
  if (!m_recorderManager) {
    NO_RECORDER_MANAGER("selectAllAudioWithoutMe4Recorder", false);
    return kNotFound;
  }
  return m_recorderManager->selectAllAudioWithoutMe4Recorder(recorderId);
}

int StreamSessionBase::stopRecorder(const std::string& recorderId) {
  RTLOG_THIS(LS_INFO) << "recorderId=" << recorderId;
  if (!m_recorderManager) {
    NO_RECORDER_MANAGER("stopRecorder", true);
    return 0;
  }
  return m_recorderManager->StopRecorder(recorderId);
}

int StreamSessionBase::stopRecorderAll() {
  RTLOG_THIS(LS_INFO);
  if (!m_recorderManager) {
    NO_RECORDER_MANAGER("stopRecorderAll", false);
    return 0;
  }
  return m_recorderManager->StopRecorderAll();
}

#undef NO_RECORDER_MANAGER

void StreamSessionBase::setRecorderNotices(MediaRecorderManager* recorders) {
  m_recorderNotices = recorders;
}

void StreamSessionBase::NotifyRecorders(const MediaId& id,
                                        bool on,
                                        bool isLocal) {
  if (!m_recorderNotices)
    return;
  if (id.isAudio() && on)
    m_recorderNotices->NodifyAudioOn(id, isLocal);
  else if (id.isAudio())
    m_recorderNotices->NodifyAudioOff(id, isLocal);
  else if (on)
    m_recorderNotices->NodifyVideoOn(id, isLocal);
  else
    m_recorderNotices->NodifyVideoOff(id, isLocal);
}

// --- Camera tasks and the encoded-frame relay
// ---------------------------------

// The names are the modules': "ongoing" is a task still queued, "wait" the
// task being run.
bool StreamSessionBase::isCameraOngoing(const MediaId& id,
                                        const std::string& operation) {
  return m_taskManager && m_taskManager->isTaskWaiting(id, operation);
}

bool StreamSessionBase::isCameraWait(const MediaId& id,
                                     const std::string& operation) {
  return m_taskManager && m_taskManager->isTaskOngoing(id, operation);
}

int StreamSessionBase::RegisterVideoEncodedCallback(
    const MediaId& id,
    webrtc::EncodedFrameObserver* observer,
    bool continueDecode) {
  RTLOG_THIS(LS_INFO) << "mediaId = " << Text(id)
                      << ", callback = " << observer;
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager ? m_resourceManager->GetStreamResource(id) : nullptr;
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
      resource ? resource->getVideoTrack() : nullptr;
  if (!track) {
    RTLOG_THIS(LS_ERROR) << "Not found a valid stream for Encoded data "
                            "callback. "
                         << Text(id);
    return kNotFound;
  }
  // A track the peer connection sends or receives no stream of would take
  // the observer and never feed it.
  if (!m_peerConnection || !m_peerConnection->RegisterVideoEncodedCallback(
                               track->GetId(), observer, continueDecode)) {
    RTLOG_THIS(LS_ERROR) << "No stream of trackId=" << track->GetId()
                         << " on the peer connection for Encoded data "
                            "callback. "
                         << Text(id);
    return kNotFound;
  }
  return 0;
}

}  // namespace rtcimp
