// Joining a room: the checks of join, the signalling sessions, the lookup
// of a clustered room server, the join request and its reply, which starts
// the stream session, and the one delivery of the join's result.

#include <stdlib.h>

#include <json/json.h>

#include <memory>
#include <sstream>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/json_reader.h"
#include "src/nyxbase/rtcoption.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxbase/stringhelpers.h"
#include "src/nyxcommon/nyxconvert.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/sdkversion.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/roomimp.h"
#include "src/room/roomlogline.h"

namespace rtcimp {

namespace {

// Counted from the moment joinOnWorker has started the connection, so one limit covers the server
// lookup, the channel's opening and the wait for the reply together.
constexpr int kJoinTimeoutMs = 10000;
constexpr uint32_t kJoinTimeoutMsg = 0;
// A separate id from the join's own time-out, so each can be posted and cleared alone.
// startConnection, joinComplete and iJoinFailed clear both, which keeps a timer of one attempt
// from ending the next.
constexpr uint32_t kRejoinTimeoutMsg = 1;
constexpr const char* kSdkVersion = "v3.0.2";

// May be null when no engine exists; each caller has to check before using it.
NYXEngineImp* Engine() {
  return NYXEngineImp::existing();
}

// Gives a copy, so a function that keeps the result works on one consistent snapshot. Without an
// engine it is a default McuConfig.
McuConfig ServerConfig() {
  NYXEngineImp* engine = Engine();
  return engine ? engine->mcuConfig() : McuConfig();
}

// The value starts as the fallback, so that is what the caller gets when there is no engine to
// ask.
bool EngineFlag(vexo::nyx::EngineOption option, bool fallback) {
  bool value = fallback;
  if (NYXEngineImp* engine = Engine())
    engine->getOption(option, &value);
  return value;
}

}  // namespace

// Splits at the first colon and drops any path. "h:8443/p" gives host "h" and port 8443; "h/p" has
// no colon, so the host ends at the slash and the port defaults to 80.
void RoomImp::SplitServerAddress(const std::string& address,
                                 std::string* host,
                                 int* port) {
  const std::string::size_type colon = address.find(':');
  std::string portText;
  if (colon == std::string::npos) {
    *host = address.substr(0, address.find('/'));
  } else {
    *host = address.substr(0, colon);
    // In "h:8443/p" the colon is at 1 and the slash at 6, so 6 - 1 - 1 = 4 characters are the
    // port. Without a slash the port text runs to the end.
    const std::string::size_type slash = address.find('/', colon + 1);
    portText = address.substr(colon + 1, slash == std::string::npos
                                             ? std::string::npos
                                             : slash - colon - 1);
  }
  // Catches both an address without a colon and one that ends in it, such as "h:". Text that is
  // present goes to atoi as it is: "12x" gives 12, and "abc" gives 0 rather than 80.
  if (portText.empty())
    portText = "80";
  *port = atoi(portText.c_str());
}

// A factory that has been set replaces the real sessions altogether. The main channel is asked for
// with tcp true, the statistics and log channels with false.
rtcbase::scoped_refptr<SignalSession> RoomImp::createSignalSession(bool tcp) {
  if (m_signalSessionFactory)
    return m_signalSessionFactory(tcp);
  NYXEngineImp* engine = Engine();
  // The token is read when the session is made, so a token that comes with the cluster's reply has
  // to be stored before Connect2SignalServer calls this.
  const McuConfig config = ServerConfig();
  return SignalSession::Create(
      m_realRoomId, joinToken(), config.isCluster,
      engine ? clientVersionTag() : std::string(),
      EngineFlag(vexo::nyx::eo_signal_autodetect_proxy, true), tcp);
}

rtcbase::scoped_refptr<StreamSessionManager> RoomImp::createManager() {
  if (m_managerFactory)
    return m_managerFactory();
  return StreamSessionManager::Create(this);
}

// The room's own token wins over the engine's. joinOnWorker empties the room's token, so a join
// uses the engine's unless the cluster lookup supplies one.
std::string RoomImp::joinToken() {
  if (!m_accessToken.empty())
    return m_accessToken;
  NYXEngineImp* engine = Engine();
  return engine ? engine->getToken() : std::string();
}

int RoomImp::join(const vexo::nyx::User& user,
                  const std::string& password,
                  vexo::nyx::JoinResultCallback callback,
                  const std::string& token) {
  ROOM_LOG_F(LS_INFO) << " use oemToken. userName=" << user.userName
                   << ",userId=" << user.userId;
  // The token is kept by the engine, not by this room, and has to be set before the join starts,
  // because joinToken() reads it from there while the sessions are created.
  if (NYXEngineImp* engine = Engine())
    engine->setToken(token);
  return join(user, password, callback);
}

int RoomImp::join(const vexo::nyx::User& user,
                  const std::string& password,
                  vexo::nyx::JoinResultCallback callback) {
  if (OffWorker()) {
    // The lambda borrows the arguments by reference, so the call has to finish while this frame
    // still exists.
    return OnWorker([&] { return joinOnWorker(user, password, callback); },
                    1015);
  }
  return joinOnWorker(user, password, callback);
}

// The checks run in a fixed order: engine, room state, server address, user. A refusal by the
// engine, address or user check returns before the state, the ids or the sessions are touched, so
// the caller can simply try again.
int RoomImp::joinOnWorker(const vexo::nyx::User& given,
                          const std::string& password,
                          vexo::nyx::JoinResultCallback callback) {
  // A copy, because the ids are trimmed and an empty name is filled in below. A userId of blanks
  // alone becomes empty here and is refused with 1008.
  vexo::nyx::User user = given;
  rtcbase::TrimString(user.userId);
  rtcbase::TrimString(user.userName);
  const McuConfig config = ServerConfig();
  // With no statistics address the flag keeps its former value. init() makes the same comparison
  // when it decides whether the two channels share a session.
  if (!config.statisticConfig.udpServerAddr.empty()) {
    m_sharedUploadChannel = config.statisticConfig.udpServerAddr ==
                            config.loggerConfig.udpServerAddr;
  }
  const RoomOptions current = options();
  ROOM_LOG_F(LS_INFO)
      << "stats time join begin... roomId=" << m_roomId
      << ",userName=" << user.userName << ",userId=" << user.userId
      << ",userAgent=" << user.extraInfo << ",maxcon="
      << RoomOptions::number(current.ro_signal_reconnect_max_times)
      << ",timecon="
      << RoomOptions::number(current.ro_signal_reconnect_interval)
      << ",maxrej=" << RoomOptions::number(current.ro_rejoin_timeout)
      << ",autorej=" << RoomOptions::flag(current.ro_auto_rejoin);
  NYXEngineImp* engine = Engine();
  if (!engine || !engine->isWorking()) {
    RTLOG_F(LS_ERROR) << "nyx engine not init.";
    return 1002;
  }
  if (m_clientState == cs_joining || m_clientState == cs_rejoining) {
    // Nothing is started twice, but the flag is lowered so that the attempt under way ends with a
    // join result. This matters during a re-join: the flag is still up from the first join, and
    // joinComplete would otherwise report a connection status.
    m_joinResultDelivered = false;
    RTLOG_F(LS_INFO) << "room is joining, wait several minutes.";
    return 0;
  }
  if (m_clientState == cs_joinComplete) {
    RTLOG_F(LS_INFO)
        << "room allready joined complete, do not reuse this function.";
    // Reports only if the earlier result never found a receiver; after a normal delivery
    // m_joinResultDelivered makes this call return at once.
    CallBack_onJoinResult(0);
    return 0;
  }
  // A cluster needs no configured address, since the lookup in startConnection supplies it.
  if (!config.isCluster && config.roomServerUri.empty()) {
    RTLOG_F(LS_ERROR) << "nyx engine mcu url is empty.";
    return 1002;
  }
  if (user.userId.empty() ||
      user.userId.find_first_of("{}") != std::string::npos) {
    RTLOG_F(LS_ERROR) << "!UserIdIsInvalid(user.userId)";
    return 1008;
  }
  // A different user is logged but not refused; the new id replaces the room's below.
  if (!m_userId.empty() && m_userId != user.userId) {
    RTLOG_F(LS_WARNING) << "invalid userId. room.userId=" << m_userId
                        << ",user.userId=" << user.userId;
  }
  if (user.userName.empty()) {
    RTLOG_F(LS_INFO)
        << "user.username is empty, so assign userid to username. ";
    user.userName = user.userId;
  }
  // Only a room that was left is set up again. The test has to come before the next assignment,
  // which overwrites the state it reads.
  if (m_clientState == cs_leave)
    init();
  m_clientState = cs_joining;
  m_joinResultDelivered = false;
  {
    // The user ids, like the real room id in HandleInviteResponse, are written under m_idsLock.
    std::lock_guard<std::mutex> ids(m_idsLock);
    m_userId = user.userId;
    m_userName = user.userName;
  }
  m_userData = user.userData;
  m_userAgent = user.extraInfo;
  m_password = password;
  // Has to be empty before the lookup, because onMcu_Response takes the service's token only when
  // the room holds none. Otherwise a token from an earlier join would be sent again.
  m_accessToken.clear();
  PrepareModulesForJoin(user);
  {
    // Stored before the connection starts, so that it is in place for whatever result follows. A
    // null callback replaces an older one, and the result then goes to the listener.
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_joinResultCallback = callback;
  }
  const int rv = startConnection();
  if (rv == 0) {
    ROOM_LOG_F(LS_INFO) << "join time out";
    // Armed after startConnection and not before it, because that call clears this very message. A
    // join that could not start therefore leaves no timer behind.
    workThread()->PostDelayed(kJoinTimeoutMs, this, kJoinTimeoutMsg);
  } else {
    // A join that could not start is over: back to the start, so that the
    // next join begins afresh instead of waiting on nothing.
    iAsynCloseSignalSession();
    m_clientState = cs_init;
  }
  // A failed start is told by this return value alone; it is not also delivered to the callback or
  // the listener.
  return rv;
}

// Creates what is missing and keeps the sessions that exist, then installs all three channels with
// one call and binds the modules to the room.
void RoomImp::init() {
  if (!m_streamSessionManager)
    m_streamSessionManager = createManager();
  const McuConfig config = ServerConfig();
  rtcbase::scoped_refptr<SignalSession> main = mainSession();
  rtcbase::scoped_refptr<SignalSession> statistics, log;
  {
    // The lock covers just the two reads; sessions are created after it is released.
    std::lock_guard<std::mutex> lock(m_sessionLock);
    statistics = m_signalSessionUdp;
    log = m_signalSessionLogUdp;
  }
  if (!main)
    main = createSignalSession(true);
  if (!statistics)
    statistics = createSignalSession(false);
  // Equal addresses, two empty ones included, make one session serve both channels, even if a
  // separate log session existed before.
  if (config.statisticConfig.udpServerAddr == config.loggerConfig.udpServerAddr)
    log = statistics;
  else if (!log)
    log = createSignalSession(false);
  setSignalSessions(main, statistics, log);

  BindExistingModules();
  m_modulesCreated = true;
}

// Starts a join or a re-join: resets the time stamps and timers, then either asks the cluster for
// a server or connects to the configured one. In a cluster a 0 means no more than that the lookup
// is under way; a later failure to connect is reported from onMcu_Response through iJoinFailed.
int RoomImp::startConnection() {
  m_joinStartTime = CRtTimeValue::Time();
  // Zero marks a phase that has not been reached in this attempt.
  m_mcuDoneTime = m_signalConnectedTime = m_inviteReceivedTime =
      m_dataConnectedTime = 0;
  workThread()->Clear(this, kJoinTimeoutMsg);
  workThread()->Clear(this, kRejoinTimeoutMsg);
  if (m_invoker) {
    m_invoker->Clear(workThread());
    // A re-join keeps the events already on their way to the application:
    // the status that announced it among them.
    if (m_clientState != cs_rejoining) {
      if (signalThread())
        m_invoker->Clear(signalThread());
      m_invoker->Clear();
    }
  }
  const McuConfig config = ServerConfig();
  if (config.isCluster) {
    NYXEngineImp* engine = Engine();
    if (!engine)
      return 1002;
    // The lookup is given the address of this member to fill in. onMcu_Response resets it only if
    // it still names the request being answered, so a late reply leaves a newer lookup's entry
    // alone.
    m_pendingLookup = nullptr;
    // Copied into locals so that the REST client's thread uses these captured pointers and does
    // not read the room's members.
    rtcbase::RtAsyncInvoker* invoker = m_invoker;
    rtcbase::RtThread* worker = workThread();
    // The reply arrives on the REST client's thread; connection state is
    // the worker's, so the reply is handled there.
    return engine->getMcuInCluster(
        m_realRoomId, &m_pendingLookup,
        rtcbase::RtHttpRequest::Callback(
            [this, invoker, worker](rtcbase::RtHttpRequest* request) {
              if (worker->isCurrent()) {
                onMcu_Response(request);
                return;
              }
              // The request travels as a bare pointer, so it has to stay alive until
              // onMcu_Response hands it back to the engine with removeRequest.
              invoker->InvokeAsync(
                  worker, [this, request] { onMcu_Response(request); });
            }));
  }
  m_roomServerAddr = config.roomServerUri;
  return Connect2SignalServer();
}

// Turns the lookup's outcome into either a connection attempt or a failed join. It runs on the
// worker; a result of 0 means connecting has begun, and nothing is reported yet.
void RoomImp::onMcu_Response(rtcbase::RtHttpRequest* request) {
  m_mcuDoneTime = CRtTimeValue::Time();
  // Held to the end, and has to be recursive: iJoinFailed can reach CallBack_onJoinResult, which
  // takes the same lock again on this thread.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  if (!request) {
    RTLOG_F(LS_ERROR) << " Assert failed: request";
    return;
  }
  NYXEngineImp* engine = Engine();
  // Gives the request back to the engine. Each path past the null check must call it once, after
  // the last use of request and before iJoinFailed; the early return for an empty address
  // therefore has a call of its own.
  auto withdraw = [&] {
    if (engine)
      engine->removeRequest(request);
    if (request == m_pendingLookup)
      m_pendingLookup = nullptr;
  };
  int result = 1001;
  // As in the engine's other replies: a body that is no JSON object (or
  // nests past the reader's limit) is no answer, nor is one whose "ret" is
  // no 32-bit integer; no "ret" is success.
  Json::Value reply;
  bool answered = false;
  int ret = 0;
  if (request->isSuccessful())
    ret = RestFulClient::parseReply(request->response(), &reply, &answered);
  if (answered) {
    if (ret != 0) {
      // The service's own code becomes the join's result unchanged.
      result = ret;
      // Only logged: a "msg" that is no text (nor number) logs empty, and
      // the join still fails with the service's code.
      RTLOG_F(LS_ERROR) << "request.path="
                        << request->path().substr(0, request->path().find('?'))
                        << "errMsg=" << RestFulClient::textMember(reply, "msg");
    } else {
      // Emptied first, so that a reply without "addr" fails with 1026 instead of connecting to the
      // server of an earlier lookup.
      m_roomServerAddr.clear();
      rtcbase::JsonMemberAs(reply, "addr", &m_roomServerAddr);
      if (m_roomServerAddr.empty()) {
        RTLOG_F(LS_ERROR) << "Json Mcu :" << m_roomServerAddr
                          << " respcontent; ";
        withdraw();
        iJoinFailed(1026);
        return;
      }
      // Has to precede the connect, since createSignalSession already passes joinToken() on.
      if (m_accessToken.empty())
        rtcbase::JsonMemberAs(reply, "access_token", &m_accessToken);
      result = Connect2SignalServer();
    }
  } else {
    // Statuses are folded into three codes: 400 and 401 give 401, 404 and 612 give 404, and the
    // rest give 1031. A successful status whose body could not be read as an answer also ends up
    // here.
    const unsigned status = request->getSCode();
    if (status == 400 || status == 401)
      result = 401;
    else if (status == 404 || status == 612)
      result = 404;
    else
      result = 1031;
    // The body may carry a token: only its status is logged.
    RTLOG_F(LS_ERROR) << "request.path="
                      << request->path().substr(0, request->path().find('?'))
                      << "request failed or response parse failed. scode="
                      << status;
  }
  withdraw();
  if (result != 0)
    iJoinFailed(result);
}

