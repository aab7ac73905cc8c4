#include "src/localrecorder/exporterlocalitem.h"

#include <algorithm>
#include <mutex>

#include "mediacrate/kvf.h"
#include "src/localrecorder/exporter_log.h"
#include "src/localrecorder/exporterlocalimp.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"

namespace rtcimp {

namespace {
constexpr int kFunctionLogicFailed = 1001;
constexpr int kWrongStatus = 1015;
const char kKvfExtension[] = ".kvf";
const char kMp4Extension[] = ".mp4";

bool HasVideo(const ExporterItem::VideoInfos& videos, const std::string& vId) {
  return std::any_of(videos.begin(), videos.end(),
                     [&](const ExporterItem::VideoInfo& video) {
                       return video.videoId == vId;
                     });
}
}  // namespace

// ExporterItemLocal.

ExporterItemLocal::ExporterItemLocal(int type, bool realtime)
    : ExporterItem(type), m_realtime(realtime) {}

ExporterItemLocal::~ExporterItemLocal() {
  m_running = false;
  IKvfWriter::destroy(m_writer.exchange(nullptr));
}

Exporter4Local* ExporterItemLocal::localOwner() const {
  return dynamic_cast<Exporter4Local*>(m_owner);
}

std::vector<std::string> ExporterItemLocal::recordedVideos() {
  std::lock_guard<std::recursive_mutex> lock(itemLock());
  return m_recordedVideos;
}

int ExporterItemLocal::checkedOpen(ExporterBase* owner) {
  const int rv = ExporterItem::checkedOpen(owner);
  if (rv != 0)
    return rv;
  return initKvf();
}

int ExporterItemLocal::initKvf() {
  RTLOG_F(LS_INFO) << "filename=" << m_info.destUrl << " this=" << this;
  std::lock_guard<std::recursive_mutex> lock(itemLock());
  IKvfWriter* writer = IKvfWriter::create(m_info.destUrl, m_realtime);
  if (!writer) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " filename=" << m_info.destUrl;
    return kIllegalArgument;
  }
  m_writer = writer;
  int rv = writer->addMetaData("recordid", m_info.exporterId);
  const std::pair<const char*, const std::string*> optional[] = {
      {"name", &m_info.name},
      {"roomid", &m_info.roomId},
      {"creatorid", &m_info.creatorId},
      {"appdata", &m_info.appData},
  };
  // Every write counts: a recording without one of its ids is refused
  // rather than reported as opened.
  for (const auto& meta : optional) {
    if (rv == 0 && !meta.second->empty())
      rv = writer->addMetaData(meta.first, *meta.second);
  }
  if (rv == 0) {
    rv = writer->addCommand(
        "mergeview",
        IKvfFile::mergeview2string(static_cast<uint16_t>(m_view.width),
                                   static_cast<uint16_t>(m_view.height)));
  }
  if (rv != 0) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " rv=" << rv;
    ExporterItemLocal::uninitKvf();
    return rv;
  }
  m_running = true;
  return 0;
}

void ExporterItemLocal::uninitKvf() {
  m_running = false;
  std::lock_guard<std::recursive_mutex> lock(itemLock());
  IKvfWriter::destroy(m_writer.exchange(nullptr));
}

int ExporterItemLocal::addMetaData(const std::string& mtag,
                                   const std::string& value) {
  IKvfWriter* kvf = writer();
  if (!kvf) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " no writer";
    return kIllegalArgument;
  }
  ExporterItem::addMetaData(mtag, value);
  std::lock_guard<std::recursive_mutex> lock(itemLock());
  return kvf->addMetaData(mtag, value);
}

int ExporterItemLocal::setScaleType(int scale) {
  IKvfWriter* kvf = writer();
  if (!kvf) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " no writer";
    return kIllegalArgument;
  }
  if (int rv = ExporterItem::setScaleType(scale))
    return rv;
  return kvf->addMetaData("scaletype", scale == 2 ? "fit" : "corp");
}

int ExporterItemLocal::setAutoLayout(bool useAuto) {
  IKvfWriter* kvf = writer();
  if (!kvf) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " no writer";
    return kIllegalArgument;
  }
  if (int rv = ExporterItem::setAutoLayout(useAuto))
    return rv;
  return kvf->addMetaData("autolayout", useAuto ? "true" : "false");
}

