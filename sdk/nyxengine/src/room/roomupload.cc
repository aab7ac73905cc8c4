// The room's statistics and operation-log uploads: the statistics tick,
// the two report modes, the batches, the disk caches and the upload
// records on the statistics and log channels.

#include <stdlib.h>
#include <sys/utsname.h>

#include <vector>

#include "statistic.pb.h"
#include "statistic_log.pb.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/room/roomimp.h"

namespace rtcimp {

namespace {

// Message id of the statistics tick on the worker thread. startStatisticWorker and onStaticWorker
// clear waiting ticks by this id and by this room as handler before another is posted, which keeps
// one chain running.
constexpr uint32_t kStatisticsTickMsg = 102;
// Entry limit of a batch while its channel is connected. Statistics stay below it, at 199 entries
// at most, because CombineMediaInfo compares strictly; a log batch may hold the full 200.
constexpr int kOnlineMergeLimit = 200;
// Limit for statistics while the channel is not connected: with one-entry records two are merged
// and the third pushes the batch into the disk cache, so little is held in memory.
constexpr int kOfflineMergeLimit = 3;
// The two upload kinds are the fourth byte of the record prefix; they tell statistics and log
// records apart when both travel on one session.
constexpr int kUploadStatistics = 2;
constexpr int kUploadLog = 3;

// Returns the configuration by value, so a caller works on one consistent copy even when the
// engine's configuration is replaced meanwhile. Without an engine the defaults of McuConfig apply.
McuConfig UploadConfig() {
  NYXEngineImp* engine = NYXEngineImp::existing();
  return engine ? engine->mcuConfig() : McuConfig();
}

// Leading digits after an optional sign; 0 when there are none.
long LeadingNumber(const std::string& text) {
  // strtol stops at the first character that is no digit: "7s" gives 7, while "x" and an empty
  // text give 0. Callers therefore treat 0 as a possible result of unreadable text.
  return strtol(text.c_str(), nullptr, 10);
}

// A template because the statistics and the log record are separate generated protobuf types that
// merely have the same setters; both kinds get their identity fields here.
template <class Record>
void FillCommon(Record& record,
                const std::string& userId,
                const std::string& roomId,
                const std::string& userName) {
  record.set_user_id(userId);
  record.set_room_id(roomId);
  record.set_user_name(userName);
  record.set_user_agent(RoomImp::GetOsName());
}

// The statistics and log channels' column of the state table: idle and
// disconnected read 0; unknown values change nothing.
bool UploadStatusOf(int state, vexo::nyx::ConnectionStatus* status) {
  switch (state) {
    case rtcbase::SignalChannel::SS_IDLE:
    case rtcbase::SignalChannel::SS_DISCONNECTED:
      *status = vexo::nyx::cs_connection_init;
      return true;
    case rtcbase::SignalChannel::SS_CONNECTING:
    case rtcbase::SignalChannel::SS_RECONNECTING:
      *status = vexo::nyx::cs_connection_connecting;
      return true;
    case rtcbase::SignalChannel::SS_CONNECTED:
      *status = vexo::nyx::cs_connection_connected;
      return true;
    default:
      // The status is left as the caller set it. The callers load their current status first, so
      // an unknown state keeps what was known.
      return false;
  }
}

// True while a connection exists or is being made. BringUpUploadChannels uses it to leave such a
// channel alone instead of opening a second session.
bool Busy(vexo::nyx::ConnectionStatus status) {
  return status == vexo::nyx::cs_connection_connecting ||
         status == vexo::nyx::cs_connection_connected;
}

}  // namespace

void RoomImp::OnStateChangeUdp(rtcbase::SignalChannel* /*channel*/,
                               rtcbase::SignalChannel::SignalState state,
                               int rt) {
  // Starts from the current status, since UploadStatusOf writes nothing for a state it does not
  // know.
  vexo::nyx::ConnectionStatus status = m_connetcionStateUdp;
  UploadStatusOf(state, &status);
  m_connetcionStateUdp = status;
  RTLOG_F(LS_INFO) << "udp state=" << state << ",rt=" << rt
                   << ",status=" << static_cast<int>(status);
}

void RoomImp::OnStateChangeLogUdp(rtcbase::SignalChannel* /*channel*/,
                                  rtcbase::SignalChannel::SignalState state,
                                  int rt) {
  vexo::nyx::ConnectionStatus status = m_connetcionStateLogUdp;
  UploadStatusOf(state, &status);
  m_connetcionStateLogUdp = status;
  RTLOG_F(LS_INFO) << "log udp state=" << state << ",rt=" << rt
                   << ",status=" << static_cast<int>(status);
}

void RoomImp::OnReceiveUdp(rtcbase::SignalChannel* /*channel*/,
                           const char* data,
                           int len) {
  // Bytes 3 and 4 are read below, so at least five bytes are needed; shorter or null data is
  // ignored.
  if (!data || len < 5)
    return;
  // Only a record with 1 in byte 3 and 2 in byte 4 asks for a reconnect. 00 00 00 01 02 matches,
  // 01 00 01 02 01 does not.
  if (data[3] != 1 || data[4] != 2)
    return;
  rtcbase::scoped_refptr<SignalSession> session;
  {
    // The lock covers just the copy of the pointer. The local reference keeps the session alive
    // through ReConnect, which then runs without the session lock held.
    std::lock_guard<std::mutex> sessions(m_sessionLock);
    session = m_signalSessionUdp;
  }
  // Reset before the reconnect: until the session reports connected again, SendStatisticInfo and
  // SendMeiaDataOnce treat the channel as down.
  m_connetcionStateUdp = vexo::nyx::cs_connection_init;
  if (session)
    session->ReConnect();
}

void RoomImp::OnReceiveLogUdp(rtcbase::SignalChannel* /*channel*/,
                              const char* /*data*/,
                              int /*len*/) {}

void RoomImp::iSyncCloseSignalUdpSession() {
  rtcbase::scoped_refptr<SignalSession> session;
  {
    std::lock_guard<std::mutex> sessions(m_sessionLock);
    // Taking the pointer out under the lock means that one caller alone gets the session; a second
    // close finds null and just resets the status.
    session.swap(m_signalSessionUdp);
  }
  m_connetcionStateUdp = vexo::nyx::cs_connection_init;
  if (!session)
    return;
  // The listener goes first, so that the disconnect that follows is not reported back to this room
  // as a state change.
  session->RemoveListener(this);
  session->DisConnect();
}

void RoomImp::iSyncCloseSignalLogUdpSession() {
  rtcbase::scoped_refptr<SignalSession> session;
  {
    std::lock_guard<std::mutex> sessions(m_sessionLock);
    // On a shared channel both members hold the same session, which belongs to the statistics
    // side; closing it here would cut the statistics off. Two null members are equal as well, and
    // then nothing is left to close.
    if (m_signalSessionLogUdp.get() == m_signalSessionUdp.get())
      return;
    session.swap(m_signalSessionLogUdp);
  }
  m_connetcionStateLogUdp = vexo::nyx::cs_connection_init;
  if (!session)
    return;
  session->RemoveListener(this);
  session->DisConnect();
}

// Replaces one upload channel: closes the old session, creates and configures a new one, stores it
// and connects it. Returns 0, or 1007 when no session could be created and 1032 when Connect
// failed. The status is not touched here beyond the reset done by the close; the callers set it to
// connecting.
int RoomImp::ConnectUploadChannel(bool log) {
  const McuConfig config = UploadConfig();
  const std::string& address = log ? config.loggerConfig.udpServerAddr
                                   : config.statisticConfig.udpServerAddr;
  RTLOG_F(LS_INFO) << (log ? "log udp svr=" : "udp svr=") << address;
  // The old session is closed before a new one is stored, since storing it first would make the
  // close function take down the new session.
  if (log)
    iSyncCloseSignalLogUdpSession();
  else
    iSyncCloseSignalUdpSession();
  rtcbase::scoped_refptr<SignalSession> session = createSignalSession(false);
  if (!session) {
    RTLOG_F(LS_ERROR)
        << "Create Udp signalserver session failed, maybe out or memory.";
    return 1007;
  }
  // The listener and the reconnect settings are in place before Connect, so that the first state
  // change is heard and the first retry already follows the room's options.
  session->AddListener(this);
  const RoomOptions current = options();
  session->SetReconnectMaxTimes(
      RoomOptions::number(current.ro_signal_reconnect_max_times));
  session->SetReconnectDelay(
      RoomOptions::number(current.ro_signal_reconnect_interval));
  {
    // Stored before Connect: a callback that arrives during the connect looks the session up in
    // this member.
    std::lock_guard<std::mutex> sessions(m_sessionLock);
    (log ? m_signalSessionLogUdp : m_signalSessionUdp) = session;
  }
  std::string host;
  int port = 0;
  SplitServerAddress(address, &host, &port);
  RTLOG_F(LS_INFO) << ",udp server=" << address;
  // After a failed Connect the session remains in its member; the next call of this function
  // closes and replaces it.
  if (session->Connect(host, port) != 0) {
    RTLOG_F(LS_ERROR) << "Connect udp signalserver session failed, addr="
                      << host << ", port=" << port;
    return 1032;
  }
  return 0;
}

int RoomImp::Connect2SignalUdpServer() {
  return ConnectUploadChannel(false);
}

int RoomImp::Connect2SignalLogUdpServer() {
  return ConnectUploadChannel(true);
}

// Connects the channels that the configuration turns on and that are not up yet. It may be called
// repeatedly: a channel already connecting or connected is left as it is, which the status set
// after each connect makes possible.
void RoomImp::BringUpUploadChannels() {
  const McuConfig config = UploadConfig();
  if (m_sharedUploadChannel) {
    // One session carries both: it is needed while either is on (with
    // statistics off the log would otherwise never leave its cache).
    if (config.openStatistic != 1 && config.openLogger != 1)
      return;
    // With statistics off, OnUploadChannelState moves only the log status, while the statistics
    // status stays at the connecting set below. The log status is then the one that tells whether
    // the session is up.
    if (config.openStatistic == 1 ? Busy(m_connetcionStateUdp)
                                  : Busy(m_connetcionStateLogUdp))
      return;
    // The shared session uses the statistics server address, also when only the log is turned on.
    Connect2SignalUdpServer();
    rtcbase::scoped_refptr<SignalSession> statistics;
    {
      std::lock_guard<std::mutex> sessions(m_sessionLock);
      // Both members now refer to one session. iSyncCloseSignalLogUdpSession recognises the shared
      // channel by this equality and leaves it open.
      m_signalSessionLogUdp = m_signalSessionUdp;
      statistics = m_signalSessionUdp;
    }
    OnStateChangeUdp(statistics.get(), rtcbase::SignalChannel::SS_CONNECTING,
                     0);
    OnStateChangeLogUdp(statistics.get(),
                        rtcbase::SignalChannel::SS_CONNECTING, 0);
    return;
  }
  if (config.openStatistic == 1) {
    if (Busy(m_connetcionStateUdp))
      return;
    Connect2SignalUdpServer();
    // Marks the channel as connecting at once, so that a second media connection arriving before
    // the session's own report does not open another session.
    OnStateChangeUdp(nullptr, rtcbase::SignalChannel::SS_CONNECTING, 0);
  }
  if (config.openLogger == 1) {
    if (Busy(m_connetcionStateLogUdp))
      return;
    Connect2SignalLogUdpServer();
    OnStateChangeLogUdp(nullptr, rtcbase::SignalChannel::SS_CONNECTING, 0);
  }
}

// Passes a session's state to the statistics and log sides. The flag statistics says that the
// change comes from the statistics session, and sameSession that the log uses that session too, so
// one change may have to move both statuses.
void RoomImp::OnUploadChannelState(rtcbase::SignalChannel* channel,
                                   rtcbase::SignalChannel::SignalState state,
                                   int rt,
                                   bool statistics,
                                   bool sameSession) {
  const McuConfig config = UploadConfig();
  if (statistics) {
    if (config.openStatistic == 1) {
      // The status is updated before the tick, because SendStatisticInfo reads it: on a change to
      // connected, the record of this very tick can already go out in mode "0".
      OnStateChangeUdp(channel, state, rt);
      // Order matters: startStatisticWorker adopts the sampling rate and clears the waiting tick,
      // then onStaticWorker takes a sample at once and posts the next tick with the new interval.
      startStatisticWorker();
      onStaticWorker();
      if (config.statisticConfig.reportMode == "1")
        OpenStatisticCache();
    }
    // Stands outside the statistics check so that the log follows the shared session with
    // statistics off. The log status moves after the tick above, so the line startStatisticWorker
    // writes during the change to connected still sees the old status and goes to the cache.
    if (sameSession && config.openLogger == 1) {
      OnStateChangeLogUdp(channel, state, rt);
      RTLOG_F(LS_INFO) << "connect 1 log udp server,sig="
                       << static_cast<const void*>(channel) << ",rt=" << rt
                       << ",open=" << config.openLogger;
    }
    return;
  }
  if (config.openLogger == 1) {
    OnStateChangeLogUdp(channel, state, rt);
    RTLOG_F(LS_INFO) << "connect 2 log udp server,sig="
                     << static_cast<const void*>(channel) << ",rt=" << rt
                     << ",open=" << config.openLogger;
  }
}

std::string RoomImp::GetOsName() {
  // Every record names it: asked of the system once.
  static const std::string kName = [] {
    struct utsname name;
    // A failing uname still gives a usable name, "Linux" without a release. Otherwise the result
    // is the system name, a space and the release.
    if (uname(&name) != 0)
      return std::string("Linux");
    return std::string(name.sysname) + " " + name.release;
  }();
  return kName;
}

// For bytes that are already serialized, such as the entries of the statistics cache, which are
// sent on without being decoded.
std::string RoomImp::UploadRecord(int kind, const std::string& message) {
  std::string record = UploadPrefix(kind, message.size());
  record += message;
  return record;
}

std::string RoomImp::UploadRecord(int kind,
                                  const google::protobuf::MessageLite& message) {
  // Serialized straight behind the prefix: a batch is not copied twice.
  std::string record = UploadPrefix(kind, message.ByteSizeLong());
  // The partial form does not insist on required fields, so a record that lacks one is still
  // written.
  message.AppendPartialToString(&record);
  return record;
}

// Builds the five bytes in front of every upload: 1, 0, 1, the kind, 0. A statistics record starts
// with 01 00 01 02 00 and a log record with 01 00 01 03 00. The bytes are pushed one by one
// because a zero would end a C string literal early.
std::string RoomImp::UploadPrefix(int kind, size_t reserve) {
  std::string prefix;
  // Room for prefix and body in one allocation: a body of 100 bytes reserves 105, and the append
  // that follows does not have to grow the string.
  prefix.reserve(reserve + 5);
  prefix.push_back('\x01');
  prefix.push_back('\x00');
  prefix.push_back('\x01');
  prefix.push_back(static_cast<char>(kind));
  prefix.push_back('\x00');
  return prefix;
}

int RoomImp::enableStats(bool enable) {
  {
    std::lock_guard<std::mutex> lock(m_optionsLock);
    // Comparison and change happen under one lock, so of two callers asking for the same value one
    // passes it on and the other returns here.
    if (RoomOptions::flag(m_options.statistics) == enable) {
      RTLOG_F(LS_INFO) << "same as befor ,isenable=" << enable;
      return 0;
    }
    m_options.statistics = enable;
  }
  // The session is called after the options lock is released. Without a stream session the wish is
  // still kept in the options and the call succeeds with 0.
  if (const rtcbase::scoped_refptr<StreamSession> session =
          CurrentStreamSession())
    return session->enableStats(enable);
  return 0;
}

vexo::nyx::RoomStats RoomImp::getRoomStats() {
  // The local reference keeps the stream session alive for the call even if the room drops it
  // meanwhile; without one, a default-constructed result is returned. The three getters below work
  // the same way.
  const rtcbase::scoped_refptr<StreamSession> session = CurrentStreamSession();
  return session ? session->getRoomStats() : vexo::nyx::RoomStats();
}

vexo::nyx::MediaStats RoomImp::getMediaStats(const std::string& id) {
  const rtcbase::scoped_refptr<StreamSession> session = CurrentStreamSession();
  return session ? session->getMediaStats(id) : vexo::nyx::MediaStats();
}

vexo::nyx::MediaStats RoomImp::getAudioStats() {
  const rtcbase::scoped_refptr<StreamSession> session = CurrentStreamSession();
  return session ? session->getAudioStats() : vexo::nyx::MediaStats();
}

vexo::nyx::MediaStats RoomImp::getVideoStats() {
  const rtcbase::scoped_refptr<StreamSession> session = CurrentStreamSession();
  return session ? session->getVideoStats() : vexo::nyx::MediaStats();
}

// Prepares the tick chain but posts nothing itself: the caller runs onStaticWorker afterwards,
// which takes the first sample and posts the next tick.
void RoomImp::startStatisticWorker() {
  createLogPduMsg("rtcimp::RoomImp::startStatisticWorker:,", 2, 0);
  const McuConfig config = UploadConfig();
  if (config.openStatistic == 1) {
    const long seconds = LeadingNumber(config.statisticConfig.samplingRate);
    const long ms = seconds * 1000;
    // A rate in seconds becomes milliseconds, "5" giving 5000. For "0", "-2" or text without
    // leading digits the product is not positive and the interval in use stays.
    if (ms > 0 && ms <= INT32_MAX)
      m_statisticsInterval = static_cast<int32_t>(ms);
  }
  enableStats(true);
  // Every channel change starts the worker: the tick that was waiting is
  // replaced, so one chain runs whatever the number of starts.
  if (rtcbase::RtThread* worker = workThread())
    worker->Clear(this, kStatisticsTickMsg);
}

// One tick: collects the stream session's statistics, adds the common fields, hands the record to
// SendStatisticInfo and posts the next tick. It runs from the tick message and also directly on a
// channel state change.
void RoomImp::onStaticWorker() {
  // Returns before a new tick is posted, so without an engine the chain ends here.
  if (!m_engine) {
    RTLOG_F(LS_INFO) << ",m_nyxengine is null.";
    return;
  }
  const McuConfig config = UploadConfig();
  statistic_pdu::StatisticDataInfo record;
  if (m_streamSession)
    m_streamSession->getPduStatisticInfo(record);
  record.set_app_id(config.statisticConfig.appId);
  record.set_trace_id(config.statisticConfig.traceId);
  const IdTexts ids = idTexts();
  FillCommon(record, ids.userId, ids.realRoomId, ids.userName);
  record.set_client_type(statistic_pdu::win_pc);
  bool send = true;
  // A record whose single entry is a candidate without a local address carries nothing useful and
  // is withheld. With a second entry beside it the record goes out.
  if (record.data_infos_size() == 1 &&
      record.data_infos(0).event_type() == statistic_pdu::candidate) {
    RTLOG_F(LS_INFO) << "check only candiate need to send.";
    if (record.data_infos(0).candidate().googlocaladdress().empty()) {
      RTLOG_F(LS_INFO) << "candiate data is not use ,do not send";
      send = false;
    }
  }
  if (send)
    SendStatisticInfo(record);
  if (rtcbase::RtThread* worker = workThread()) {
    // Clear before PostDelayed: when the call came from a state change, an older tick may still be
    // waiting and would start a second chain. This also runs for a withheld record, so the
    // sampling goes on.
    worker->Clear(this, kStatisticsTickMsg);
    worker->PostDelayed(m_statisticsInterval, this, kStatisticsTickMsg);
  }
}

void RoomImp::SendStatisticInfo(
    const statistic_pdu::StatisticDataInfo& record) {
  // The engine's lock is never taken under the module lock.
  const McuConfig config = UploadConfig();
  // The module lock is recursive because SetUploadMediaData takes it again below.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::scoped_refptr<SignalSession> session;
  {
    std::lock_guard<std::mutex> sessions(m_sessionLock);
    session = m_signalSessionUdp;
  }
  if (!session)
    return;
  const bool connected =
      m_connetcionStateUdp == vexo::nyx::cs_connection_connected;
  const bool atOnce = config.statisticConfig.reportMode == "0";
  // In mode "0" nothing is kept: a record that meets a channel which is not connected is dropped.
  // Any other mode collects records in the batch, connected or not.
  if (atOnce) {
    if (connected)
      session->Send(UploadRecord(kUploadStatistics, record));
    return;
  }
  if (!m_statisticsBatch)
    m_statisticsBatch.reset(new statistic_pdu::StatisticDataInfo());
  // The limit follows the channel's state at this moment. A batch of 50 entries built online is
  // over the limit of 3 once the channel is down, so the next record flushes it and starts a new
  // one.
  const int limit = connected ? kOnlineMergeLimit : kOfflineMergeLimit;
  bool full = false;
  bool merged = false;
  CombineMediaInfo(*m_statisticsBatch, record, limit, &full, &merged);
  if (!full)
    return;
  // Offline with one-entry records: the first two merge (3 > 1, then 2 > 1), the third does not (1
  // > 1 fails), so a batch of two goes to the cache and the third opens the next batch.
  SetUploadMediaData(*m_statisticsBatch);
  m_statisticsBatch->Clear();
  // The record that did not fit starts the next batch.
  if (!merged)
    CombineMediaInfo(*m_statisticsBatch, record, limit, &full, &merged);
}

// Tries to add a record to a batch as a whole; it is never split. On return, full asks the caller
// to flush the batch and merged says whether the record was taken; at most one of them is set. A
// limit below 1 gives 1000 with both false.
int RoomImp::CombineMediaInfo(statistic_pdu::StatisticDataInfo& batch,
                              const statistic_pdu::StatisticDataInfo& record,
                              int limit,
                              bool* full,
                              bool* merged) {
  *full = false;
  *merged = false;
  if (limit < 1) {
    RTLOG_F(LS_INFO) << "max items  = " << limit;
    return 1000;
  }
  // Reached when the limit shrank after the batch was filled; the batch is then left untouched
  // until it is flushed.
  if (batch.data_infos_size() > limit) {
    *full = true;
    return 0;
  }
  batch.set_app_id(record.app_id());
  batch.set_user_id(record.user_id());
  batch.set_user_name(record.user_name());
  batch.set_room_id(record.room_id());
  batch.set_client_type(record.client_type());
  batch.set_user_agent(record.user_agent());
  batch.set_trace_id(record.trace_id());
  // Strictly greater, so a batch stays below its limit: into an empty batch with limit 200, 199
  // entries fit and 200 do not.
  if (limit - batch.data_infos_size() > record.data_infos_size()) {
    for (const auto& info : record.data_infos())
      *batch.add_data_infos() = info;
    *merged = true;
  } else {
    RTLOG_F(LS_INFO) << "is max items  = " << batch.data_infos_size();
    *full = true;
  }
  return 0;
}

// May be called on every state change: an open cache is kept. After a failure the next state
// change in mode "1" tries again. The path is built from the temporary folder, the room and the
// user, so that rooms do not share a file.
int RoomImp::OpenStatisticCache() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  if (m_statisticsCache.isOpen())
    return 0;
  std::string error;
  const std::string path =
      CacheFilePath(m_engine ? m_engine->getTempDir() : std::string(), m_roomId,
                    idTexts().userId, "mediafile.dat", &error);
  if (path.empty() || m_statisticsCache.Open(path, &error) != 0) {
    RTLOG_F(LS_INFO) << "open filename" << path << ",failed"
                     << ",errmsg = " << error;
    return 1000;
  }
  return 0;
}