// Replaces the main session by a new one and starts connecting it to m_roomServerAddr. On an error
// it only returns the code; closing the session is left to joinOnWorker or, after a lookup, to
// iJoinFailed.
int RoomImp::Connect2SignalServer() {
  ROOM_LOG_F(LS_INFO) << "mcu=" << m_roomServerAddr;
  // The old channel is closed before the new one is stored, so the room never has two main
  // channels open.
  if (mainSession())
    iSyncCloseSignalSession();
  m_connectionState = vexo::nyx::cs_connection_connecting;
  rtcbase::scoped_refptr<SignalSession> session = createSignalSession(true);
  if (!session) {
    RTLOG_F(LS_ERROR)
        << "Create signalserver session failed, maybe out or memory.";
    return 1007;
  }
  rtcbase::scoped_refptr<SignalSession> statistics, log;
  {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    statistics = m_signalSessionUdp;
    log = m_signalSessionLogUdp;
  }
  // Listener, member and reconnect settings are all in place before Connect, so that no event of
  // the new channel can arrive unheard or find the old session in m_signalSession.
  session->AddListener(this);
  {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    m_signalSession = session;
  }
  const RoomOptions current = options();
  session->SetReconnectMaxTimes(
      RoomOptions::number(current.ro_signal_reconnect_max_times));
  session->SetReconnectDelay(
      RoomOptions::number(current.ro_signal_reconnect_interval));
  AttachStreamSession(session.get());
  std::string host;
  int port = 0;
  SplitServerAddress(m_roomServerAddr, &host, &port);
  // Success means only that connecting has begun. The join request waits for the server's open
  // reply, handled in HandleOpenResponse.
  if (session->Connect(host, port) != 0) {
    RTLOG_F(LS_ERROR) << "Connect signalserver session failed, addr=" << host
                      << ", port=" << port;
    return 1032;
  }
  return 0;
}

