#include "src/localrecorder/exporterlocalimp.h"

#include <algorithm>

#include "mediacrate/kvf.h"
#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_screen.h"
#include "nyx/nyx_video.h"
#include "src/localrecorder/exporter_log.h"
#include "src/localrecorder/exporter_owner.h"
#include "src/localrecorder/recorder_sink_bridge.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/guarded_callee.h"
#include "src/nyxcommon/nyxcheck.h"

namespace rtcimp {

namespace {
constexpr int kNotImplemented = 1004;
constexpr int kNotFound = 1011;
constexpr int kWrongStatus = 1015;

void LibraryLine(const std::string& line) {
  if (rtcbase::RtLogMessage::Loggable(rtcbase::LS_INFO)) {
    rtcbase::RtLogMessage("localrecorder/exporterlocalimp", 0, rtcbase::LS_INFO)
            .stream()
        << line;
  }
}
}  // namespace

struct Exporter4Local::LocalRecorderEntry {
  bool subscribed(ItemSink* sink) const {
    return std::find(subscribers.begin(), subscribers.end(), sink) !=
           subscribers.end();
  }

  std::string recorderId;
  int count = 0;
  std::vector<ItemSink*> subscribers;
  std::mutex lock;
  // The subscribers' calls under way, under |lock|.
  CallsUnderWay calls;
  vexo::nyx::AudioCodec audioCodec = vexo::nyx::acodec_l16;
  vexo::nyx::VideoCodec videoCodec = vexo::nyx::codec_h264;
};

template <typename Call>
void Exporter4Local::fanOut(const std::string& recorderId, Call call) {
  std::shared_ptr<LocalRecorderEntry> entry = findEntry(recorderId);
  if (!entry)
    return;
  std::unique_lock<std::mutex> lock(entry->lock);
  const std::vector<ItemSink*> sinks = entry->subscribers;
  for (ItemSink* sink : sinks) {
    // One that left since the frame came, from inside an earlier call of
    // this fan-out among others, gets nothing more.
    if (!entry->subscribed(sink))
      continue;
    CallsUnderWay::Call delivery;
    delivery.callee = sink;
    entry->calls.enter(&delivery);
    lock.unlock();
    call(sink, *entry);
    lock.lock();
    entry->calls.leave(&delivery);
  }
}

Exporter4Local::Exporter4Local(ExporterOwner* owner)
    : ExporterBase(owner), m_sessionSink(new RecorderSinkBridge(this)) {
  RTLOG(LS_INFO) << "rtcimp::Exporter4Local::Exporter4Local this=" << this;
  vexo::setLogParams(rtcbase::RtLogMessage::currLoglevel(), &LibraryLine);
}

Exporter4Local::~Exporter4Local() {
  RTLOG(LS_INFO) << "rtcimp::Exporter4Local::~Exporter4Local this=" << this;
  // The items' recorders deliver into this exporter: they stop before it
  // goes, or a media thread would call into freed memory.
  stopAndDeleteAll();
  std::vector<std::shared_ptr<LocalRecorderEntry>> left;
  {
    std::lock_guard<std::recursive_mutex> lock(exporterLock());
    left.swap(m_recorders);
  }
  StreamSession* session = owner() ? owner()->getStreamSession() : nullptr;
  for (const auto& entry : left) {
    if (session)
      session->stopRecorder(entry->recorderId);
  }
}

int Exporter4Local::findItem(const std::string& /*eId*/) {
  return kNotImplemented;
}

int Exporter4Local::deleteItem(const std::string& /*eId*/) {
  return kNotImplemented;
}

std::shared_ptr<Exporter4Local::LocalRecorderEntry> Exporter4Local::findEntry(
    const std::string& rId) {
  std::lock_guard<std::recursive_mutex> lock(exporterLock());
  for (const auto& entry : m_recorders) {
    if (entry->recorderId == rId)
      return entry;
  }
  return nullptr;
}

std::vector<std::pair<std::string, int>> Exporter4Local::recorders() {
  std::vector<std::pair<std::string, int>> list;
  std::lock_guard<std::recursive_mutex> lock(exporterLock());
  for (const auto& entry : m_recorders) {
    std::lock_guard<std::mutex> entryLock(entry->lock);
    list.emplace_back(entry->recorderId, entry->count);
  }
  return list;
}

int Exporter4Local::selectMedium(const std::string& rId,
                                 bool audio,
                                 LocalRecorderEntry* entry) {
  StreamSession* session = owner()->getStreamSession();
  if (audio) {
    if (rId == vexo::NYX_userId_allUser)
      return session->selectAllAudio4Recorder(rId);
    if (rId == vexo::NYX_userId_allUserWithoutMe)
      return session->selectAllAudioWithoutMe4Recorder(rId);
    return session->selectAudio4Recorder(
        rId, MediaId(rId, owner()->getUserMicrophoneId(rId), MediaId::kAudio));
  }
  const int rv = session->selectVideo4Recorder(
      rId, MediaId(owner()->getOwnerId(rId), rId, MediaId::kVideo));
  entry->videoCodec = getCameraCodec(rId);
  return rv;
}

int Exporter4Local::local_createRecorder(ItemSink* sink,
                                         const std::string& rId,
                                         bool audio) {
  if (rId.empty()) {
    RTLOG_F(LS_WARNING) << "rId=" << rId << " this=" << this;
    return kIllegalArgument;
  }
  // Lookup and append are two steps: the items' operations all come from
  // the thread that called the module, so no second creation of the same
  // medium can come between them.
  if (std::shared_ptr<LocalRecorderEntry> entry = findEntry(rId)) {
    RTLOG_F(LS_INFO) << "add suber. rId=" << rId << " out=" << sink
                     << " this=" << this;
    std::lock_guard<std::mutex> lock(entry->lock);
    if (sink && !entry->subscribed(sink)) {
      ++entry->count;
      entry->subscribers.push_back(sink);
    }
    return 0;
  }
  RTLOG_F(LS_INFO) << "new recer. rId=" << rId << " out=" << sink
                   << (audio ? " audio" : " video") << " this=" << this;
  StreamSession* session = owner() ? owner()->getStreamSession() : nullptr;
  if (!session) {
    EXPORTER_LOG_FAILED("(RT_FAILED(InputPointArgValid(session)))");
    return kWrongStatus;
  }
  std::string recorderId = rId;
  int rv = session->createRecorder(m_sessionSink.get(), recorderId,
                                   m_continueDecode);
  if (rv != 0) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " rv=" << rv;
    return rv;
  }
  auto entry = std::make_shared<LocalRecorderEntry>();
  entry->recorderId = rId;
  rv = selectMedium(rId, audio, entry.get());
  if (rv != 0) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " rv=" << rv;
    // Nobody would ever stop a recorder without an entry.
    session->stopRecorder(rId);
    return rv;
  }
  if (sink) {
    entry->count = 1;
    entry->subscribers.push_back(sink);
  }
  std::lock_guard<std::recursive_mutex> lock(exporterLock());
  m_recorders.push_back(entry);
  return 0;
}