void ExporterItemLocal::setAppData(const std::string& appData) {
  ExporterItem::setAppData(appData);
  if (IKvfWriter* kvf = writer())
    kvf->addMetaData("appdata", appData);
}

int ExporterItemLocal::addSubVideo(const std::string& vId,
                                   uint16_t zorder,
                                   float x,
                                   float y,
                                   float w,
                                   float h) {
  if (!writer()) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " no writer";
    return kIllegalArgument;
  }
  if (int rv = ExporterItem::addSubVideo(vId, zorder, x, y, w, h))
    return rv;
  return createRecorder4Video(vId);
}

int ExporterItemLocal::modSubVideo(const std::string& vId,
                                   uint16_t zorder,
                                   float x,
                                   float y,
                                   float w,
                                   float h) {
  return addSubVideo(vId, zorder, x, y, w, h);
}

bool ExporterItemLocal::rmvSubVideo(const std::string& vId) {
  if (!ExporterItem::rmvSubVideo(vId))
    return false;
  removeVideoRecorder(vId, true);
  return true;
}

void ExporterItemLocal::clearSubVideos() {
  {
    std::lock_guard<std::recursive_mutex> lock(itemLock());
    removeVideoRecorder(m_singleVideoId, true);
    while (!m_recordedVideos.empty())
      removeVideoRecorder(m_recordedVideos.front(), true);
  }
  ExporterItem::clearSubVideos();
}

void ExporterItemLocal::pauseResume(bool isResume) {
  m_running = isResume;
}

void ExporterItemLocal::stop() {
  if (!writer())
    return;
  RTLOG_F(LS_INFO) << "filename=" << m_info.destUrl << " this=" << this;
  {
    std::lock_guard<std::recursive_mutex> lock(itemLock());
    if (isRealUserId(m_audioUserId))
      removeVideoRecorder(m_audioUserId, false);
    m_audioUserId = vexo::NYX_userId_noneUser;
    clearSubVideos();
  }
  // Unsubscribed from every medium: no frame is in flight any more.
  m_running = false;
  uninitKvf();
}

bool ExporterItemLocal::setAudioUserId(const std::string& userId) {
  Exporter4Local* exporter = localOwner();
  IKvfWriter* kvf = writer();
  if (!exporter || !kvf) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " not open";
    return false;
  }
  const std::string old = m_audioUserId;
  if (!ExporterItem::setAudioUserId(userId))
    return false;
  if (isRealUserId(old)) {
    if (int ret = exporter->local_stopRecorder(this, old)) {
      EXPORTER_LOG_FAILED("ret") << " ret=" << ret;
      return false;
    }
  }
  if (isRealUserId(userId)) {
    int ret = exporter->local_createRecorder(this, userId, true);
    if (ret == 0) {
      std::lock_guard<std::recursive_mutex> lock(itemLock());
      ret = kvf->addStream(userId, 0, "");
    }
    if (ret != 0) {
      EXPORTER_LOG_FAILED("ret") << " ret=" << ret;
      // Nothing records the new choice: the item must not claim it.
      exporter->local_stopRecorder(this, userId);
      m_audioUserId = vexo::NYX_userId_noneUser;
      return false;
    }
  }
  return true;
}

bool ExporterItemLocal::setVideoSingle(const std::string& deviceId) {
  if (!writer()) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " no writer";
    return false;
  }
  const VideoInfos oldVideos = m_subVideos;
  const std::string oldSingle = m_singleVideoId;
  if (!ExporterItem::setVideoSingle(deviceId))
    return false;
  for (const VideoInfo& video : oldVideos)
    removeVideoRecorder(video.videoId, true);
  if (!oldSingle.empty())
    removeVideoRecorder(oldSingle, true);
  // The single video fills the picture; it has no entry among the
  // sub-videos, so it is placed here.
  if (int ret = recordVideo(VideoInfo(m_singleVideoId, 0, 0, 1, 1, 0))) {
    EXPORTER_LOG_FAILED("ret") << " ret=" << ret;
    return false;
  }
  return true;
}