// Describes this machine as one line of JSON with a newline at the end. Values the engine does not
// give fall back to GetOsName(), "exe" and "wire".
std::string RoomImp::userResources() {
  std::string os, net, endpoint;
  if (NYXEngineImp* engine = Engine())
    engine->getSystemInfo(&os, &net, &endpoint);
  Json::Value root;
  root["os"] = os.empty() ? GetOsName() : os;
  root["endpoint"] = endpoint.empty() ? "exe" : endpoint;
  root["net"] = net.empty() ? "wire" : net;
  std::string ip;
  int port = 0;
  // The reference taken here keeps the session alive during the call; without a main channel "ips"
  // stays an empty string.
  if (rtcbase::scoped_refptr<SignalSession> main = mainSession())
    main->GetLocalAddress(ip, port);
  root["ips"] = ip;
  // Device lists with no entry are written as null, as the servers expect.
  root["cameras"] = Json::Value();
  root["speakers"] = Json::Value();
  // The key is spelled "microphons" in the message, and the add call below has to use the same
  // spelling.
  root["microphons"] = Json::Value();
  // The first append turns the null written above into an array, so a list without devices stays
  // null rather than becoming [].
  auto add = [&root](const char* key, const vexo::nyx::Device& device) {
    Json::Value entry;
    entry["id"] = device.id;
    entry["name"] = device.name;
    root[key].append(entry);
  };
  std::vector<vexo::nyx::Camera> cameras;
  std::vector<vexo::nyx::Speaker> speakers;
  std::vector<vexo::nyx::Microphone> microphones;
  LocalDevices(&cameras, &speakers, &microphones);
  for (const vexo::nyx::Camera& camera : cameras)
    add("cameras", camera);
  for (const vexo::nyx::Speaker& speaker : speakers)
    add("speakers", speaker);
  for (const vexo::nyx::Microphone& microphone : microphones)
    add("microphons", microphone);
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, root) + "\n";
}

