// What a joined room carries besides media: public and private data, the
// room-wide application data, the room-info getters and status, kicking a
// participant out, outgoing-invitation notices, remote candidates, device
// ids and the room options.

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/stringhelpers.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/roomimp.h"

namespace rtcimp {

namespace {

// When room data carries this key with the own user id as its value, HandleRoomDataInfo starts
// voice activation on this client.
constexpr const char* kVoiceActivatedKey = "voice_activated";
constexpr int kCandidateRetryMs = 100;
// A candidate that came before the stream session waits this many retries
// (10 s) at most.
constexpr int kCandidateRetries = 100;

// The numbers are what callers pass as the option type. setOption and getOption check the range by
// the first and the last name, so a code added after kSessionFlag is refused until both checks are
// widened. Codes 0 and 1 share one stored field.
enum RoomOptionCode : int {
  kDropReceivedMedia = 0,
  kDropReceivedMediaToo = 1,
  kMediaUseDtls = 2,
  kSignalReconnectMaxTimes = 3,
  kSignalReconnectInterval = 4,
  kAudioAutoSubscribe = 5,
  kAudioCodec = 6,
  kMixerBuffering = 7,
  kDefaultCameraType = 8,
  kAutoRejoin = 9,
  kRejoinTimeout = 10,
  kAudioOptions = 11,
  kSessionNumber = 12,
  kSessionFlag = 13,
};

// Reads a leading decimal number and ignores what follows: "30000" gives 30000 and "12x" gives 12.
// Text without a leading number gives 0, which a caller can't tell from a real zero.
int32_t TextNumber(const std::string& text) {
  return static_cast<int32_t>(strtol(text.c_str(), nullptr, 10));
}

}  // namespace

// The hop to the worker copies the pointer, not the bytes, so the caller's buffer must stay valid
// until the send has run there.
int RoomImp::sendPublicData(const char* data, unsigned int len) {
  if (OffWorker())
    return OnWorker([=] { return sendPublicData(data, len); }, 1015);
  // isRoomWorking() answers 0 when the room works. It is asked before the arguments are looked at,
  // so a call outside a working room gives 1015 even with a null pointer.
  if (isRoomWorking() != 0)
    return 1015;
  // The argument check also answers 0 for a good pointer. Empty data is refused like a null
  // pointer, with 1008.
  if (InputPointArgValid(data) != 0 || len == 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputPointArgValid(data)))";
    return 1008;
  }
  RTLOG_F(LS_INFO) << "len=" << len;
  room_pdu::DATA message;
  message.set_content(std::string(data, len));
  // The own node id goes out as the source and 0 as the target. sendPrivateData differs only in
  // putting the receiver's node id in the target's place.
  const int32_t self = ownNodeId();
  return m_streamSession->sendPdu(room_pdu::PUBLIC_DATA, 0, self, 0,
                                  room_pdu::SerializeBody(message));
}

// Addresses one participant: the user id is looked up among the room's participants and the
// message goes to that node. Bad arguments give 1008, while a well-formed id that nobody in the
// room has gives 1011.
int RoomImp::sendPrivateData(const char* data,
                             unsigned int len,
                             const vexo::UserId& toId) {
  if (OffWorker())
    return OnWorker([&] { return sendPrivateData(data, len, toId); }, 1015);
  if (isRoomWorking() != 0)
    return 1015;
  if (InputPointArgValid(data) != 0 || toId.empty() || len == 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputPointArgValid(data)))";
    return 1008;
  }
  RTLOG_F(LS_INFO) << "toId=" << toId << ",len=" << len;
  const vexo::nyx::User user = participant(toId);
  if (!user.isValid()) {
    RTLOG_F(LS_INFO) << "Not found user by userId=" << toId;
    return 1011;
  }
  room_pdu::DATA message;
  message.set_content(std::string(data, len));
  const int32_t self = ownNodeId();
  return m_streamSession->sendPdu(room_pdu::PRIVATE_DATA, 0, self, user.nodeId,
                                  room_pdu::SerializeBody(message));
}

