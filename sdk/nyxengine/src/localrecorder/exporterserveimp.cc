#include "src/localrecorder/exporterserveimp.h"

#include <json/json.h>

#include <memory>
#include <mutex>
#include <regex>

#include "room_cmd_2.1.0.pb.h"
#include "src/livecast/rtmppusher.h"
#include "src/localrecorder/exporter_log.h"
#include "src/localrecorder/exporter_owner.h"
#include "src/nyxbase/json_reader.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/pdu/room_pdu_envelope.h"

namespace rtcimp {

namespace {

constexpr int kNotImplemented = 1004;
constexpr int kNotFound = 1011;
constexpr int kUpdateDelayMs = 100;

room_pdu::ExporterType WireType(int itemType) {
  switch (itemType) {
    case vexo::nyx::et_server_realtime_recorder:
      return room_pdu::EXPORTER_TYPE_RECORD_REAL_TIME;
    case vexo::nyx::et_server_livecast:
      return room_pdu::EXPORTER_TYPE_LIVER;
    default:
      return room_pdu::EXPORTER_TYPE_RECORD;
  }
}

// The text of member |name| of a JSON object; false when |text| is no
// object. A member that is missing or no string reads empty.
bool JsonObjectMember(const std::string& text,
                      const char* name,
                      std::string* value) {
  // A text nested deeper than the reader's limit is no object either.
  Json::Value root;
  if (!rtcbase::ReadJson(text, &root) || !root.isObject())
    return false;
  const Json::Value& member = root[name];
  *value = member.isString() ? member.asString() : std::string();
  return true;
}

}  // namespace

std::string MaskUrlsInText(const std::string& text) {
  static const std::regex url("[A-Za-z][A-Za-z0-9+.-]*://[^\"\\s]*");
  std::string masked;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), url), end; it != end;
       ++it) {
    masked.append(last, text.cbegin() + it->position());
    masked += MaskRtmpUrl(it->str());
    last = text.cbegin() + it->position() + it->length();
  }
  masked.append(last, text.cend());
  return masked;
}

ExporterItemServe::ExporterItemServe(int type) : ExporterItem(type) {}

ExporterItemServe::~ExporterItemServe() {
  RTLOG(LS_INFO) << "rtcimp::ExporterItemServe::~ExporterItemServe this="
                 << this;
}

#define LOCKED_ITEM_CALL(call)                           \
  std::lock_guard<std::recursive_mutex> hold(itemLock()); \
  return ExporterItem::call

int ExporterItemServe::setScaleType(int scale) {
  LOCKED_ITEM_CALL(setScaleType(scale));
}
int ExporterItemServe::setAutoLayout(bool useAuto) {
  LOCKED_ITEM_CALL(setAutoLayout(useAuto));
}
int ExporterItemServe::addSubVideo(const std::string& vId,
                                   uint16_t zorder,
                                   float x,
                                   float y,
                                   float w,
                                   float h) {
  LOCKED_ITEM_CALL(addSubVideo(vId, zorder, x, y, w, h));
}
int ExporterItemServe::modSubVideo(const std::string& vId,
                                   uint16_t zorder,
                                   float x,
                                   float y,
                                   float w,
                                   float h) {
  LOCKED_ITEM_CALL(modSubVideo(vId, zorder, x, y, w, h));
}
bool ExporterItemServe::rmvSubVideo(const std::string& vId) {
  LOCKED_ITEM_CALL(rmvSubVideo(vId));
}
void ExporterItemServe::clearSubVideos() {
  LOCKED_ITEM_CALL(clearSubVideos());
}
void ExporterItemServe::setAppData(const std::string& appData) {
  LOCKED_ITEM_CALL(setAppData(appData));
}
bool ExporterItemServe::setAudioUserId(const std::string& userId) {
  LOCKED_ITEM_CALL(setAudioUserId(userId));
}
bool ExporterItemServe::setVideoSingle(const std::string& deviceId) {
  LOCKED_ITEM_CALL(setVideoSingle(deviceId));
}
bool ExporterItemServe::setVideoMixed(const VideoInfos& videos) {
  LOCKED_ITEM_CALL(setVideoMixed(videos));
}