// Builds the join request from what the room holds now. It carries m_realRoomId, so once a server
// has answered with another id, later requests name that one.
void RoomImp::GetInviteReq(std::string& out) {
  room_pdu::InviteRoomReq1 request;
  request.set_id(0);
  request.set_room_id(m_realRoomId);
  request.set_version(kSdkVersion);
  request.set_access_tocken(joinToken());
  request.set_user_id(m_userId);
  request.set_user_name(m_userName);
  room_pdu::JoinInfo* info = request.mutable_join_info();
  info->set_user_agent(m_userAgent.empty() ? platformName() : m_userAgent);
  // Creates the empty submessage, so that the field is present in the request although nothing in
  // it is set.
  info->mutable_user_policy();
  const std::string resources = userResources();
  info->set_user_resources(resources);
  request.set_password(m_password);
  request.set_is_dtls(RoomOptions::flag(options().ro_media_use_dtls));
  request.set_user_data(m_userData);
  RTLOG_F(LS_INFO) << "join set user agent = " << info->user_agent()
                   << ",suersource = " << resources;
  out = room_pdu::SerializeBody(request);
}

int RoomImp::SendInviteRequest() {
  ROOM_LOG_F(LS_INFO) << "roomId= " << m_roomId
                   << ",realroomid = " << m_realRoomId;
  std::string body;
  GetInviteReq(body);
  return SendData(room_pdu::INVITE_ROOM_REQ1, body);
}

