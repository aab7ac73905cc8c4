#pragma once

// A room fixture that joins at once and can bring the upload channels up:
// the participants are announced by the server, room messages arrive from
// a chosen node, and the stream session is the fake one the join set up.
//
//   class MyTest : public testing::JoinedRoom {};
//   TEST_F(MyTest, X) {
//     JoinRoom();
//     Announce({{"u2", 22}});
//     Send(room_pdu::PUBLIC_DATA, body, 22);
//   }

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "room_cmd_2.1.0.pb.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/testing/room_fixture.h"

namespace rtcimp {
namespace testing {

class JoinedRoom : public RoomFixture {
 protected:
  struct Participant {
    const char* userId;
    int32_t nodeId;
  };

  // The server configuration with statistics and log switched as given,
  // both on one address unless |logAddr| differs.
  void ConfigureUploads(int openStatistic,
                        const std::string& statisticsMode,
                        int openLogger,
                        const std::string& logMode,
                        const std::string& samplingRate = "5",
                        const std::string& logLevel = "",
                        const std::string& logAddr = "127.0.0.1:9000") {
    McuConfig config;
    config.isCluster = false;
    config.roomServerUri = "h:8443/path";
    config.openStatistic = openStatistic;
    config.openLogger = openLogger;
    config.statisticConfig.appId = "stats-app";
    config.statisticConfig.traceId = "stats-trace";
    config.statisticConfig.reportMode = statisticsMode;
    config.statisticConfig.samplingRate = samplingRate;
    config.statisticConfig.udpServerAddr = "127.0.0.1:9000";
    config.loggerConfig.appId = "log-app";
    config.loggerConfig.traceId = "log-trace";
    config.loggerConfig.reportMode = logMode;
    config.loggerConfig.logLevel = logLevel;
    config.loggerConfig.udpServerAddr = logAddr;
    engine_.engine()->setMcuConfig(config);
  }

  void JoinRoom(int32_t selfNode = 11) {
    const size_t before = listener_.events().size();
    ASSERT_EQ(0, Join());
    OpenMainChannel();
    Reply(ReplyBody(0, room_pdu::p2pfree, selfNode));
    ASSERT_TRUE(PumpUntilEvents(before + 1));
    listener_.Clear();
  }
  rtcbase::scoped_refptr<FakeStreamSession> stream() {
    return manager_->session(StreamSessionManager::SST_P2P);
  }
  // The media connection comes up: the room connects its upload channels.
  void MediaConnected() {
    stream()->FireState(StreamSession::kStateConnected);
    SyncWorker();
  }
  // Moves the fake clock; what became due on the worker has run on
  // return (due timers queue behind work posted before they were seen).
  void Advance(uint32_t ms) {
    clock_.AdvanceMs(ms);
    SyncWorker();
    SyncWorker();
  }
  // The upload sessions the room made, oldest first.
  std::vector<rtcbase::scoped_refptr<FakeSignalSession>> uploads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return udps_;
  }
  // The latest upload session reports |state|; its handling is done on
  // return.
  void UploadState(rtcbase::SignalChannel::SignalState state,
                   size_t index = static_cast<size_t>(-1)) {
    auto sessions = uploads();
    ASSERT_FALSE(sessions.empty());
    auto session = index < sessions.size() ? sessions[index] : sessions.back();
    session->DeliverState(state);
    SyncWorker();
  }
  void Announce(const std::vector<Participant>& users) {
    room_pdu::UserInfoMsg message;
    for (const Participant& p : users) {
      room_pdu::UserInfo* info = message.add_user();
      info->set_user_id(p.userId);
      info->set_user_name(std::string("name-") + p.userId);
      info->set_role(room_pdu::attendee);
      info->set_privileges(0);
      info->set_status(room_pdu::online);
      info->set_node_id(p.nodeId);
    }
    Send(room_pdu::USER_INFO_MSG, room_pdu::SerializeBody(message));
  }
  // A room message from node |src| on the main channel; handled on return.
  void Send(room_pdu::RoomPduType type, const std::string& body, int src = 0) {
    main()->Deliver(room_pdu::SerializeEnvelope(type, 0, src, 0, body));
    SyncWorker();
  }
  // What a listener does that hands |call| to an application thread and
  // waits for it: that thread first puts the room message |type| from |src|
  // on the worker, then runs |call|. False when the two had not returned
  // within five seconds (the listener holding a lock the worker waits on
  // for that message); the thread is ended by JoinCaller().
  bool CallWhileNextMessageWaits(room_pdu::RoomPduType type,
                                 const std::string& body,
                                 int src,
                                 const std::function<void()>& call) {
    struct Done {
      std::mutex mutex;
      std::condition_variable cv;
      bool done = false;
    };
    auto done = std::make_shared<Done>();
    const std::string frame =
        room_pdu::SerializeEnvelope(type, 0, src, 0, body);
    auto session = main();
    JoinCaller();
    caller_ = std::thread([done, frame, session, call] {
      session->Deliver(frame);
      call();
      std::lock_guard<std::mutex> lock(done->mutex);
      done->done = true;
      done->cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(done->mutex);
    return done->cv.wait_for(lock, std::chrono::seconds(5),
                             [&] { return done->done; });
  }
  void JoinCaller() {
    if (caller_.joinable())
      caller_.join();
  }
  void TearDown() override { JoinCaller(); }

  // The bodies the stream session sent with PDU |type|.
  std::vector<std::string> SentPdus(int type) {
    std::vector<std::string> bodies;
    const std::vector<std::string> calls = stream()->Calls();
    const std::vector<std::string> pdus = stream()->Pdus();
    size_t index = 0;
    const std::string prefix = "sendPdu " + std::to_string(type) + " ";
    for (const std::string& call : calls) {
      if (call.compare(0, 8, "sendPdu ") != 0)
        continue;
      if (call.compare(0, prefix.size(), prefix) == 0 && index < pdus.size())
        bodies.push_back(pdus[index]);
      ++index;
    }
    return bodies;
  }

  std::thread caller_;
};

// Runs /usr/bin/protoc --decode=|type| over |bytes| with the schema
// |protoFile| in |protoDir|; the text form, or "" with |ok| false.
inline std::string ProtocDecode(const std::string& protoDir,
                                const std::string& protoFile,
                                const std::string& type,
                                const std::string& bytes,
                                bool* ok) {
  // A file of its own: test programs run side by side.
  std::string path = ::testing::TempDir() + "protoc_input_XXXXXX";
  const int fd = mkstemp(&path[0]);
  if (fd < 0) {
    *ok = false;
    return std::string();
  }
  const bool written =
      write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  if (!written) {
    *ok = false;
    return std::string();
  }
  const std::string command = "/usr/bin/protoc --proto_path=" + protoDir +
                              " --decode=" + type + " " + protoFile + " < " +
                              path + " 2>&1";
  FILE* decode = popen(command.c_str(), "r");
  if (!decode) {
    *ok = false;
    return std::string();
  }
  std::string text;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof(buffer), decode))
    text.append(buffer, n);
  *ok = pclose(decode) == 0;
  unlink(path.c_str());
  return text;
}

}  // namespace testing
}  // namespace rtcimp