bool ExporterItemLocal::setVideoMixed(const VideoInfos& videos) {
  const VideoInfos oldVideos = m_subVideos;
  const std::string oldSingle = m_singleVideoId;
  if (!ExporterItem::setVideoMixed(videos))
    return false;
  if (!oldSingle.empty())
    removeVideoRecorder(oldSingle, true);
  for (const VideoInfo& video : oldVideos) {
    if (!HasVideo(m_subVideos, video.videoId))
      removeVideoRecorder(video.videoId, true);
  }
  std::lock_guard<std::recursive_mutex> lock(itemLock());
  const VideoInfos current = m_subVideos;
  // Each video is tried; one the session refused makes the answer a
  // failure rather than a success that records less than was asked.
  bool recordedAll = true;
  for (const VideoInfo& video : current) {
    if (int ret = createRecorder4Video(video.videoId)) {
      EXPORTER_LOG_FAILED("ret") << " ret=" << ret << " vId=" << video.videoId;
      recordedAll = false;
    }
  }
  return recordedAll;
}

int ExporterItemLocal::createRecorder4Video(const std::string& vId) {
  if (!localOwner() || !writer()) {
    RTLOG_F(LS_WARNING) << "invalid eLocal or kvfwriter, vId=" << vId
                        << " this=" << this;
    return kWrongStatus;
  }
  const VideoInfo* video = findSubVideo(vId);
  if (!video) {
    RTLOG_F(LS_WARNING) << "invalid VideoInfo, vId=" << vId << " this=" << this;
    return kIllegalArgument;
  }
  return recordVideo(*video);
}

int ExporterItemLocal::recordVideo(const VideoInfo& placed) {
  Exporter4Local* exporter = localOwner();
  IKvfWriter* kvf = writer();
  if (!exporter || !kvf) {
    RTLOG_F(LS_WARNING) << "invalid eLocal or kvfwriter, vId=" << placed.videoId
                        << " this=" << this;
    return kWrongStatus;
  }
  const VideoInfo video = placed;
  bool recorded;
  {
    std::lock_guard<std::recursive_mutex> lock(itemLock());
    recorded = std::find(m_recordedVideos.begin(), m_recordedVideos.end(),
                         video.videoId) != m_recordedVideos.end();
  }
  if (!recorded) {
    if (int rv = exporter->local_createRecorder(this, video.videoId, false)) {
      EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " rv=" << rv;
      return rv;
    }
    std::lock_guard<std::recursive_mutex> lock(itemLock());
    m_recordedVideos.push_back(video.videoId);
    kvf->addStream(video.videoId, 0, "");
  }
  kvf->addCommand("video-add", IKvfFile::videoadd2string(
                                   video.videoId, video.zorder, video.x,
                                   video.y, video.w, video.h));
  if (exporter->isPublishedScreen(video.videoId)) {
    kvf->addCommand("video-type", IKvfFile::videotype2string(video.videoId, 1));
  }
  return 0;
}

void ExporterItemLocal::removeVideoRecorder(const std::string& vId,
                                            bool erase) {
  if (vId.empty())
    return;
  const std::string id = vId;  // |vId| may be an entry of the list
  if (erase) {
    std::lock_guard<std::recursive_mutex> lock(itemLock());
    m_recordedVideos.erase(
        std::remove(m_recordedVideos.begin(), m_recordedVideos.end(), id),
        m_recordedVideos.end());
  }
  Exporter4Local* exporter = localOwner();
  if (!exporter)
    return;
  exporter->local_stopRecorder(this, id);
  IKvfWriter* kvf = writer();
  if (erase && kvf)
    kvf->addCommand("video-rmv", IKvfFile::videormv2string(id));
}

void ExporterItemLocal::onVideoData(const std::string& recorderId,
                                    int64_t /*timestamp*/,
                                    vexo::nyx::VideoCodec codec,
                                    int width,
                                    int height,
                                    bool keyFrame,
                                    const uint8_t* data,
                                    int length) {
  IKvfWriter* kvf = writer();
  if (!m_running || !kvf || !data || length <= 0)
    return;
  kvf->writeMedia(
      recorderId, 2, data, static_cast<uint32_t>(length),
      IKvfFile::videoparm2string(codec, static_cast<uint16_t>(width),
                                 static_cast<uint16_t>(height), 0, keyFrame));
}