void RoomImp::HandlePublicData(const std::string& body, int src) {
  HandleRoomData(body, src, true);
}

void RoomImp::HandlePrivateData(const std::string& body, int src) {
  HandleRoomData(body, src, false);
}

// The common path of public and private data: decode, find the sender's name, then post a task to
// the signal thread, where NotifyRoomData calls the listener.
void RoomImp::HandleRoomData(const std::string& body, int src, bool isPublic) {
  room_pdu::DATA message;
  message.ParsePartialFromString(body);
  // An unknown sender's data is still delivered, without a name.
  const std::string fromId = userIdOfNode(src);
  RTLOG_F(LS_INFO) << (isPublic ? "public" : "private")
                   << " data, fromId=" << fromId;
  // Without a listener or a signal thread the message is dropped here; it is not kept for a
  // listener that is set later.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  if (!m_listener || !signalThread())
    return;
  const std::string data = message.content();
  // The task owns copies of the strings, since the body and the decoded message are gone by the
  // time it runs.
  m_invoker->InvokeAsync(signalThread(), [this, data, fromId, isPublic] {
    NotifyRoomData(data, fromId, isPublic);
  });
}

// Runs on the signal thread. The listener gets a pointer into this call's own string together with
// its length, so the data may hold zero bytes, and the pointer is good only until the callback
// returns.
void RoomImp::NotifyRoomData(std::string data,
                             std::string fromId,
                             bool isPublic) {
  // The listener runs with no lock of the room held: it may call back into
  // the room (a send, a leave) while the worker waits on that lock for the
  // next message.
  vexo::nyx::IRoom::IListener* listener = CurrentListener();
  // The listener was there when the task was posted but may have been taken away since, so it is
  // looked up and checked again.
  if (!listener)
    return;
  if (isPublic)
    listener->onPublicData(data.data(), static_cast<unsigned>(data.size()),
                           fromId);
  else
    listener->onPrivateData(data.data(), static_cast<unsigned>(data.size()),
                            fromId);
}

// Reads the local store only, without asking the server. An empty result can mean a refused key,
// an unknown key or a stored empty value. The key is trimmed as in updateAppData, so " mode "
// finds what was stored as "mode".
std::string RoomImp::getAppData(const std::string& key) {
  if (InputStringArgValid(key) != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputStringArgValid(akey)))";
    return std::string();
  }
  std::string trimmed = key;
  rtcbase::TrimString(trimmed);
  std::lock_guard<std::mutex> lock(*m_roomLock);
  auto found = m_appData.find(trimmed);
  if (found == m_appData.end()) {
    RTLOG_F(LS_WARNING) << "Not found appdata by key=" << trimmed;
    return std::string();
  }
  return found->second;
}

// Writes the own store first, then sends the change to the room, and takes the write back if the
// send fails. Key and value are both stored and sent trimmed.
int RoomImp::updateAppData(const std::string& key, const std::string& value) {
  if (OffWorker())
    return OnWorker([&] { return updateAppData(key, value); }, 1015);
  if (isRoomWorking() != 0)
    return 1015;
  if (key.empty())
    return 1008;
  std::string trimmedKey = key;
  std::string trimmedValue = value;
  rtcbase::TrimString(trimmedKey);
  rtcbase::TrimString(trimmedValue);
  RTLOG_F(LS_INFO) << "key=" << trimmedKey
                   << ",value length=" << trimmedValue.size();
  room_pdu::RoomDataInfo info;
  info.set_room_id(m_realRoomId);
  room_pdu::RoomKV* kv = info.add_kvs();
  kv->set_key(trimmedKey);
  kv->set_value(trimmedValue);
  // Kept apart from the old value because a key with an empty value and a missing key need
  // different ways back.
  bool hadValue;
  std::string previous;
  {
    // The lock covers the map alone and is released before the send. From here on getAppData
    // already returns the new value, even while the send is still under way.
    std::lock_guard<std::mutex> lock(*m_roomLock);
    auto found = m_appData.find(trimmedKey);
    hadValue = found != m_appData.end();
    if (hadValue)
      previous = found->second;
    m_appData[trimmedKey] = trimmedValue;
  }
  const int32_t self = ownNodeId();
  const int rv = m_streamSession->sendPdu(room_pdu::ROOM_DATA_INFO, 0, self, 0,
                                          room_pdu::SerializeBody(info));
  if (rv != 0) {
    // The others never heard of it: the own store goes back too.
    std::lock_guard<std::mutex> lock(*m_roomLock);
    // With "mode" at "a" and a failed update to "b", the store returns to "a". If "mode" was not
    // there before, the entry is erased, so getAppData does not find it.
    if (hadValue)
      m_appData[trimmedKey] = previous;
    else
      m_appData.erase(trimmedKey);
  }
  return rv;
}