#undef LOCKED_ITEM_CALL

bool ExporterItemServe::isLivecast() const {
  return m_type == vexo::nyx::et_local_livecast ||
         m_type == vexo::nyx::et_server_livecast;
}

void ExporterItemServe::onMediaChanged() {
  if (!m_owner || m_updatePending)
    return;
  m_updatePending = true;
  static_cast<Exporter4Serve*>(m_owner)->scheduleUpdate(m_info.exporterId);
}

ExporterItemServeRecorder::ExporterItemServeRecorder()
    : ExporterItemServe(vexo::nyx::et_server_recorder) {}
ExporterItemServeRecorder::~ExporterItemServeRecorder() {}

ExporterItemServeRealTimeRecorder::ExporterItemServeRealTimeRecorder()
    : ExporterItemServe(vexo::nyx::et_server_realtime_recorder) {}
ExporterItemServeRealTimeRecorder::~ExporterItemServeRealTimeRecorder() {}

ExporterItemServeRealTimeLivecast::ExporterItemServeRealTimeLivecast()
    : ExporterItemServe(vexo::nyx::et_server_livecast) {}
ExporterItemServeRealTimeLivecast::~ExporterItemServeRealTimeLivecast() {}

Exporter4Serve::Exporter4Serve(ExporterOwner* owner, ServeExporterHost* host)
    : ExporterBase(owner), m_host(host) {}

Exporter4Serve::~Exporter4Serve() {}

int Exporter4Serve::send(int type, const std::string& body) {
  return m_host ? m_host->sendServeRequest(type, body) : 1005;
}

int Exporter4Serve::createExporter(ExporterItem* item,
                                   const ExporterItem::ViewInfo& view,
                                   CreateCallback cb) {
  std::lock_guard<std::recursive_mutex> lock(exporterLock());
  const int rv = ExporterBase::createExporter(item, view);
  if (rv != 0) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " rv=" << rv;
    return rv;
  }
  auto* serveItem = static_cast<ExporterItemServe*>(item);
  std::unique_lock<std::recursive_mutex> hold(serveItem->stateLock());
  const vexo::nyx::ExporterInfo& info = item->info();
  const std::string eId = info.exporterId;
  room_pdu::OutgoingCreateStreamsExporterReq req;
  req.set_id(nextRequestId());
  req.set_exporter_id(info.exporterId);
  req.set_exporter_name(info.name);
  req.set_creator_id(info.creatorId);
  req.set_room_id(info.roomId);
  req.set_app_data(info.appData);
  req.set_exporter_type(WireType(item->type()));
  req.set_viewwidth(item->view().width);
  req.set_viewheight(item->view().height);
  req.set_outbitrate(item->view().bitrate);
  req.set_outfps(item->view().fps);
  hold.unlock();
  const int sent = send(room_pdu::OUTGOING_CREATE_STREAMS_EXPORTER_REQ,
                        room_pdu::SerializeBody(req));
  if (sent != 0) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " send=" << sent;
    removeItem(eId);
    return sent;
  }
  // Still under the exporter's lock: the reply cannot miss the callback.
  serveItem->setCreateCallback(cb);
  return 0;
}

int Exporter4Serve::updateInfo(const std::string& eId,
                               const std::string& appData) {
  std::lock_guard<std::recursive_mutex> lock(exporterLock());
  return ExporterBase::updateInfo(eId, appData);
}

int Exporter4Serve::selectAudio(const std::string& eId,
                                const std::string& userId) {
  std::lock_guard<std::recursive_mutex> lock(exporterLock());
  return ExporterBase::selectAudio(eId, userId);
}

