#include "src/svrlive/svrliveimp.h"

#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <utility>

#include "room_cmd_2.1.0.pb.h"
#include "src/livecast/rtmppusher.h"
#include "src/nyxbase/rtguid.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {

namespace {

// The code of an answer that names no live the module asked for.
constexpr int kNoSuchLive = 1011;

std::string Address(const void* pointer) {
  std::ostringstream out;
  out << pointer;
  return out.str();
}

// The server's record of a live; durations it cannot give as a number
// read 0.
vexo::nyx::LiveInfo FromServer(const room_pdu::OutGoingLiverInfo& server) {
  vexo::nyx::LiveInfo info;
  info.id = server.liver_id();
  info.name = server.name();
  info.creatorId = server.creator_id();
  info.createTime = server.createtime();
  info.duration =
      static_cast<uint32_t>(strtoul(server.duration().c_str(), nullptr, 10));
  info.roomId = server.room_id();
  info.status = static_cast<uint32_t>(server.status());
  info.publishurl = server.publish_url();
  info.rtmpurl = server.rtmp_url();
  info.hlsurl = server.hls_url();
  return info;
}

// An answer is read only whole: without its number and result it would
// read as a success.
bool ReadAnswer(const std::string& body, google::protobuf::MessageLite* answer) {
  return answer->ParseFromString(body);
}

}  // namespace

SvrLiveImp::SvrLiveImp() {
  ModuleCallLog::Record("SvrLiveImp::SvrLiveImp");
}

SvrLiveImp::~SvrLiveImp() {
  ModuleCallLog::Record("SvrLiveImp::~SvrLiveImp");
  RTLOG_F(LS_INFO) << "pending lives=" << m_pending.size();
}

void SvrLiveImp::Init(RoomModuleHost* room,
                      rtcbase::RtThread* workThread,
                      rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("SvrLiveImp::Init");
  initRoomModule(room, workThread, signalThread);
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_pending.clear();
  m_infoQueries.clear();
}

void SvrLiveImp::UnInit() {
  ModuleCallLog::Record("SvrLiveImp::UnInit");
  uninitRoomModule();
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_pending.clear();
  m_infoQueries.clear();
}

int SvrLiveImp::setListener(IListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_listener = listener;
  m_requests = 0;
  return 0;
}

int32_t SvrLiveImp::TakeRequestIds() {
  return m_requests.fetch_add(2) + 1;
}

std::string SvrLiveImp::RoomId() {
  return m_room ? m_room->getRoomId() : std::string();
}

int SvrLiveImp::SendData(int type,
                         int priority,
                         int srcNodeId,
                         int dstNodeId,
                         const std::string& body) {
  (void)priority;
  (void)srcNodeId;
  (void)dstNodeId;
  return SendWrapped(++m_requests, type, body);
}

int SvrLiveImp::SendWrapped(int32_t wrapperId,
                            int type,
                            const std::string& body) {
  if (!m_room)
    return 1005;
  const int32_t src = getSelfNodeId();
  room_pdu::InviteRoomReq wrapper;
  wrapper.set_id(wrapperId);
  wrapper.set_room_id(RoomId());
  wrapper.set_sdp(room_pdu::SerializeEnvelope(
      static_cast<room_pdu::RoomPduType>(type), 0, src, 0, body));
  return m_room->SendData(room_pdu::INVITE_ROOM_REQ, 0, src, 0,
                          room_pdu::SerializeBody(wrapper));
}

int SvrLiveImp::CheckLiveCall(const std::string& liveId) {
  const int rv = isRoomWorking();
  return rv != 0 ? rv : InputStringArgValid(liveId);
}