int RoomImp::SetUploadMediaData(const statistic_pdu::StatisticDataInfo& batch) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  const std::string bytes = batch.SerializePartialAsString();
  // A batch without any field set serializes to nothing; that counts as success and no empty entry
  // is written.
  if (bytes.empty())
    return 0;
  if (!m_statisticsCache.isOpen())
    return 1000;
  return m_statisticsCache.Append(bytes);
}

// Sends what the statistics cache holds. No session, another mode or a channel that is down give 0
// and leave the cache as it is; statistics turned off give 1000. Entries still in the memory batch
// are not included.
int RoomImp::SendMeiaDataOnce() {
  rtcbase::scoped_refptr<SignalSession> session;
  {
    std::lock_guard<std::mutex> sessions(m_sessionLock);
    session = m_signalSessionUdp;
  }
  if (!session)
    return 0;
  const McuConfig config = UploadConfig();
  if (config.openStatistic != 1) {
    RTLOG_F(LS_INFO) << "no open statistic from rest.";
    return 1000;
  }
  if (config.statisticConfig.reportMode != "1")
    return 0;
  if (m_connetcionStateUdp != vexo::nyx::cs_connection_connected)
    return 0;
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  std::vector<std::string> entries;
  // TakeAll empties the cache, which is why it comes after the check for a connected channel. Each
  // entry is one serialized batch and becomes one upload record.
  m_statisticsCache.TakeAll(&entries);
  for (const std::string& entry : entries)
    session->Send(UploadRecord(kUploadStatistics, entry));
  return 0;
}