int Exporter4Serve::selectSingleVideo(const std::string& eId,
                                      const std::string& deviceId) {
  std::lock_guard<std::recursive_mutex> lock(exporterLock());
  return ExporterBase::selectSingleVideo(eId, deviceId);
}

int Exporter4Serve::selectMixedVideos(const std::string& eId,
                                      const ExporterItem::VideoInfos& videos) {
  std::lock_guard<std::recursive_mutex> lock(exporterLock());
  return ExporterBase::selectMixedVideos(eId, videos);
}

void Exporter4Serve::scheduleUpdate(const std::string& eId) {
  if (!m_host)
    return;
  // The task finds its item by id when it runs: the item may be gone by
  // then.
  m_host->postServeTask(kUpdateDelayMs, [this, eId]() { updateMedia(eId); });
}

int Exporter4Serve::updateMedia(const std::string& eId) {
  std::lock_guard<std::recursive_mutex> lock(exporterLock());
  auto* item = static_cast<ExporterItemServe*>(findById(eId));
  if (InputPointArgValid(item) != 0) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " eId=" << eId;
    return kIllegalArgument;
  }
  std::lock_guard<std::recursive_mutex> hold(item->stateLock());
  const int rv =
      item->single()
          ? i_singleMedia(eId, item->singleVideoId(), item->audioUserId())
          : i_vmixedMedia(eId, item->subVideos(), item->audioUserId());
  RTLOG(LS_INFO) << "rtcimp::Exporter4Serve::updateMedia "
                 << item->toString(true) << " ret=" << rv;
  item->setUpdatePending(false);
  return rv;
}

int Exporter4Serve::i_singleMedia(const std::string& eId,
                                  const std::string& videoId,
                                  const std::string& audioUserId) {
  room_pdu::OutgoingSelectStreamReq req;
  req.set_id(nextRequestId());
  req.set_exporter_id(eId);
  req.set_room_id(owner() ? owner()->getExporterRoomId() : std::string());
  req.set_audio_user_id(audioUserId);
  req.set_video_user_id(owner() ? owner()->getOwnerId(videoId)
                                : std::string());
  req.set_video_resource_id(videoId);
  return send(room_pdu::OUTGOING_SELECT_STREAM_REQ,
              room_pdu::SerializeBody(req));
}

int Exporter4Serve::i_vmixedMedia(const std::string& eId,
                                  const ExporterItem::VideoInfos& /*videos*/,
                                  const std::string& audioUserId) {
  std::lock_guard<std::recursive_mutex> lock(exporterLock());
  auto* item = static_cast<ExporterItemServe*>(findById(eId));
  if (!isVaild(item)) {
    EXPORTER_LOG_FAILED("!isVaild(item)") << " eId=" << eId;
    return kNotFound;
  }
  std::lock_guard<std::recursive_mutex> hold(item->stateLock());
  room_pdu::OutgoingMixStreamsReq req;
  req.set_id(nextRequestId());
  req.set_exporter_id(eId);
  req.set_room_id(owner() ? owner()->getExporterRoomId() : std::string());
  req.set_audio_user_id(audioUserId);
  // The exporter's own list is the one sent.
  for (const ExporterItem::VideoInfo& video : item->subVideos()) {
    room_pdu::OutgoingVideoInfo* wire = req.add_videos();
    wire->set_owner_user_id(owner() ? owner()->getOwnerId(video.videoId)
                                    : std::string());
    wire->set_video_resource_id(video.videoId);
    wire->set_x(video.x);
    wire->set_y(video.y);
    wire->set_w(video.w);
    wire->set_h(video.h);
    wire->set_zoder(video.zorder);
  }
  req.set_layoutmode(item->autoLayout() ? room_pdu::Outgoing_View_Layout_Auto
                                        : room_pdu::Outgoing_View_Layout_Fixation);
  return send(room_pdu::OUTGOING_MIX_STREAMS_REQ, room_pdu::SerializeBody(req));
}