int SvrLiveImp::createLive(vexo::nyx::LiveInfo& info) {
  const int rv = isRoomWorking();
  if (rv != 0)
    return rv;
  if (info.id.empty())
    info.id = rtcbase::GenerateGUID();
  if (info.roomId.empty())
    info.roomId = RoomId();
  if (info.creatorId.empty())
    info.creatorId = getSelfUserId();
  RTLOG_F(LS_INFO) << "liveid=" << info.id << ", livename=" << info.name
                   << ", creatorid=" << info.creatorId
                   << ", roomid=" << info.roomId;
  const int32_t id = TakeRequestIds();
  room_pdu::OutgoingCreateLiver request;
  request.set_id(id);
  request.set_liver_id(info.id);
  request.set_liver_name(info.name);
  request.set_creator_id(info.creatorId);
  request.set_room_id(info.roomId);
  request.set_app_data(info.appData);
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_pending.push_back(info);
  }
  return SendWrapped(id + 1, room_pdu::OUTGOING_CREATE_LIVER,
                     room_pdu::SerializeBody(request));
}

int SvrLiveImp::selectMedia4Live(const std::string& liveId,
                                 const std::string& videoId,
                                 const std::string& audioUserId) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(liveId, videoId);
  if (rv != 0)
    return rv;
  RTLOG_F(LS_INFO) << "liveid=" << liveId << ", selectedVideo=" << videoId
                   << ", audioUserId=" << audioUserId;
  const int32_t id = TakeRequestIds();
  room_pdu::OutgoingSelectMediaLive request;
  request.set_id(id);
  request.set_liver_id(liveId);
  request.set_room_id(RoomId());
  request.set_video_user_id(getOwnerId(videoId));
  request.set_video_resource_id(videoId);
  request.set_audio_user_id(audioUserId);
  return SendWrapped(id + 1, room_pdu::OUTGOING_SELECT_MEDIA_LIVE,
                     room_pdu::SerializeBody(request));
}

int SvrLiveImp::mixMedia4Live(const std::string& liveId,
                              const MixVideos& mix,
                              const std::string& audioUserId) {
  int rv = CheckLiveCall(liveId);
  if (rv != 0)
    return rv;
  const int32_t id = TakeRequestIds();
  room_pdu::OutgoingMixMediaLive request;
  request.set_id(id);
  request.set_liver_id(liveId);
  request.set_room_id(RoomId());
  request.set_viewheight(mix.height);
  request.set_viewwidth(mix.width);
  request.set_audio_user_id(audioUserId);
  bool placed = false;
  for (const vexo::nyx::IMStreamExporter::VideoInfo& video : mix.videos) {
    room_pdu::OutgoingVideoInfo* out = request.add_videos();
    out->set_owner_user_id(getOwnerId(video.videoId));
    out->set_video_resource_id(video.videoId);
    out->set_x(video.x);
    out->set_y(video.y);
    out->set_w(video.w);
    out->set_h(video.h);
    out->set_zoder(video.zorder);
    if (video.x != 0 || video.y != 0 || video.w != 0 || video.h != 0)
      placed = true;
  }
  request.set_layoutmode(placed ? room_pdu::Outgoing_View_Layout_Fixation
                                : room_pdu::Outgoing_View_Layout_Auto);
  RTLOG_F(LS_INFO) << "liveid=" << liveId
                   << ", mixs=" << vexo::nyx::toString(mix)
                   << ", audioUserId=" << audioUserId
                   << ",layout:" << (placed ? "fixa" : "auto");
  return SendWrapped(id + 1, room_pdu::OUTGOING_MIX_MEDIA_LIVE,
                     room_pdu::SerializeBody(request));
}

int SvrLiveImp::pauseResumeLive(const std::string& liveId, bool isResume) {
  int rv = CheckLiveCall(liveId);
  if (rv != 0)
    return rv;
  RTLOG_F(LS_INFO) << "liveid=" << liveId << ", isResume=" << isResume;
  const int32_t id = TakeRequestIds();
  room_pdu::OutgoingPauseResumeLive request;
  request.set_id(id);
  request.set_liver_id(liveId);
  request.set_room_id(RoomId());
  request.set_pause_resume(isResume);
  return SendWrapped(id + 1, room_pdu::OUTGOING_PAUSE_RESUME_LIVE,
                     room_pdu::SerializeBody(request));
}

