#include "src/localrecorder/exporteritem.h"

#include <algorithm>

#include "src/localrecorder/exporter_log.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"

namespace rtcimp {

namespace {

bool SameList(const ExporterItem::VideoInfos& current,
              const ExporterItem::VideoInfos& next) {
  if (current.size() != next.size())
    return false;
  for (const ExporterItem::VideoInfo& video : next) {
    auto found =
        std::find_if(current.begin(), current.end(),
                     [&](const ExporterItem::VideoInfo& old) {
                       return old.videoId == video.videoId && old == video;
                     });
    if (found == current.end())
      return false;
  }
  return true;
}

}  // namespace

ExporterItem::ExporterItem(int type)
    : m_type(type),
      m_lock(new std::recursive_mutex()),
      m_audioUserId(vexo::NYX_userId_noneUser) {
  RTLOG(LS_INFO) << "rtcimp::ExporterItem::ExporterItem this=" << this;
}

ExporterItem::~ExporterItem() {
  RTLOG(LS_INFO) << "rtcimp::ExporterItem::~ExporterItem this=" << this;
}

bool ExporterItem::isRealUserId(const std::string& userId) {
  return !userId.empty() && userId != vexo::NYX_userId_noneUser;
}

bool ExporterItem::isValid() const {
  return m_type != 0 && !m_info.exporterId.empty() && m_owner != nullptr;
}

const ExporterItem::VideoInfo* ExporterItem::findSubVideo(
    const std::string& vId) const {
  for (const VideoInfo& video : m_subVideos) {
    if (video.videoId == vId)
      return &video;
  }
  return nullptr;
}

int ExporterItem::addMetaData(const std::string& mtag,
                              const std::string& value) {
  RTLOG_F(LS_INFO) << "mtag=" << mtag << ",value=" << value << " this=" << this;
  return 0;
}

int ExporterItem::setScaleType(int scale) {
  if (scale != m_scaleType) {
    RTLOG_F(LS_INFO) << "scale=" << scale << " this=" << this;
    m_scaleType = scale;
    for (VideoInfo& video : m_subVideos)
      video.scaleType = scale;
    onMediaChanged();
  }
  return 0;
}

int ExporterItem::setAutoLayout(bool useAuto) {
  if (useAuto != m_autoLayout) {
    RTLOG_F(LS_INFO) << "useAuto=" << useAuto << " this=" << this;
    m_autoLayout = useAuto;
    if (useAuto) {
      for (VideoInfo& video : m_subVideos)
        video.x = video.y = video.w = video.h = 0;
    }
    onMediaChanged();
  }
  return 0;
}

int ExporterItem::addSubVideo(const std::string& vId,
                              uint16_t zorder,
                              float x,
                              float y,
                              float w,
                              float h) {
  int rv = InputValueRange(w, 0.03f, 1.f);
  if (rv == 0)
    rv = InputValueRange(h, 0.03f, 1.f);
  if (rv == 0)
    rv = InputValueRange(x, 0.f, 1.f);
  if (rv == 0)
    rv = InputValueRange(y, 0.f, 1.f);
  if (rv == 0)
    rv = InputStringArgValid(vId);
  if (rv != 0) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))");
    return rv;
  }
  RTLOG_F(LS_INFO) << "vId=" << vId << ",zorder=" << zorder << ", rect:" << x
                   << "," << y << " " << w << "," << h << " this=" << this;
  m_single = false;
  auto found = std::find_if(
      m_subVideos.begin(), m_subVideos.end(),
      [&](const VideoInfo& video) { return video.videoId == vId; });
  if (found != m_subVideos.end()) {
    found->x = x;
    found->y = y;
    found->w = w;
    found->h = h;
    found->zorder = zorder;
  } else {
    VideoInfo video(vId, x, y, w, h, zorder);
    video.scaleType = m_scaleType;
    m_subVideos.push_back(video);
  }
  onMediaChanged();
  return 0;
}

int ExporterItem::modSubVideo(const std::string& vId,
                              uint16_t zorder,
                              float x,
                              float y,
                              float w,
                              float h) {
  return addSubVideo(vId, zorder, x, y, w, h);
}

bool ExporterItem::rmvSubVideo(const std::string& vId) {
  if (InputStringArgValid(vId) != 0) {
    EXPORTER_LOG_FAILED("(RT_FAILED(InputStringArgValid(vId)))");
    return false;
  }
  RTLOG_F(LS_INFO) << "vId=" << vId << " this=" << this;
  auto found = std::find_if(
      m_subVideos.begin(), m_subVideos.end(),
      [&](const VideoInfo& video) { return video.videoId == vId; });
  if (found == m_subVideos.end())
    return false;
  m_subVideos.erase(found);
  onMediaChanged();
  return true;
}

void ExporterItem::clearSubVideos() {
  if (m_subVideos.empty())
    return;
  RTLOG_F(LS_INFO) << "this=" << this;
  m_subVideos.clear();
  m_singleVideoId.clear();
  m_autoLayout = false;
  m_single = true;
  onMediaChanged();
}

int ExporterItem::checkedOpen(ExporterBase* owner) {
  if (!owner) {
    EXPORTER_LOG_FAILED("(RT_FAILED(InputPointArgValid(owner)))");
    return kIllegalArgument;
  }
  m_owner = owner;
  return 0;
}

int ExporterItem::setViewInfo(const ViewInfo& view) {
  RTLOG_F(LS_INFO) << vexo::nyx::toString(view) << " this=" << this;
  m_view = view;
  return 0;
}

void ExporterItem::setAppData(const std::string& appData) {
  m_info.appData = appData;
}

void ExporterItem::pauseResume(bool /*isResume*/) {}

void ExporterItem::stop() {}

bool ExporterItem::setAudioUserId(const std::string& userId) {
  if (userId == m_audioUserId)
    return false;
  if (userId.empty()) {
    RTLOG_F(LS_WARNING) << "userId is empty."
                        << " this=" << this;
    return false;
  }
  m_audioUserId = userId;
  onMediaChanged();
  return true;
}

bool ExporterItem::setVideoSingle(const std::string& deviceId) {
  if (deviceId.empty()) {
    RTLOG_F(LS_WARNING) << "deviceId is empty."
                        << " this=" << this;
    return false;
  }
  if (m_single && deviceId == m_singleVideoId)
    return false;
  m_singleVideoId = deviceId;
  m_single = true;
  m_autoLayout = true;
  m_subVideos.clear();
  onMediaChanged();
  return true;
}

bool ExporterItem::setVideoMixed(const VideoInfos& videos) {
  if (videos.empty())
    return false;
  if (!m_single && SameList(m_subVideos, videos))
    return false;
  m_subVideos = videos;
  m_autoLayout = true;
  for (VideoInfo& video : m_subVideos) {
    if (video.x != 0 || video.y != 0 || video.w != 0 || video.h != 0)
      m_autoLayout = false;
    video.scaleType = m_scaleType;
  }
  m_single = false;
  m_singleVideoId.clear();
  onMediaChanged();
  return true;
}

std::string ExporterItem::toString(bool withMedia) const {
  std::string text = "eId:" + m_info.exporterId;
  if (!withMedia)
    return text;
  text += " a:" + m_audioUserId + " v:";
  if (m_single) {
    text += "single " + m_singleVideoId;
  } else {
    text += "mixeds " + vexo::nyx::toString(m_subVideos);
    text += std::string(" v-layout-") + (m_autoLayout ? "auto" : "fixa");
  }
  return text;
}

}  // namespace rtcimp