void RoomImp::FillLogDataInfo(statistic_log_pdu::StatisticLogDataInfo& record) {
  FillLogDataInfo(record, UploadConfig());
}

void RoomImp::FillLogDataInfo(statistic_log_pdu::StatisticLogDataInfo& record,
                              const McuConfig& config) {
  record.set_app_id(config.loggerConfig.appId);
  record.set_trace_id(config.loggerConfig.traceId);
  const IdTexts ids = idTexts();
  FillCommon(record, ids.userId, ids.realRoomId, ids.userName);
  record.set_client_type(statistic_log_pdu::win_pc);
}

// Entry point for one log line. The time is in seconds, with 0 meaning now. The line passes the
// switch and the level filter, is wrapped in a record of its own and goes to sendLogData, which
// decides between sending and caching.
void RoomImp::createLogPduMsg(std::string text, int32_t level, int64_t time) {
  const McuConfig config = UploadConfig();
  if (config.openLogger == 0)
    return;
  if (time == 0)
    time = CRtTimeValue::GetTimeOfDay().GetSec();
  // Without a configured level the threshold is 1, so level 0 is dropped; a text without digits
  // reads as 0 and lets level 0 through. With "3", level 2 is dropped and levels 3 and 4 pass.
  const long upLevel = config.loggerConfig.logLevel.empty()
                           ? 1
                           : LeadingNumber(config.loggerConfig.logLevel);
  if (level < upLevel) {
    RTLOG_F(LS_INFO) << ", uplevel =" << upLevel << ", msg level=" << level;
    return;
  }
  statistic_log_pdu::StatisticLogDataInfo record;
  FillLogDataInfo(record, config);
  statistic_log_pdu::StatisticLogInfo* info = record.add_log_infos();
  // The record carries milliseconds: a time of 1000 seconds is stored as 1000000.
  info->set_timestamp(time * 1000);
  info->set_log_level(level);
  info->set_log_content(std::move(text));
  sendLogData(record);
}