int SvrLiveImp::getLiveInfo(const std::string& liveId) {
  int rv = CheckLiveCall(liveId);
  if (rv != 0)
    return rv;
  RTLOG_F(LS_INFO) << "liveid=" << liveId;
  const int32_t id = TakeRequestIds();
  // The server lists all the room's lives; the answer is matched to the
  // asked live by its request number.
  room_pdu::OutgoingGetLivers request;
  request.set_id(id);
  request.set_room_id(RoomId());
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_infoQueries[id] = liveId;
  }
  rv = SendWrapped(id + 1, room_pdu::OUTGOING_GET_LIVERS,
                   room_pdu::SerializeBody(request));
  if (rv != 0) {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_infoQueries.erase(id);
  }
  return rv;
}

int SvrLiveImp::deleteLive(const std::string& liveId) {
  int rv = CheckLiveCall(liveId);
  if (rv != 0)
    return rv;
  RTLOG_F(LS_INFO) << "liveid=" << liveId;
  const int32_t id = TakeRequestIds();
  room_pdu::OutgoingDestroyLiver request;
  request.set_id(id);
  request.set_liver_id(liveId);
  request.set_room_id(RoomId());
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
      if (it->id == liveId) {
        m_pending.erase(it);
        break;
      }
    }
  }
  return SendWrapped(id + 1, room_pdu::OUTGOING_DESTROY_LIVER,
                     room_pdu::SerializeBody(request));
}

std::vector<vexo::nyx::LiveInfo> SvrLiveImp::pendingLives() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_pending;
}

void SvrLiveImp::DispatchData(int type,
                              int /*priority*/,
                              int srcNodeId,
                              int /*dstNodeId*/,
                              const std::string& body) {
  ModuleCallLog::Record("SvrLiveImp::DispatchData " + std::to_string(type));
  // Only the server answers for its lives: a participant's packet could
  // otherwise fake the addresses of a live stream.
  if (srcNodeId != 0) {
    RTLOG_F(LS_WARNING) << "not from the server. type=" << type
                        << ", src=" << srcNodeId;
    return;
  }
  if (type != room_pdu::INVITE_ROOM_REP) {
    RTLOG_F(LS_WARNING) << "invalid pdu. type=" << type;
    return;
  }
  room_pdu::InviteRoomRep wrapper;
  room_pdu::Packet inner;
  if (!room_pdu::ReadBody(room_pdu::INVITE_ROOM_REP, body, &wrapper) ||
      !room_pdu::ParseEnvelope(wrapper.sdp().data(), wrapper.sdp().size(),
                               &inner)) {
    RTLOG_F(LS_WARNING) << "unreadable reply dropped";
    return;
  }
  if (inner.src() != 0) {
    RTLOG_F(LS_WARNING) << "not from the server. type=" << inner.type()
                        << ", src=" << inner.src();
    return;
  }
  // The inner packet goes to the answer handlers alone: a reply nested in
  // a reply is not unwrapped again.
  HandleReply(inner.type(), inner.body());
}

void SvrLiveImp::HandleReply(int type, const std::string& body) {
  switch (type) {
    case room_pdu::OUTGOING_CREATE_LIVER_REP:
      handleCreateLiveResp(body);
      return;
    case room_pdu::OUTGOING_SELECT_MEDIA_LIVE_REP:
    case room_pdu::OUTGOING_MIX_MEDIA_LIVE_REP:
    case room_pdu::OUTGOING_DESTROY_LIVER_REP:
    case room_pdu::OUTGOING_PAUSE_RESUME_LIVE_REP:
      handleResultResp(type, body);
      return;
    case room_pdu::OUTGOING_GET_LIVERS_REP:
      handleGetLivesResp(body);
      return;
    default:
      RTLOG_F(LS_WARNING) << "invalid pdu. type=" << type;
      return;
  }
}

template <class F>
void SvrLiveImp::Post(F call) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::RtThread* events = signalThread();
  if (!m_listener || !events || !m_invoker)
    return;
  m_invoker->InvokeAsync(events, [this, call] {
    std::lock_guard<std::recursive_mutex> relay(*m_lock);
    if (m_listener)
      call(m_listener);
  });
}