// Takes in key and value pairs sent to the room: each is stored, then reported to the listener,
// and voice activation is started at the end if an entry named this user.
void RoomImp::HandleRoomDataInfo(const std::string& body) {
  room_pdu::RoomDataInfo info;
  info.ParsePartialFromString(body);
  // Data without a room id is accepted, and so is either of the two ids this room goes by. Only an
  // id that matches neither is turned away.
  if (!info.room_id().empty() && info.room_id() != m_realRoomId &&
      info.room_id() != m_roomId) {
    RTLOG_F(LS_WARNING) << "room data of another room ignored. roomId="
                        << info.room_id();
    return;
  }
  const std::string self = ownUserId();
  bool voiceActivated = false;
  for (const room_pdu::RoomKV& kv : info.kvs()) {
    {
      // Locked anew for each entry and released before the notice. The value is stored first, so a
      // listener that calls getAppData from its callback finds the key.
      std::lock_guard<std::mutex> lock(*m_roomLock);
      m_appData[kv.key()] = kv.value();
      if (kv.key() == kVoiceActivatedKey && kv.value() == self) {
        RTLOG_F(LS_INFO) << "voice actived =" << kv.value();
        voiceActivated = true;
      }
    }
    CallBack_onAppDataNotify(kv.key(), kv.value());
  }
  // Waits until every entry is stored and its notice handled, and runs at most once for a message,
  // however many entries name this user.
  if (voiceActivated)
    StartVoiceActived();
}

void RoomImp::CallBack_onAppDataNotify(const std::string& key,
                                       const std::string& value) {
  // Only the value's length goes into this text, which is used for both the local log and the log
  // message, so the value itself stays out of them.
  const std::string detail =
      "key=" + key + ",value length=" + std::to_string(value.size());
  RTLOG_F(LS_INFO) << "listener=" << static_cast<void*>(m_listener) << ","
                   << detail;
  createLogPduMsg("rtcimp::RoomImp::CallBack_onAppDataNotify:" + detail, 2, 0);
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  if (!m_listener || !signalThread())
    return;
  // Key and value are copied into the task, and the listener is looked up again when it runs, as
  // it may have changed in between.
  m_invoker->InvokeAsync(signalThread(), [this, key, value] {
    if (vexo::nyx::IRoom::IListener* listener = CurrentListener())
      listener->onAppDataNotify(key, value);
  });
}