int Exporter4Local::local_stopRecorder(ItemSink* sink, const std::string& rId) {
  std::shared_ptr<LocalRecorderEntry> entry = findEntry(rId);
  if (!entry) {
    RTLOG_F(LS_WARNING) << "can't find. rId=" << rId << " out=" << sink
                        << " this=" << this;
    return kNotFound;
  }
  int left;
  {
    std::unique_lock<std::mutex> lock(entry->lock);
    auto found =
        std::find(entry->subscribers.begin(), entry->subscribers.end(), sink);
    if (sink && found != entry->subscribers.end()) {
      entry->subscribers.erase(found);
      --entry->count;
    }
    left = entry->count;
    // No frame after the unsubscribe returns: a call of |sink| under way on
    // another thread ends first. One on this thread is the caller itself.
    if (sink)
      entry->calls.waitForCallsOf(sink, lock);
  }
  if (left > 0) {
    RTLOG_F(LS_INFO) << "rmv suber. rId=" << rId << " out=" << sink
                     << " this=" << this;
    return 0;
  }
  RTLOG_F(LS_INFO) << "del recer. rId=" << rId << " this=" << this;
  if (StreamSession* session = owner() ? owner()->getStreamSession() : nullptr)
    session->stopRecorder(rId);
  std::lock_guard<std::recursive_mutex> lock(exporterLock());
  m_recorders.erase(std::remove(m_recorders.begin(), m_recorders.end(), entry),
                    m_recorders.end());
  return 0;
}

vexo::nyx::VideoCodec Exporter4Local::getCameraCodec(
    const std::string& deviceId) {
  if (!m_video && owner() && owner()->getRoom())
    m_video = vexo::nyx::IMVideo::getVideo(owner()->getRoom());
  vexo::nyx::ICameraDevice* device =
      m_video ? m_video->getCameraDevice() : nullptr;
  if (device) {
    const vexo::nyx::Camera camera = device->getCamera(deviceId);
    if (!camera.id.empty() && camera.publishOptions.hasMainStream())
      return camera.publishOptions.getStreamCodec(vexo::nyx::stream_main);
  }
  return vexo::nyx::codec_h264;
}

bool Exporter4Local::isPublishedScreen(const std::string& deviceId) {
  if (!m_screen && owner() && owner()->getRoom())
    m_screen = vexo::nyx::IMScreen::getScreen(owner()->getRoom());
  if (!m_screen)
    return false;
  std::vector<vexo::nyx::ScreenWindow> screens;
  m_screen->getPublishedScreens(screens);
  return std::any_of(screens.begin(), screens.end(),
                     [&](const vexo::nyx::ScreenWindow& screen) {
                       return screen.id == deviceId;
                     });
}

void Exporter4Local::onVideoData(const std::string& recorderId,
                                 int64_t timestamp,
                                 int width,
                                 int height,
                                 bool keyFrame,
                                 const uint8_t* data,
                                 int length) {
  fanOut(recorderId, [&](ItemSink* sink, const LocalRecorderEntry& entry) {
    sink->onVideoData(recorderId, timestamp, entry.videoCodec, width, height,
                      keyFrame, data, length);
  });
}

void Exporter4Local::onAudioData(const std::string& recorderId,
                                 int64_t timestamp,
                                 int sampleRate,
                                 int channels,
                                 const uint8_t* data,
                                 int length) {
  fanOut(recorderId, [&](ItemSink* sink, const LocalRecorderEntry& entry) {
    sink->onAudioData(recorderId, timestamp, entry.audioCodec, sampleRate,
                      channels, data, length);
  });
}

}  // namespace rtcimp