void SvrLiveImp::handleCreateLiveResp(const std::string& body) {
  room_pdu::OutgoingCreateLiverRep reply;
  if (!ReadAnswer(body, &reply)) {
    RTLOG_F(LS_WARNING) << "unreadable create reply dropped";
    return;
  }
  const int result = reply.result();
  vexo::nyx::LiveInfo record;
  IListener* listener = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    listener = m_listener;
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
      if (it->id != reply.liver_id())
        continue;
      if (result != 0) {
        record = *it;
        m_pending.erase(it);
      } else {
        it->publishurl = reply.publish_url();
        it->rtmpurl = reply.rtmp_url();
        it->hlsurl = reply.hls_url();
        record = *it;
      }
      break;
    }
  }
  RTLOG_F(LS_INFO) << "listener=" << Address(listener)
                   << ",liveid=" << reply.liver_id() << ",result=" << result
                   << ",pushUrl=" << MaskRtmpUrl(record.publishurl);
  Post([result, record](IListener* l) { l->onCreateLive(result, record); });
}

void SvrLiveImp::handleResultResp(int type, const std::string& body) {
  // The four answers share their fields' numbers and kinds.
  room_pdu::OutgoingSelectMediaLiveRep reply;
  if (!ReadAnswer(body, &reply)) {
    RTLOG_F(LS_WARNING) << "unreadable reply dropped. type=" << type;
    return;
  }
  const int result = reply.result();
  const std::string liveId = reply.liver_id();
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    RTLOG_F(LS_INFO) << "listener=" << Address(m_listener)
                     << ",liveid=" << liveId << ",result=" << result;
  }
  switch (type) {
    case room_pdu::OUTGOING_SELECT_MEDIA_LIVE_REP:
      Post([result, liveId](IListener* l) { l->onSelectMedia(result, liveId); });
      break;
    case room_pdu::OUTGOING_MIX_MEDIA_LIVE_REP:
      Post([result, liveId](IListener* l) { l->onMixMedia(result, liveId); });
      break;
    case room_pdu::OUTGOING_PAUSE_RESUME_LIVE_REP:
      Post([result, liveId](IListener* l) {
        l->onPauseResumeLive(result, liveId);
      });
      break;
    default:
      Post([result, liveId](IListener* l) { l->onDeleteLive(result, liveId); });
      break;
  }
}

void SvrLiveImp::handleGetLivesResp(const std::string& body) {
  room_pdu::OutgoingGetLiversRep reply;
  if (!ReadAnswer(body, &reply)) {
    RTLOG_F(LS_WARNING) << "unreadable live list dropped";
    return;
  }
  std::string asked;
  bool known = false;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    RTLOG_F(LS_INFO) << "listener=" << Address(m_listener)
                     << ",liverinfos_size=" << reply.liverinfos_size();
    auto query = m_infoQueries.find(reply.id());
    if (query != m_infoQueries.end()) {
      asked = query->second;
      known = true;
      m_infoQueries.erase(query);
    }
  }
  // The asked live's entry; for an answer to no known request, the one
  // entry of a one-entry list.
  int result = kNoSuchLive;
  vexo::nyx::LiveInfo record;
  for (const room_pdu::OutGoingLiverInfo& entry : reply.liverinfos()) {
    if (known ? entry.liver_id() == asked : reply.liverinfos_size() == 1) {
      record = FromServer(entry);
      result = 0;
      break;
    }
  }
  Post([result, record](IListener* l) { l->onLiveInfo(result, record); });
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

String toString(const IMSvrLive::MixVideos& mix) {
  // Each piece fits a line buffer of 255 characters; a longer one is cut.
  char piece[256];
  snprintf(piece, sizeof(piece), "mix:[%d x %d %d fps  %d bps videos:%d]",
           mix.width, mix.height, mix.fps, mix.bitrate,
           static_cast<int>(mix.videos.size()));
  String text = piece;
  for (const IMStreamExporter::VideoInfo& video : mix.videos) {
    snprintf(piece, sizeof(piece),
             "vid: (%1.2f %1.2f %1.2f %1.2f z-%d) r-%d a-%d ", video.x, video.y,
             video.w, video.h, video.zorder, video.scaleType, video.reserved);
    text += piece;
  }
  return text;
}

}  // namespace nyx
}  // namespace vexo