// Sends the kick-out as a USER_MSG wrapped in a USER_INDICTION, addressed to the participant's
// node. A result of 0 speaks for the send, not for the participant having left.
int RoomImp::kickoutUser(int reason, const std::string& userId) {
  if (OffWorker())
    return OnWorker([&] { return kickoutUser(reason, userId); }, 1015);
  if (isRoomWorking() != 0)
    return 1015;
  if (userId.empty())
    return 1008;
  std::string trimmed = userId;
  rtcbase::TrimString(trimmed);
  const vexo::nyx::User user = participant(trimmed);
  // An unknown user gives 1008 here, the code for a bad argument, where sendPrivateData answers
  // 1011.
  if (!user.isValid()) {
    RTLOG_F(LS_ERROR) << "(!user.isValid())";
    return 1008;
  }
  RTLOG_F(LS_INFO) << "reason=" << reason << ",userId=" << trimmed;
  createLogPduMsg("rtcimp::RoomImp::kickoutUser:reason=" +
                      std::to_string(reason) + ",userId=" + trimmed,
                  2, 0);
  const int32_t self = ownNodeId();
  // Both node ids in the inner message, and the operator id around it, are the sender's own. The
  // participant to be removed is named only by the target node of the outer send.
  room_pdu::UserMsg message;
  message.set_node_id(self);
  message.set_opt(room_pdu::kickoff);
  message.set_reason(reason);
  message.set_opt_node_id(self);
  room_pdu::UserIndiction indiction;
  indiction.set_operator_id(self);
  indiction.set_type(room_pdu::USER_MSG);
  indiction.set_body(room_pdu::SerializeBody(message));
  return m_streamSession->sendPdu(room_pdu::USER_INDICTION, 0, self,
                                  user.nodeId,
                                  room_pdu::SerializeBody(indiction));
}

int RoomImp::updateRoomStatus(int status) {
  if (isRoomWorking() != 0)
    return 1015;
  RTLOG_F(LS_INFO) << "status=" << status;
  return 1004;
}

int RoomImp::getRoomStatus() {
  return getRoomInfo().roomStatus;
}

// This and the neighbouring getters return references into the latest published record. Two calls
// may see two records if a join reply arrives in between; a caller who needs fields that belong
// together should call getRoomInfo once and read from that.
const vexo::String& RoomImp::getAppRoomId() {
  return getRoomInfo().appRoomId;
}

const vexo::String& RoomImp::getRoomName() {
  return getRoomInfo().roomName;
}

const vexo::String& RoomImp::getRoomTopic() {
  return getRoomInfo().topic;
}

const vexo::nyx::RoomInfo& RoomImp::getRoomInfo() {
  // The latest published record: never written again, so the reference
  // stays good while a later join reply publishes another.
  std::lock_guard<std::mutex> lock(*m_roomLock);
  // The list must already hold a record, as back() on an empty one is undefined. The reference
  // outlives the lock, so the container must also leave its elements in place when it grows, as
  // std::deque or std::list do and std::vector does not.
  return m_publishedRoomInfo.back();
}

void RoomImp::HandleOutgoingInviteStatusNotify(const std::string& body) {
  RTLOG_F(LS_INFO) << "outgoing invite status";
  room_pdu::OutgoingInviteStatusNotify notify;
  // Parsed strictly, unlike the room data above: a notice that lacks a required field is dropped
  // and the listener hears nothing.
  if (!notify.ParseFromString(body)) {
    RTLOG_F(LS_WARNING) << "outgoing invite status does not decode.";
    return;
  }
  // The notice names the room the server placed the call in; it does not
  // rename this room (a notice naming another room would redirect the
  // room's later requests there).
  if (notify.room_id() != m_realRoomId)
    RTLOG_F(LS_WARNING) << "outgoing invite status names roomId="
                        << notify.room_id() << ", room keeps " << m_realRoomId;
  RTLOG_F(LS_INFO) << "type=" << notify.type() << ",roomId="
                   << notify.room_id() << ",sipAddr=" << notify.sip_addr()
                   << ",status=" << notify.status() << ",msg=" << notify.msg();
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  if (!m_listener || !signalThread())
    return;
  // The numbers are cast straight across with no mapping, so the values in the message and those
  // of the public enums have to stay equal.
  const auto type = static_cast<vexo::nyx::OutgoingInviteType>(notify.type());
  const auto status = static_cast<vexo::nyx::OutgoingStatus>(notify.status());
  const std::string roomId = notify.room_id();
  const std::string sipAddr = notify.sip_addr();
  const std::string msg = notify.msg();
  m_invoker->InvokeAsync(
      signalThread(), [this, type, roomId, sipAddr, status, msg] {
        if (vexo::nyx::IRoom::IListener* listener = CurrentListener())
          listener->onOutgoingInviteStatusNotify(type, roomId, sipAddr, status,
                                                 msg);
      });
}