int RoomImp::CombineLogStaticInfo(
    statistic_log_pdu::StatisticLogDataInfo& batch,
    const statistic_log_pdu::StatisticLogDataInfo& record,
    int limit,
    bool* full,
    bool* merged) {
  // The configuration is needed only to start a batch.
  if (batch.log_infos_size() == 0)
    return CombineLogStaticInfo(batch, record, limit, full, merged,
                                UploadConfig());
  static const McuConfig kNotRead;
  return CombineLogStaticInfo(batch, record, limit, full, merged, kNotRead);
}

// The log counterpart of CombineMediaInfo, with another border: a record that fills the batch
// exactly is taken, and then full and merged are both true. A caller has to look at merged after a
// flush to know whether the record still needs a place.
int RoomImp::CombineLogStaticInfo(
    statistic_log_pdu::StatisticLogDataInfo& batch,
    const statistic_log_pdu::StatisticLogDataInfo& record,
    int limit,
    bool* full,
    bool* merged,
    const McuConfig& config) {
  *full = false;
  *merged = false;
  if (limit <= 0)
    return 1000;
  if (batch.log_infos_size() > limit) {
    *full = true;
    return 0;
  }
  // The common fields are the same for every record of a batch.
  if (batch.log_infos_size() == 0) {
    FillLogDataInfo(batch, config);
  }
  // With 150 entries in the batch and a limit of 200, a record of 50 fits and makes the batch
  // full, while one of 51 is refused and the entries stay as they were.
  if (limit - batch.log_infos_size() < record.log_infos_size()) {
    *full = true;
    return 0;
  }
  for (const auto& info : record.log_infos())
    *batch.add_log_infos() = info;
  *merged = true;
  *full = record.log_infos_size() == limit ||
          batch.log_infos_size() >= limit;
  return 0;
}

