/*
 * Calls that start or configure a session pass through Record and become lines in calls_, while
 * PDU bodies and heard record types go to lists of their own; a test reads copies of all three.
 * Answers travel the other way: a test sets a result first, and later calls return it. State
 * changes run from FireState to the sink last given to initlize or reconnect, so one of those has
 * to come first for anyone to hear them. The manager creates its two sessions with itself and
 * keeps them, so a test can script a session before the room asks for it.
 */
#pragma once

// A stream session and its manager for room tests: the session records
// the calls the room makes (as lines of text, from any thread), answers
// initlize, reconnect and getState as scripted, and fires state changes
// into the sink the room gave it. The manager hands out one such session
// per type and records the type the room chose.
//
//   auto manager = FakeStreamSessionManager::Create();
//   room->setStreamSessionManagerFactory([&] { return manager; });
//   ... join ...
//   manager->session(StreamSessionManager::SST_P2P)->FireState(2);

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "statistic.pb.h"
#include "src/nyxbase/peerconnection/streamsessionmanager.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxbase/signalchannal/signalchannel.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/testing/null_stream_session.h"

namespace rtcimp {
namespace testing {

// Operations not overridden here keep the zero answers of NullStreamSession and leave no line in
// calls_: publishMedia, for one, returns 0 unseen. To let a test see such a call, override it here
// and Record it.
class FakeStreamSession : public NullStreamSession,
                          public rtcbase::SignalChannel::Listener {
 public:
  ~FakeStreamSession() override {
    // A channel may hold its listeners as plain pointers, as FakeSignalSession does, so this one
    // must be taken out before its memory goes. channel_ is a counted reference and keeps the
    // channel alive for the call.
    if (channel_)
      channel_->RemoveListener(this);
  }

  int initlize(ConnectionSink* sink, bool dropReceiveMedia) override {
    Record(std::string("initlize drop=") + (dropReceiveMedia ? "1" : "0"));
    // Taken only after Record has released the same mutex; it is not recursive, so recording under
    // this lock would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    // The sink is kept whatever start_result_ says, so FireState reaches it even after a scripted
    // failure.
    sink_ = sink;
    return start_result_;
  }
  // Shares start_result_ with initlize and replaces its sink. state_ stays as it was until the
  // test fires a new one.
  int reconnect(ConnectionSink* sink, bool dropReceiveMedia) override {
    Record(std::string("reconnect drop=") + (dropReceiveMedia ? "1" : "0"));
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
    return start_result_;
  }
  // Stops listening, as a real session does.
  int uninitlize() override {
    Record("uninitlize");
    if (channel_)
      channel_->RemoveListener(this);
    // Let go only after RemoveListener, because this may be the last reference to the channel.
    channel_ = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    // From here on FireState still changes what getState answers but calls nobody.
    sink_ = nullptr;
    return 0;
  }
  // Leaves state_ and sink_ alone: getState goes on answering the last fired state, and a test
  // that wants a closed state has to fire it.
  int closeConnect() override {
    Record("closeConnect");
    return 0;
  }
  // Listens on |channel| as a real session does: what it hears, from the
  // channel or handed over by the room, is in Heard().
  int setSignalChannel(rtcbase::SignalChannel* channel) override {
    Record(channel ? "setSignalChannel" : "setSignalChannel null");
    // The old channel is left before its reference is replaced, since the assignment may free it.
    // Setting the same FakeSignalSession twice therefore ends with one registration, and setting
    // null with none.
    if (channel_)
      channel_->RemoveListener(this);
    channel_ = channel;
    if (channel_)
      channel_->AddListener(this);
    return 0;
  }
  void receiveEarlyRecord(rtcbase::SignalChannel* channel,
                          const std::string& record) override {
    // Takes the same path as a frame from the channel, so heard_ keeps both kinds in one order of
    // arrival.
    OnReceive(channel, record.data(), static_cast<int>(record.size()));
  }
  void OnStateChange(rtcbase::SignalChannel*,
                     rtcbase::SignalChannel::SignalState,
                     int) override {}
  void OnReceive(rtcbase::SignalChannel*, const char* data, int len) override {
    room_pdu::Packet packet;
    // A negative length must not reach the cast: -1 would become the largest size_t. It is parsed
    // as an empty frame instead.
    room_pdu::ParseEnvelope(data, len > 0 ? static_cast<size_t>(len) : 0,
                            &packet);
    std::lock_guard<std::mutex> lock(mutex_);
    // The parse result is not consulted, so each frame adds exactly one entry.
    heard_.push_back(packet.type());
  }
  int setParams(const std::string& userId,
                int32_t nodeId,
                const std::string& roomToken,
                bool isMcu,
                bool useDtls,
                const std::string& setup,
                const std::string& iceUfrag,
                const std::string& icePwd,
                const std::string& fingerPrint,
                const std::string& icePriorityProtocol,
                const std::string& audioCodec) override {
    // Empty arguments still leave their separating space. User "u1", node 11 and token "t" without
    // mcu but with dtls begin "setParams u1 11 t mcu=0 dtls=1".
    Record("setParams " + userId + " " + std::to_string(nodeId) + " " +
           roomToken + " mcu=" + (isMcu ? "1" : "0") + " dtls=" +
           (useDtls ? "1" : "0") + " " + setup + " " + iceUfrag + " " + icePwd +
           " fp=" + fingerPrint + " " + icePriorityProtocol + " " + audioCodec);
    return 0;
  }
  int setAutoAudioSubscrib(bool autoSubscribe) override {
    Record(std::string("setAutoAudioSubscrib ") + (autoSubscribe ? "1" : "0"));
    return 0;
  }
  int addIceServer(const IceServerInfo& server) override {
    Record("addIceServer " + server.uri);
    return 0;
  }
  int setRemoteICEaddr(const std::string& addr, bool udpBlocked) override {
    Record("setRemoteICEaddr " + addr + (udpBlocked ? " blocked" : ""));
    return 0;
  }
  int sendPdu(int32_t type,
              int32_t priority,
              int32_t src,
              int32_t dst,
              const std::string& body) override {
    // The line leaves the body out. JoinedRoom::SentPdus pairs the n-th "sendPdu " line with the
    // n-th body, so both must be stored for each call, also when send_result_ reports a failure.
    Record("sendPdu " + std::to_string(type) + " " + std::to_string(priority) +
           " " + std::to_string(src) + " " + std::to_string(dst));
    std::lock_guard<std::mutex> lock(mutex_);
    pdus_.push_back(body);
    return send_result_;
  }
  int enableStats(bool on) override {
    Record(std::string("enableStats ") + (on ? "1" : "0"));
    return 0;
  }
  int getPduStatisticInfo(statistic_pdu::StatisticDataInfo& report) override {
    std::lock_guard<std::mutex> lock(mutex_);
    statistic_pdu::StatisticDataInfo scripted;
    // Parsed anew on each call into a local message, so stamping never alters the script. Bytes
    // that do not parse leave the report untouched; missing required fields do not count as an
    // error.
    if (!statistics_.empty() && scripted.ParsePartialFromString(statistics_)) {
      if (stamp_statistics_) {
        for (auto& info : *scripted.mutable_data_infos())
          info.set_seq_num(CRtTimeValue::Time());
      }
      // Merging adds the scripted data_infos behind those already in the report rather than
      // replacing them.
      report.MergeFrom(scripted);
    }
    return 0;
  }
  int setRemoteICECandidate(const std::string& mid,
                            int32_t index,
                            const std::string& candidate) override {
    Record("setRemoteICECandidate " + mid + " " + std::to_string(index) + " " +
           candidate);
    return 0;
  }
  int setAudioCodec(const std::string& codec) override {
    Record("setAudioCodec " + codec);
    return 0;
  }
  int enableAudioOptions() override {
    Record("enableAudioOptions");
    return 0;
  }
  int setOption(int32_t option, const void* value) override {
    // Option 13 arrives as a pointer to bool, the others as a pointer to int32_t; reading a bool
    // as four bytes would run past it. Setting 13 to true stores 1 and records "setOption 13 1".
    // The pointer must not be null.
    const int32_t number = option == 13
                               ? (*static_cast<const bool*>(value) ? 1 : 0)
                               : *static_cast<const int32_t*>(value);
    Record("setOption " + std::to_string(option) + " " +
           std::to_string(number));
    std::lock_guard<std::mutex> lock(mutex_);
    session_options_[option] = number;
    return 0;
  }
  int getOption(int32_t option, int32_t& value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // An option never set is created here with 0, so the answer is 0.
    value = session_options_[option];
    return 0;
  }
  State getState() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }

  // Scripts.
  // What getPduStatisticInfo merges into the room's record (serialized
  // statistic_pdu::StatisticDataInfo; empty for nothing).
  void SetStatistics(const std::string& serialized) {
    std::lock_guard<std::mutex> lock(mutex_);
    statistics_ = serialized;
  }
  // Each entry handed out carries the clock's time as its seq_num.
  void StampStatistics(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    stamp_statistics_ = on;
  }
  // What sendPdu answers (after recording the PDU).
  void SetSendResult(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    send_result_ = result;
  }
  void SetStartResult(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    start_result_ = result;
  }
  // getState answers |state| from now on, and the sink hears it on the
  // calling thread.
  void FireState(State state) {
    ConnectionSink* sink;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_ = state;
      sink = sink_;
    }
    // Called without the lock, on a copy of the pointer: the sink may call back into getState or a
    // recording method, which take the same mutex. state_ is already new by then.
    if (sink)
      sink->onStateChange("", state);
  }

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the lines go; pdus_, heard_ and the stored options stay.
    calls_.clear();
  }
  // The bodies given to sendPdu.
  std::vector<std::string> Pdus() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pdus_;
  }
  // The types of the records the session heard, in order.
  std::vector<int> Heard() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_;
  }

 private:
  void Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(line);
  }

  std::mutex mutex_;
  ConnectionSink* sink_ = nullptr;
  int start_result_ = 0;
  int send_result_ = 0;
  std::string statistics_;
  bool stamp_statistics_ = false;
  std::map<int32_t, int32_t> session_options_;
  State state_ = kStateNew;
  std::vector<std::string> calls_;
  std::vector<std::string> pdus_;
  std::vector<int> heard_;
  rtcbase::scoped_refptr<rtcbase::SignalChannel> channel_;
};