int Exporter4Serve::pauseResume(const std::string& eId, bool isResume) {
  RTLOG(LS_INFO) << "rtcimp::Exporter4Serve::pauseResume eId=" << eId
                 << " isResume=" << isResume;
  {
    std::lock_guard<std::recursive_mutex> lock(exporterLock());
    const int rv = ExporterBase::pauseResume(eId, isResume);
    if (rv != 0) {
      EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " rv=" << rv;
      return rv;
    }
  }
  room_pdu::OutgoingPauseResumeExporterReq req;
  req.set_id(nextRequestId());
  req.set_exporter_id(eId);
  req.set_room_id(owner() ? owner()->getExporterRoomId() : std::string());
  req.set_pause_resume(isResume);
  return send(room_pdu::OUTGOING_PAUSE_RESUME_EXPORTER_REQ,
              room_pdu::SerializeBody(req));
}

int Exporter4Serve::stopItem(const std::string& eId) {
  return deleteItem(eId);
}

int Exporter4Serve::deleteItem(const std::string& eId) {
  removeItem(eId);
  return i_deleteItem(eId);
}

int Exporter4Serve::i_deleteItem(const std::string& eId) {
  RTLOG(LS_INFO) << "rtcimp::Exporter4Serve::i_deleteItem eId=" << eId;
  room_pdu::OutgoingDestroyExporterReq req;
  req.set_id(nextRequestId());
  req.set_exporter_id(eId);
  req.set_room_id(owner() ? owner()->getExporterRoomId() : std::string());
  return send(room_pdu::OUTGOING_DESTROY_EXPORTER_REQ,
              room_pdu::SerializeBody(req));
}

int Exporter4Serve::stopAll() {
  std::lock_guard<std::recursive_mutex> lock(exporterLock());
  // The destroy requests go out in registry order.
  for (const std::string& eId : itemIds())
    i_deleteItem(eId);
  stopAndDeleteAll();
  return 0;
}

int Exporter4Serve::findItem(const std::string& /*eId*/) {
  return kNotImplemented;
}

void Exporter4Serve::DispatchData(int type,
                                  int /*priority*/,
                                  int srcNodeId,
                                  int /*dstNodeId*/,
                                  const std::string& body) {
  if (srcNodeId != 0) {
    RTLOG(LS_WARNING) << "rtcimp::Exporter4Serve::DispatchData not from the "
                         "server. type="
                      << type << " src=" << srcNodeId;
    return;
  }
  switch (type) {
    case room_pdu::OUTGOING_CREATE_STREAMS_EXPORTER_REP:
      handleCreateExporterResp(body);
      break;
    case room_pdu::OUTGOING_SELECT_STREAM_REP:
    case room_pdu::OUTGOING_MIX_STREAMS_REP:
    case room_pdu::OUTGOING_DESTROY_EXPORTER_REP:
    case room_pdu::OUTGOING_PAUSE_RESUME_EXPORTER_REP:
    case room_pdu::OUTGOING_EXPORTER_ERROR_NOTIFY:
      handleResult(type, body);
      break;
    default:
      RTLOG(LS_WARNING) << "invalid pdu. type=" << type;
      break;
  }
}