void ExporterItemLocal::onAudioData(const std::string& recorderId,
                                    int64_t /*timestamp*/,
                                    vexo::nyx::AudioCodec codec,
                                    int /*format1*/,
                                    int /*format2*/,
                                    const uint8_t* data,
                                    int length) {
  IKvfWriter* kvf = writer();
  if (!m_running || !kvf || !data || length <= 0)
    return;
  kvf->writeMedia(recorderId, 1, data, static_cast<uint32_t>(length),
                  IKvfFile::audioparm2string(codec));
}

// ExporterItemLocalRecorder.

ExporterItemLocalRecorder::ExporterItemLocalRecorder()
    : ExporterItemLocal(vexo::nyx::et_local_recorder, false) {}

// ExporterItemLocalRealTime.

ExporterItemLocalRealTime::ExporterItemLocalRealTime(int type)
    : ExporterItemLocal(type, true) {}

ExporterItemLocalRealTime::~ExporterItemLocalRealTime() {
  // The transfer follows the writer: it goes first.
  if (m_player) {
    m_player->stop();
    IKvfTransfer::destroy(m_player);
    m_player = nullptr;
  }
}

int ExporterItemLocalRealTime::initKvf() {
  if (int rv = ExporterItemLocal::initKvf()) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " rv=" << rv;
    return rv;
  }
  m_player = IKvf2Player::create(m_info.destUrl, m_realtime);
  if (!m_player) {
    RTLOG_F(LS_WARNING) << "IKvf2Player create failed."
                        << " this=" << this;
    uninitKvf();
    return kFunctionLogicFailed;
  }
  return 0;
}

void ExporterItemLocalRealTime::uninitKvf() {
  if (m_player) {
    m_player->stop();
    IKvfTransfer::destroy(m_player);
    m_player = nullptr;
  }
  ExporterItemLocal::uninitKvf();
}

// ExporterItemLocalRealTimeRecorder.

ExporterItemLocalRealTimeRecorder::ExporterItemLocalRealTimeRecorder()
    : ExporterItemLocalRealTime(vexo::nyx::et_local_realtime_recorder) {}

std::string ExporterItemLocalRealTimeRecorder::mp4NameOf(
    const std::string& name) {
  const size_t extension = sizeof(kKvfExtension) - 1;
  if (name.size() <= extension ||
      name.compare(name.size() - extension, extension, kKvfExtension) != 0 ||
      name[name.size() - extension - 1] == '/') {
    return std::string();
  }
  return name.substr(0, name.size() - extension) + kMp4Extension;
}

int ExporterItemLocalRealTimeRecorder::initKvf() {
  // Only the final extension changes: a folder named "x.kvf" stays, and a
  // name without it would have the MP4 written over the recording.
  const std::string mp4 = mp4NameOf(m_info.destUrl);
  if (mp4.empty()) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))")
        << " not a recording name: " << m_info.destUrl;
    return kIllegalArgument;
  }
  if (int rv = ExporterItemLocalRealTime::initKvf()) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " rv=" << rv;
    return rv;
  }
  int rv = player()->setDestFile(mp4);
  if (rv == 0)
    rv = player()->start(IKvfTransfer::ProgressCallback(), 100);
  if (rv != 0) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " mp4=" << mp4 << " rv=" << rv;
    uninitKvf();
    return kFunctionLogicFailed;
  }
  return 0;
}

// ExporterItemLocalRealTimeLivecast.

ExporterItemLocalRealTimeLivecast::ExporterItemLocalRealTimeLivecast()
    : ExporterItemLocalRealTime(vexo::nyx::et_local_livecast) {}

int ExporterItemLocalRealTimeLivecast::initKvf() {
  if (int rv = ExporterItemLocalRealTime::initKvf()) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " rv=" << rv;
    return rv;
  }
  int rv = player()->setDestUrl(m_info.destUrl);
  if (rv == 0)
    rv = player()->start(IKvfTransfer::ProgressCallback(), 100);
  if (rv != 0) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " rv=" << rv;
    uninitKvf();
    return kFunctionLogicFailed;
  }
  return 0;
}

}  // namespace rtcimp