void RoomImp::HandleCandidateMsg(const std::string& body) {
  RetryCandidateMsg(body, 0);
}

// Hands a remote candidate to the stream session, or posts itself again while there is none.
// Attempts 0 to 99 each wait another 100 ms and attempt 100 gives up. A candidate that arrives
// just after the session was made can overtake one still waiting for its next try.
void RoomImp::RetryCandidateMsg(const std::string& body, int attempt) {
  RTLOG_F(LS_INFO) << "candidate, attempt=" << attempt;
  if (!m_streamSession) {
    if (attempt >= kCandidateRetries) {
      RTLOG_F(LS_WARNING) << "candidate dropped, no stream session.";
      return;
    }
    // Posted to the worker thread, with the body copied into the task because the caller's string
    // does not last that long.
    m_invoker->InvokeAsyncDelay(kCandidateRetryMs, workThread(),
                                [this, body, attempt] {
                                  RetryCandidateMsg(body, attempt + 1);
                                });
    return;
  }
  room_pdu::CandidateMsg1 message;
  message.ParsePartialFromString(body);
  // Only a missing session is retried. A candidate the session refuses is logged and let go.
  if (m_streamSession->setRemoteICECandidate(message.sdp_mid(),
                                             message.sdp_mline_index(),
                                             message.candidate()) != 0) {
    RTLOG_F(LS_WARNING) << "Set remote candidate failed. candidate="
                        << message.candidate();
  }
}

// Puts the own user id in front unless it is already there. For user "u1", "cam" becomes "u1_cam",
// "u1_cam" stays as it is and "u10_cam" becomes "u1_u10_cam". An id shorter than the prefix simply
// compares as different.
std::string RoomImp::getFullDeviceId(const std::string& deviceId) {
  // Only "own_" marks an own id: "u10_cam" is not u1's.
  if (!m_userId.empty() && deviceId.compare(0, m_userId.size() + 1,
                                            m_userId + "_") == 0)
    return deviceId;
  return m_userId + "_" + deviceId;
}