void Exporter4Serve::handleCreateExporterResp(const std::string& body) {
  room_pdu::OutgoingCreateStreamsExporterRep rep;
  if (!room_pdu::ReadBody(room_pdu::OUTGOING_CREATE_STREAMS_EXPORTER_REP, body,
                          &rep)) {
    RTLOG(LS_WARNING) << "rtcimp::Exporter4Serve::handleCreateExporterResp "
                         "unreadable body";
    return;
  }
  const std::string eId = rep.exporter_id();
  CreateCallback cb;
  vexo::nyx::ExporterInfo info;
  {
    std::lock_guard<std::recursive_mutex> lock(exporterLock());
    auto* item = static_cast<ExporterItemServe*>(findById(eId));
    if (InputPointArgValid(item) != 0) {
      EXPORTER_LOG_FAILED("(RT_FAILED(InputPointArgValid(item)))")
          << " eId=" << eId;
      return;
    }
    std::unique_lock<std::recursive_mutex> hold(item->stateLock());
    if (rep.result() == 0) {
      vexo::nyx::ExporterInfo& described = item->info();
      std::string url;
      if (JsonObjectMember(rep.play_urls(),
                           item->isLivecast() ? "publish_url" : "play_url",
                           &url))
        described.destUrl = url;
      described.playUrls = rep.play_urls();
    }
    RTLOG(LS_INFO) << "rtcimp::Exporter4Serve::handleCreateExporterResp eId="
                   << eId << ",result=" << rep.result()
                   << ",msg=" << rep.msg()
                   << " playurls:" << MaskUrlsInText(item->info().playUrls);
    cb = item->createCallback();
    info = item->info();
    hold.unlock();
    // The callback runs outside the lock on a copy of the description, so a
    // failed exporter can leave the registry here already.
    if (rep.result() != 0)
      removeItem(eId);
  }
  if (cb)
    cb(rep.result(), info);
}

void Exporter4Serve::handleResult(int type, const std::string& body) {
  int result = 0;
  std::string msg;
  std::string eId;
  const char* name = "";
  bool read = false;
  switch (type) {
    case room_pdu::OUTGOING_SELECT_STREAM_REP: {
      room_pdu::OutgoingSelectStreamRep rep;
      read = room_pdu::ReadBody(room_pdu::OUTGOING_SELECT_STREAM_REP, body, &rep);
      result = rep.result(), msg = rep.msg(), eId = rep.exporter_id();
      name = "handleSelectMediaResp";
      break;
    }
    case room_pdu::OUTGOING_MIX_STREAMS_REP: {
      room_pdu::OutgoingMixStreamsRep rep;
      read = room_pdu::ReadBody(room_pdu::OUTGOING_MIX_STREAMS_REP, body, &rep);
      result = rep.result(), msg = rep.msg(), eId = rep.exporter_id();
      name = "handleMixMediaResp";
      break;
    }
    case room_pdu::OUTGOING_DESTROY_EXPORTER_REP: {
      room_pdu::OutgoingDestroyExporterRep rep;
      read = room_pdu::ReadBody(room_pdu::OUTGOING_DESTROY_EXPORTER_REP, body,
                                &rep);
      result = rep.result(), msg = rep.msg(), eId = rep.exporter_id();
      name = "handleDestroyExporterResp";
      break;
    }
    case room_pdu::OUTGOING_PAUSE_RESUME_EXPORTER_REP: {
      room_pdu::OutgoingPauseResumeExporterRep rep;
      read = room_pdu::ReadBody(room_pdu::OUTGOING_PAUSE_RESUME_EXPORTER_REP,
                                body, &rep);
      result = rep.result(), msg = rep.msg(), eId = rep.exporter_id();
      name = "handlePauseResumeResp";
      break;
    }
    default: {
      room_pdu::OutgoingExporterErrorNotify rep;
      read = room_pdu::ReadBody(room_pdu::OUTGOING_EXPORTER_ERROR_NOTIFY, body,
                                &rep);
      result = rep.error_no(), msg = rep.msg(), eId = rep.exporter_id();
      name = "handleExportersErrorNotify";
      break;
    }
  }
  if (!read) {
    RTLOG(LS_WARNING) << "rtcimp::Exporter4Serve::" << name
                      << " unreadable body";
    return;
  }
  RTLOG(LS_INFO) << "rtcimp::Exporter4Serve::" << name << " eId=" << eId
                 << (type == room_pdu::OUTGOING_EXPORTER_ERROR_NOTIFY
                         ? ",err="
                         : ",result=")
                 << result << ",msg=" << msg;
  if (m_host)
    m_host->notifyResult(eId, result, msg);
}

}  // namespace rtcimp