class FakeStreamSessionManager : public StreamSessionManager {
 public:
  static rtcbase::scoped_refptr<FakeStreamSessionManager> Create() {
    return new rtcbase::RefCountedObject<FakeStreamSessionManager>();
  }

  int SetCurrentStreamSesssionType(StreamSesssionType type) override {
    std::lock_guard<std::mutex> lock(mutex_);
    type_ = type;
    return 0;
  }
  StreamSesssionType GetCurrentStreamSesssionType() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return type_;
  }
  rtcbase::scoped_refptr<StreamSession> GetCurrentStreamSession() override {
    // The type is read and its lock released before session() locks the same mutex again.
    return GetStreamSession(GetCurrentStreamSesssionType());
  }
  rtcbase::scoped_refptr<StreamSession> GetStreamSession(
      StreamSesssionType type) override {
    return session(type);
  }
  // Refuses the switch and leaves type_ as it was.
  int Switch2StreamSession(StreamSesssionType) override { return -1; }

  // The session of |type|; null for SST_NONE.
  rtcbase::scoped_refptr<FakeStreamSession> session(StreamSesssionType type) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (type == SST_MCU)
      return mcu_;
    if (type == SST_P2P)
      return p2p_;
    return nullptr;
  }

 private:
  std::mutex mutex_;
  // The current type until the room chooses one.
  StreamSesssionType type_ = SST_MCU;
  rtcbase::scoped_refptr<FakeStreamSession> mcu_{
      new rtcbase::RefCountedObject<FakeStreamSession>()};
  rtcbase::scoped_refptr<FakeStreamSession> p2p_{
      new rtcbase::RefCountedObject<FakeStreamSession>()};
};

}  // namespace testing
}  // namespace rtcimp