// The type decides what value must point to: a bool for the flags, an int32_t for numbers and the
// camera, a std::string for the codec and the audio options. Nothing can check this, so a wrong
// pointer type reads wrong memory. Most options are stored, and some are also passed on to the
// running sessions.
int RoomImp::setOption(int type, void* value) {
  RTLOG_F(LS_INFO) << "type=" << type;
  if (type < kDropReceivedMedia || type > kSessionFlag)
    return 1004;
  // The audio options pass with a null value because their own case answers 0 without a session,
  // whatever the value is, and refuses null only when there is one.
  if (!value && type != kAudioOptions)
    return 1008;
  // The reference keeps the session alive through this call even if the room lets go of it
  // meanwhile.
  const rtcbase::scoped_refptr<StreamSession> session = CurrentStreamSession();
  std::lock_guard<std::mutex> lock(m_optionsLock);
  switch (type) {
    case kDropReceivedMedia:
    case kDropReceivedMediaToo:
      m_options.ro_drop_recv_media = *static_cast<bool*>(value);
      return 0;
    case kMediaUseDtls:
      m_options.ro_media_use_dtls = *static_cast<bool*>(value);
      return 0;
    case kMixerBuffering:
      m_options.ro_mixer_buffering = *static_cast<bool*>(value);
      return 0;
    case kAutoRejoin:
      m_options.ro_auto_rejoin = *static_cast<bool*>(value);
      return 0;
    case kSignalReconnectMaxTimes:
    case kSignalReconnectInterval: {
      const int32_t number = *static_cast<int32_t*>(value);
      if (type == kSignalReconnectMaxTimes)
        m_options.ro_signal_reconnect_max_times = number;
      else
        m_options.ro_signal_reconnect_interval = number;
      rtcbase::scoped_refptr<SignalSession> main, statistics, log;
      {
        // m_sessionLock is taken while m_optionsLock is held, so code that holds m_sessionLock
        // must not go on to take m_optionsLock. The references copied here let the sessions be
        // called after the inner lock is released.
        std::lock_guard<std::mutex> sessions(m_sessionLock);
        main = m_signalSession;
        statistics = m_signalSessionUdp;
        log = m_signalSessionLogUdp;
      }
      // Statistics and log may share one session; without this it would be given the same setting
      // twice.
      if (log.get() == statistics.get())
        log = nullptr;
      for (SignalSession* session : {main.get(), statistics.get(), log.get()}) {
        if (!session)
          continue;
        if (type == kSignalReconnectMaxTimes)
          session->SetReconnectMaxTimes(number);
        else
          session->SetReconnectDelay(number);
      }
      return 0;
    }
    // Stored for later and applied at once if a stream session exists. The codec below works the
    // same way.
    case kAudioAutoSubscribe: {
      const bool on = *static_cast<bool*>(value);
      m_options.ro_audio_auto_subscribe = on;
      RTLOG_F(LS_INFO) << ",ro_audio_auto_subscribe ,m_streamSession ="
                       << static_cast<void*>(session.get()) << ",value=" << on;
      if (session)
        session->setAutoAudioSubscrib(on);
      return 0;
    }
    case kAudioCodec: {
      const std::string& codec = *static_cast<std::string*>(value);
      m_options.ro_audio_codec = codec;
      if (session)
        session->setAudioCodec(codec);
      return 0;
    }
    case kDefaultCameraType:
      m_options.ro_default_camera_type = *static_cast<int32_t*>(value);
      return 0;
    case kRejoinTimeout:
      m_options.ro_rejoin_timeout = *static_cast<int32_t*>(value);
      return 0;
    // Acts only on the text "audio_options", in any letter case; other text is accepted with 0 and
    // does nothing. The request is not stored in m_options, so one made without a session leaves
    // no trace there.
    case kAudioOptions: {
      if (!session)
        return 0;
      if (!value)
        return 1008;
      std::string text = *static_cast<std::string*>(value);
      // tolower is defined only for unsigned char values and EOF, so a char that may be negative
      // is converted first.
      for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      if (text == "audio_options")
        session->enableAudioOptions();
      return 0;
    }
    // These two live in the stream session and not in m_options, hence 1015 when there is none.
    case kSessionNumber:
    case kSessionFlag:
      if (!session)
        return 1015;
      return session->setOption(type, value);
    default:
      return 1004;
  }
}

// Returns a copy taken under the lock, so the caller sees one consistent set that later changes do
// not touch.
RoomOptions RoomImp::options() const {
  std::lock_guard<std::mutex> lock(m_optionsLock);
  return m_options;
}