// Second step of the join: the server has accepted the channel, and now the join request goes out.
// A refusal or a failed send goes to iJoinFailed, which chooses between another attempt and a
// final result.
void RoomImp::HandleOpenResponse(const std::string& body) {
  room_pdu::OpenRep reply;
  room_pdu::ReadBody(room_pdu::OPEN_REP, body, &reply);
  if (reply.result() != 0) {
    RTLOG_F(LS_ERROR) << "join failed. open response failed. result="
                      << reply.result();
    iJoinFailed(reply.result());
    return;
  }
  ROOM_LOG_F(LS_INFO) << "no error: ping TimeOut=" << reply.ping_timeout()
                   << ",Interval=" << reply.ping_interval()
                   << "; serverVer=" << reply.version() << ",signalToken=***";
  const int rv = SendInviteRequest();
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << "join failed, send invite failed. result=" << rv;
    iJoinFailed(rv);
  }
}

// Third step: stores the ids, token and room data of the reply, prepares and starts the stream
// session, and then completes the join. The state stays joining or re-joining until joinComplete,
// and the choice between initlize and reconnect depends on that.
void RoomImp::HandleInviteResponse(const std::string& body) {
  room_pdu::InviteRoomRep1 reply;
  // Only a reply that parses whole answers the join: read as far as it
  // parsed, a cut or garbled one would read as result 0 and report a join
  // that never happened. Such a packet is dropped; a valid reply may still
  // come, else the join's time-out ends the join.
  if (!reply.ParseFromString(body)) {
    RTLOG_F(LS_WARNING) << "a join reply that does not parse whole is "
                           "dropped, size="
                        << body.size();
    return;
  }
  m_inviteReceivedTime = CRtTimeValue::Time();
  // A refusal counts only while a join or re-join is waiting; in any other state it is dropped, so
  // a completed join is not undone by a late one.
  if (reply.result() != 0) {
    if (m_clientState == cs_joining) {
      ROOM_LOG_F(LS_WARNING) << "Join failed, result =" << reply.result()
                          << ",errMsg=" << reply.description();
      iJoinFailed(reply.result());
    }
    if (m_clientState == cs_rejoining) {
      ROOM_LOG_F(LS_WARNING) << "ReJoin failed, result =" << reply.result()
                          << ",errMsg=" << reply.description();
      iJoinFailed(reply.result());
    }
    return;
  }
  if (m_clientState != cs_joining && m_clientState != cs_rejoining) {
    RTLOG_F(LS_WARNING) << "a join reply while not joining is ignored.";
    return;
  }
  const room_pdu::RoomInfo1& info = reply.room_info();
  // Compared with the id the application obtained, which stays in m_roomId. If "r1" was asked for
  // and the server answers "real-7", m_outgoingAddr becomes "r1" and m_realRoomId "real-7".
  if (info.room_id() != m_roomId) {
    m_outgoingAddr = m_roomId;
    std::lock_guard<std::mutex> ids(m_idsLock);
    m_realRoomId = info.room_id();
    RTLOG_F(LS_INFO) << " realy room id = " << m_realRoomId
                     << ",m_outgoingAddr=" << m_outgoingAddr;
  }
  m_roomToken = reply.room_tocken();
  SetOwnNodeId(reply.node_id());
  toRoomInfo(m_roomInfo, info);
  {
    std::lock_guard<std::mutex> lock(*m_roomLock);
    m_publishedRoomInfo.push_back(m_roomInfo);
  }
  const bool mcu = m_roomInfo.isMcuRoom();
  ROOM_LOG_F(LS_INFO) << "Invite Success. roominfo: appid=" << m_roomInfo.appRoomId
                   << ",mode=" << m_roomInfo.roomMode
                   << ",maxusers=" << m_roomInfo.maxAttendee
                   << " userinfo: nodeid=" << reply.node_id();
  const RoomOptions current = options();
  const bool dtls = RoomOptions::flag(current.ro_media_use_dtls);
  const std::string setup = reply.has_setup() ? reply.setup() : "active";
  // Needs a non-null m_streamSession. The fingerprint is handed over only with DTLS on, and a
  // codec that was not chosen goes as an empty string.
  auto giveParams = [&] {
    m_streamSession->setParams(
        m_userId, reply.node_id(), m_roomToken, mcu, dtls, setup,
        reply.ice_ufrag(), reply.ice_pwd(),
        dtls ? reply.finger_print() : std::string(),
        EngineFlag(vexo::nyx::eo_media_over_tcp, false) ? "tcp" : "udp",
        current.ro_audio_codec.value_or(std::string()));
  };
  rtcbase::scoped_refptr<SignalSession> main = mainSession();
  if (m_streamSessionManager) {
    // The type has to be set first, because GetCurrentStreamSession hands out the session of the
    // current type.
    m_streamSessionManager->SetCurrentStreamSesssionType(
        mcu ? StreamSessionManager::SST_MCU : StreamSessionManager::SST_P2P);
    {
      // The session replaced, if any, goes after the lock: its last
      // reference may be this one.
      rtcbase::scoped_refptr<StreamSession> session =
          m_streamSessionManager->GetCurrentStreamSession();
      std::lock_guard<std::mutex> lock(m_sessionLock);
      m_streamSession.swap(session);
    }
    if (m_streamSession) {
      m_streamSession->setAutoAudioSubscrib(
          RoomOptions::flag(current.ro_audio_auto_subscribe));
      giveParams();
      m_streamSession->setRemoteICEaddr(main ? main->GetServerIp() : "", false);
    }
    HandStreamSessionToModules();
  }
  // Not nested in the block above, because a stream session may be present without a manager; the
  // parameters are then given here alone.
  if (m_streamSession) {
    giveParams();
    for (const IceServer& server : ServerConfig().iceServers) {
      IceServerInfo ice;
      ice.uri = server.url;
      ice.username = server.username;
      ice.password = server.credential;
      m_streamSession->addIceServer(ice);
    }
    const bool drop = RoomOptions::flag(current.ro_drop_recv_media);
    // A re-join revives the session it already had, while a first join starts it.
    if (m_clientState == cs_rejoining)
      m_streamSession->reconnect(this, drop);
    else
      m_streamSession->initlize(this, drop);
    // Comes after the parameters and the start, so that on a first join what follows the reply on
    // the channel meets a session that is ready for it.
    AttachStreamSession(main.get());
    // The room's option is applied first; CallBack_onJoinResult, reached through joinComplete, may
    // still switch statistics on afterwards.
    m_streamSession->enableStats(RoomOptions::flag(current.statistics));
  }
  joinComplete(0);
  AnnounceModulesAfterJoin(main != nullptr);
}