// Sends one log record on the current log session. Returns 1000 when there is no connected
// session, when the record is empty or when Send fails; sendLogData takes that as the sign to
// cache a new record.
int RoomImp::sendlogstrData(
    const statistic_log_pdu::StatisticLogDataInfo& batch) {
  rtcbase::scoped_refptr<SignalSession> session;
  {
    std::lock_guard<std::mutex> sessions(m_sessionLock);
    session = m_signalSessionLogUdp;
  }
  if (!session ||
      m_connetcionStateLogUdp != vexo::nyx::cs_connection_connected ||
      batch.ByteSizeLong() == 0) {
    RTLOG_F(LS_INFO) << ", not connected.";
    return 1000;
  }
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return session->Send(UploadRecord(kUploadLog, batch)) == 0 ? 0 : 1000;
}

// Takes all records out of the log cache and appends them, decoded, to the list. The cache is
// empty afterwards, so the caller is responsible for what it received. When TakeAll fails, its
// result is returned and the list is unchanged.
int RoomImp::GetUploadLogData(
    std::vector<statistic_log_pdu::StatisticLogDataInfo>* list) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  std::vector<std::string> entries;
  const int rv = m_logCache.TakeAll(&entries);
  if (rv != 0)
    return rv;
  for (const std::string& entry : entries) {
    statistic_log_pdu::StatisticLogDataInfo record;
    record.ParsePartialFromString(entry);
    list->push_back(std::move(record));
  }
  return 0;
}