// The counterpart of the pointer form of setOption, with the same pointer types for the stored
// options. The audio options are refused with 1004, as no value of theirs is stored.
int RoomImp::getOption(int type, void* value) {
  if (type < kDropReceivedMedia || type > kSessionFlag ||
      type == kAudioOptions)
    return 1004;
  if (!value)
    return 1008;
  const rtcbase::scoped_refptr<StreamSession> session = CurrentStreamSession();
  std::lock_guard<std::mutex> lock(m_optionsLock);
  switch (type) {
    case kDropReceivedMedia:
    case kDropReceivedMediaToo:
      *static_cast<bool*>(value) = RoomOptions::flag(m_options.ro_drop_recv_media);
      return 0;
    case kMediaUseDtls:
      *static_cast<bool*>(value) = RoomOptions::flag(m_options.ro_media_use_dtls);
      return 0;
    case kAudioAutoSubscribe:
      *static_cast<bool*>(value) =
          RoomOptions::flag(m_options.ro_audio_auto_subscribe);
      return 0;
    case kMixerBuffering:
      *static_cast<bool*>(value) = RoomOptions::flag(m_options.ro_mixer_buffering);
      return 0;
    case kAutoRejoin:
      *static_cast<bool*>(value) = RoomOptions::flag(m_options.ro_auto_rejoin);
      return 0;
    case kSignalReconnectMaxTimes:
      *static_cast<int32_t*>(value) =
          RoomOptions::number(m_options.ro_signal_reconnect_max_times);
      return 0;
    case kSignalReconnectInterval:
      *static_cast<int32_t*>(value) =
          RoomOptions::number(m_options.ro_signal_reconnect_interval);
      return 0;
    case kDefaultCameraType:
      *static_cast<int32_t*>(value) =
          RoomOptions::number(m_options.ro_default_camera_type);
      return 0;
    case kRejoinTimeout:
      *static_cast<int32_t*>(value) =
          RoomOptions::number(m_options.ro_rejoin_timeout);
      return 0;
    case kAudioCodec:
      *static_cast<std::string*>(value) = m_options.ro_audio_codec.value_or("");
      return 0;
    case kSessionNumber:
    case kSessionFlag:
      if (!session)
        return 1015;
      // Both session options are written as an int32_t, the flag too, so the caller must offer
      // four bytes here and not a bool.
      return session->getOption(type, *static_cast<int32_t*>(value));
    default:
      return 1004;
  }
}

// Turns the text into the type the pointer form expects and passes it on, so range, session and
// result codes are decided there. For the flags only the exact text "true" switches on; "TRUE" and
// "1" switch off.
int RoomImp::setOption(int type, const std::string& value) {
  switch (type) {
    case kDropReceivedMedia:
    case kDropReceivedMediaToo:
    case kMediaUseDtls:
    case kAudioAutoSubscribe:
    case kMixerBuffering:
    case kAutoRejoin:
    case kSessionFlag: {
      bool flag = value == "true";
      return setOption(type, &flag);
    }
    case kSignalReconnectMaxTimes:
    case kSignalReconnectInterval:
    case kRejoinTimeout:
    case kSessionNumber: {
      int32_t number = TextNumber(value);
      return setOption(type, &number);
    }
    case kAudioCodec:
    case kAudioOptions: {
      std::string text = value;
      return setOption(type, &text);
    }
    case kDefaultCameraType: {
      // Any text other than "front" selects the back camera.
      int32_t camera = value == "front" ? vexo::nyx::ct_front : vexo::nyx::ct_back;
      return setOption(type, &camera);
    }
    default:
      return 1004;
  }
}

// The results of the pointer form are not passed on. If it fails, the starting value is what comes
// back: "false" for the session flag or "0" for the session number when there is no stream
// session, and an empty text for the audio options.
std::string RoomImp::getOption(int type) {
  switch (type) {
    case kDropReceivedMedia:
    case kDropReceivedMediaToo:
    case kMediaUseDtls:
    case kAudioAutoSubscribe:
    case kMixerBuffering:
    case kAutoRejoin:
    case kSessionFlag: {
      // The flags are one byte through the pointer form, the session's an
      // integer: a zeroed integer takes either.
      int32_t flag = 0;
      getOption(type, &flag);
      // A true flag written as one byte leaves 1 or 0x01000000 in the integer, depending on the
      // byte order, so the test is for non-zero and not for 1.
      return flag != 0 ? "true" : "false";
    }
    case kSignalReconnectMaxTimes:
    case kSignalReconnectInterval:
    case kRejoinTimeout:
    case kSessionNumber: {
      int32_t number = 0;
      getOption(type, &number);
      // More than enough: the longest int32_t, -2147483648, takes 11 characters and the
      // terminator.
      char text[64];
      snprintf(text, sizeof(text), "%d", number);
      return text;
    }
    case kAudioCodec:
    case kAudioOptions: {
      std::string text;
      getOption(type, &text);
      return text;
    }
    case kDefaultCameraType: {
      int32_t camera = 0;
      getOption(type, &camera);
      return camera == vexo::nyx::ct_front ? "front" : "back";
    }
    default:
      return std::string();
  }
}

}  // namespace rtcimp