// Stops both timers and sets the state before anything is reported, so that the application finds
// the room joined when it hears of it.
void RoomImp::joinComplete(int result) {
  workThread()->Clear(this, kJoinTimeoutMsg);
  workThread()->Clear(this, kRejoinTimeoutMsg);
  m_rejoinCount = 0;
  // Connected again: a later loss opens a window of its own. The main
  // channel of a re-join opens while re-joining, which resets nothing.
  m_disconnectTime = 0;
  m_clientState = cs_joinComplete;
  // The flag is raised only when the engine's switch is on, so a switch turned on later still
  // takes effect at the next completed join.
  if (!m_defaultCameraApplied &&
      EngineFlag(vexo::nyx::eo_camera_front_back, false)) {
    m_defaultCameraApplied = true;
    ApplyDefaultCamera();
  }
  // A result delivered earlier means this was a re-join, which the application learns of as a
  // connection status.
  if (m_joinResultDelivered)
    CallBack_onConnectionStatus(m_connectionState);
  else
    CallBack_onJoinResult(result);
}

// Ends an attempt in one of three ways. A re-join that may go on reports "connecting" and tries
// again; one that may not reports "failed"; an attempt whose result is still owed returns to
// cs_init and delivers the code, so a refusal of 812 arrives as join result 812.
void RoomImp::iJoinFailed(int code) {
  workThread()->Clear(this, kJoinTimeoutMsg);
  workThread()->Clear(this, kRejoinTimeoutMsg);
  // Makes a second failure of the same attempt harmless: once the first has returned the room to
  // cs_init, a later one stops here.
  if (m_clientState == cs_joinComplete || m_clientState == cs_init) {
    RTLOG_F(LS_WARNING) << "invalid clientState:"
                        << static_cast<int>(m_clientState.load())
                        << ",connectionState="
                        << static_cast<int>(m_connectionState.load());
    return;
  }
  iAsynCloseSignalSession();
  if (m_streamSession) {
    m_streamSession->closeConnect();
    m_streamSession->uninitlize();
    m_streamChannel = nullptr;
  }
  if (m_clientState == cs_rejoining && isRejoinAllowed()) {
    m_connectionState = vexo::nyx::cs_connection_connecting;
    CallBack_onConnectionStatus(vexo::nyx::cs_connection_connecting);
    iAsynReJoin();
  } else if (m_joinResultDelivered) {
    m_connectionState = vexo::nyx::cs_connection_failed;
    CallBack_onConnectionStatus(vexo::nyx::cs_connection_failed);
  } else {
    // Set before the report, so that an application that joins again on hearing of the failure
    // starts a fresh join.
    m_clientState = cs_init;
    CallBack_onJoinResult(code);
  }
}