int RoomImp::SetUploadLogData(
    const statistic_log_pdu::StatisticLogDataInfo& record) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  const std::string bytes = record.SerializePartialAsString();
  if (bytes.empty())
    return 0;
  if (!m_logCache.isOpen()) {
    RTLOG_F(LS_INFO) << "setlog data failed .fp=0";
    return 1000;
  }
  return m_logCache.Append(bytes);
}

// Sends a record or stores it. Connected and in mode "0", the cached records go first, in batches,
// and the new one follows alone. When the channel is down, the mode differs or the send fails, the
// record is appended to the disk cache.
void RoomImp::sendLogData(statistic_log_pdu::StatisticLogDataInfo& record) {
  const McuConfig config = UploadConfig();
  bool hasSession;
  {
    std::lock_guard<std::mutex> sessions(m_sessionLock);
    hasSession = m_signalSessionLogUdp.get() != nullptr;
  }
  if (hasSession &&
      m_connetcionStateLogUdp == vexo::nyx::cs_connection_connected) {
    // Checked only on a connected channel: before that, records are cached so that the lines of
    // the join are not lost.
    if (config.openLogger != 1) {
      RTLOG_F(LS_INFO) << "no open log from rest.";
      return;
    }
    if (config.loggerConfig.reportMode == "0") {
      // The cache and the batch belong to one upload at a time.
      std::lock_guard<std::recursive_mutex> lock(*m_lock);
      if (!m_logBatch)
        m_logBatch.reset(new statistic_log_pdu::StatisticLogDataInfo());
      std::vector<statistic_log_pdu::StatisticLogDataInfo> cached;
      if (m_logCache.isOpen())
        GetUploadLogData(&cached);
      for (size_t index = 0; index < cached.size(); ++index) {
        const auto& entry = cached[index];
        // Entries without a first log text, among them anything that did not decode into log
        // entries, are passed over.
        if (entry.log_infos_size() == 0 ||
            entry.log_infos(0).log_content().empty())
          continue;
        bool full = false;
        bool merged = false;
        // The configuration read at the top is passed in, since the shorter overload would ask the
        // engine for it while the module lock is held.
        CombineLogStaticInfo(*m_logBatch, entry, kOnlineMergeLimit, &full,
                             &merged, config);
        if (!full)
          continue;
        // The batch is full. If this entry was merged it leaves with the batch; if not, it is
        // offered to the emptied batch below.
        sendlogstrData(*m_logBatch);
        RTLOG_F(LS_INFO) << ",send cache ,index=" << index;
        m_logBatch->Clear();
        // A cached record that did not fit starts the next batch.
        if (!merged) {
          CombineLogStaticInfo(*m_logBatch, entry, kOnlineMergeLimit, &full,
                               &merged, config);
          // An entry that fills a batch by itself goes out at once instead of waiting for the next
          // entry.
          if (full) {
            sendlogstrData(*m_logBatch);
            m_logBatch->Clear();
          }
        }
      }
      // The rest that never reached the limit. Five cached one-line records, for example, all
      // merge in the loop and leave here as one batch.
      if (m_logBatch->log_infos_size() > 0) {
        RTLOG_F(LS_INFO) << ",send cache next,index=" << cached.size();
        sendlogstrData(*m_logBatch);
        RTLOG_F(LS_INFO) << ",send cache ,end";
      }
      m_logBatch->Clear();
      // A failed send does not return but falls through to the cache, where the record waits for a
      // later upload.
      if (sendlogstrData(record) == 0)
        return;
    }
  }
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  // The log cache is opened on first need rather than on a state change, because lines are written
  // before any channel exists.
  if (!m_logCache.isOpen()) {
    std::string error;
    const std::string path =
        CacheFilePath(m_engine ? m_engine->getTempDir() : std::string(),
                      m_roomId, idTexts().userId, "uploadlogfile.dat", &error);
    if (path.empty() || m_logCache.Open(path, &error) != 0)
      RTLOG_F(LS_INFO) << "open filename" << path << ",failed"
                       << ",errmsg = " << error;
  }
  SetUploadLogData(record);
}

// Moves the log lines that the engine kept into this room's upload log, one record per line,
// through the same path as the room's own lines but without the level filter.
void RoomImp::UploadEngineLogRecords() {
  NYXEngineImp* engine = NYXEngineImp::existing();
  // Tested before takeLogRecords, so that with the log turned off the records stay with the
  // engine.
  if (!engine || UploadConfig().openLogger != 1)
    return;
  for (const NYXEngineImp::LogRecord& kept : engine->takeLogRecords()) {
    statistic_log_pdu::StatisticLogDataInfo record;
    FillLogDataInfo(record);
    statistic_log_pdu::StatisticLogInfo* info = record.add_log_infos();
    // The kept timestamp goes in unscaled, unlike in createLogPduMsg, which multiplies its seconds
    // by 1000.
    info->set_timestamp(kept.timestamp);
    info->set_log_level(kept.level);
    info->set_log_content(kept.content);
    sendLogData(record);
  }
}

}  // namespace rtcimp