// Delivers the result at most once, to the callback if there is one and otherwise to the listener.
// The flag rises only when a receiver was found; without one the result stays owed, and a later
// join() on the joined room delivers it.
void RoomImp::CallBack_onJoinResult(int result) {
  if (m_joinResultDelivered)
    return;
  // Statistics asked for in the log parameters start with the room; the
  // stream session is not called under the module lock.
  if (result == 0 && RTCOption::Instance()->getLogStats())
    enableStats(true);
  const bool cluster = ServerConfig().isCluster;
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  std::ostringstream line;
  line << "roomId=" << m_roomId << ",realroomid=" << m_realRoomId
       << ",m_listener=" << static_cast<const void*>(m_listener)
       << ",result=" << result
       << ",callback=" << (m_joinResultCallback != nullptr);
  // A cluster adds the lookup as a phase. With the start at 1000, the lookup done at 1120, the
  // channel open at 1200 and the reply at 1260, the line shows 120, 80, 60 and a total of 260.
  if (cluster) {
    line << ",stats time: getmcu=" << (m_mcuDoneTime - m_joinStartTime)
         << ",signalconn=" << (m_signalConnectedTime - m_mcuDoneTime)
         << ",invite=" << (m_inviteReceivedTime - m_signalConnectedTime)
         << ",total=" << (m_inviteReceivedTime - m_joinStartTime);
  } else {
    line << ",stats time: signalconn="
         << (m_signalConnectedTime - m_joinStartTime)
         << ",invite=" << (m_inviteReceivedTime - m_signalConnectedTime)
         << ",total=" << (m_inviteReceivedTime - m_joinStartTime);
  }
  ROOM_LOG_F(LS_INFO) << line.str();
  rtcbase::RtThread* events = signalThread();
  if (!events)
    return;
  if (vexo::nyx::JoinResultCallback callback = m_joinResultCallback) {
    m_joinResultDelivered = true;
    // Cleared so that it serves one join only. The task carries its own copies of the callback,
    // room id and result and does not touch the room.
    m_joinResultCallback = nullptr;
    const std::string roomId = m_realRoomId;
    m_invoker->InvokeAsync(
        events, [callback, roomId, result] { callback(roomId, result); });
  } else if (m_listener) {
    m_joinResultDelivered = true;
    // The listener is looked up when the task runs, not now, so one that was replaced or removed
    // in between is not called.
    m_invoker->InvokeAsync(events, [this, result] {
      vexo::nyx::IRoom::IListener* listener = CurrentListener();
      if (listener)
        listener->onJoinResult(result);
    });
  }
}

}  // namespace rtcimp
