#pragma once

// A registered room of a working engine whose server configuration names
// a room server directly, with fake signalling sessions (the room makes
// them through its factory; the test reaches every one it made), a fake
// stream-session manager and a listener that records its events with the
// thread they ran on. Listener events run when the test pumps the main
// thread.
//
//   class MyTest : public testing::RoomFixture {};
//   TEST_F(MyTest, Joins) {
//     ASSERT_EQ(0, Join());
//     OpenMainChannel();
//     Reply(ReplyBody(0, room_pdu::p2pfree));
//     ASSERT_TRUE(PumpUntilEvents(1));
//   }

#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/testing/sdk_fake_clock.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/roomimp.h"
#include "src/room/roommanager.h"
#include "src/room/testing/fake_signal_session.h"
#include "src/room/testing/fake_stream_session.h"
#include "src/room/testing/working_engine.h"

namespace rtcimp {
namespace testing {

class RecordingRoomListener : public vexo::nyx::IRoom::IListener {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result reason,
                         const vexo::UserId& fromId) override {
    Add("leave " + std::to_string(reason) + " " + fromId);
  }
  void onConnectionStatus(vexo::nyx::ConnectionStatus status) override {
    Add("status " + std::to_string(status));
  }
  // Data bytes are shown as hex, so that zero bytes are seen.
  void onPublicData(const char* data,
                    unsigned int len,
                    const vexo::UserId& fromId) override {
    Add("public " + Hex(data, len) + " from " + fromId);
  }
  void onPrivateData(const char* data,
                     unsigned int len,
                     const vexo::UserId& fromId) override {
    Add("private " + Hex(data, len) + " from " + fromId);
  }
  void onAppDataNotify(const vexo::String& key,
                       const vexo::String& value) override {
    Add("appdata " + key + "=" + value);
  }
  void onOutgoingInviteStatusNotify(vexo::nyx::OutgoingInviteType type,
                                    std::string roomId,
                                    std::string sipAddr,
                                    vexo::nyx::OutgoingStatus status,
                                    std::string msg) override {
    Add("outgoing " + std::to_string(type) + " " + roomId + " " + sipAddr +
        " " + std::to_string(status) + " " + msg);
  }
  static std::string Hex(const char* data, unsigned int len) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
      out.push_back(kDigits[(static_cast<unsigned char>(data[i]) >> 4) & 0xf]);
      out.push_back(kDigits[static_cast<unsigned char>(data[i]) & 0xf]);
    }
    return out;
  }

  std::vector<std::string> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<rtcbase::RtThread*> threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    threads_.clear();
  }

 private:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
    threads_.push_back(rtcbase::RtThread::current());
  }

  std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<rtcbase::RtThread*> threads_;
};

class RoomFixture : public ::testing::Test {
 protected:
  RoomFixture() : RoomFixture("127.0.0.1:9", false) {}
  // The engine's REST service at |server|; with |cluster| the join looks
  // its room server up there, otherwise it connects to "h:8443/path".
  RoomFixture(const std::string& server, bool cluster)
      : engine_(server), manager_(FakeStreamSessionManager::Create()) {
    McuConfig config;
    config.isCluster = cluster;
    config.roomServerUri = cluster ? server : "h:8443/path";
    engine_.engine()->setMcuConfig(config);
    FreshRoom("r1");
  }
  ~RoomFixture() override {
    room_ = nullptr;
    RoomManager::release();
  }

  // A new room |roomId| of user u1 in place of the current one, with the
  // fake sessions and manager; the events and main sessions so far are
  // forgotten.
  void FreshRoom(const std::string& roomId) {
    listener_.Clear();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      mains_.clear();
    }
    room_ = RoomManager::Instance()->createRoom(nullptr, roomId, "u1");
    room_->setListener(&listener_);
    room_->setSignalSessionFactory([this](bool tcp) {
      auto session =
          FakeSignalSession::Create(tcp ? rtcbase::SignalChannel::SS_CONNECTING
                                        : rtcbase::SignalChannel::SS_IDLE);
      std::lock_guard<std::mutex> lock(mutex_);
      (tcp ? mains_ : udps_).push_back(session);
      return rtcbase::scoped_refptr<SignalSession>(session.get());
    });
    room_->setStreamSessionManagerFactory([this] {
      return rtcbase::scoped_refptr<StreamSessionManager>(manager_.get());
    });
  }

  int Join(const std::string& userId = "u1",
           const std::string& userName = "Una") {
    vexo::nyx::User user;
    user.userId = userId;
    user.userName = userName;
    return room_->join(user, "pw", nullptr);
  }
  // The latest main session the room made.
  rtcbase::scoped_refptr<FakeSignalSession> main() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mains_.empty() ? nullptr : mains_.back();
  }
  size_t mainCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mains_.size();
  }
  void OpenMainChannel() {
    main()->DeliverState(rtcbase::SignalChannel::SS_CONNECTED);
    SyncWorker();
  }
  // Waits until the worker ran what was posted to it before (a send
  // could overtake posted work).
  void SyncWorker() {
    struct Marker : rtcbase::RtMessageHandler {
      void OnMessage(rtcbase::RtMessage*) override {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ran.notify_all();
      }
      std::mutex mutex;
      std::condition_variable ran;
      bool done = false;
    } marker;
    room_->worker()->Post(&marker);
    std::unique_lock<std::mutex> lock(marker.mutex);
    ASSERT_TRUE(marker.ran.wait_for(lock, std::chrono::seconds(5),
                                    [&] { return marker.done; }));
  }
  static std::string ReplyBody(int result,
                               room_pdu::RoomMode mode,
                               int32_t nodeId = 11,
                               const std::string& roomId = "r1") {
    room_pdu::InviteRoomRep1 reply;
    reply.set_id(0);
    reply.set_result(result);
    reply.set_description(result ? "refused" : "");
    reply.set_room_tocken("room-token");
    reply.set_node_id(nodeId);
    reply.set_finger_print("AB:CD");
    reply.set_ice_ufrag("uf");
    reply.set_ice_pwd("pwd");
    room_pdu::RoomInfo1* info = reply.mutable_room_info();
    info->set_room_id(roomId);
    info->set_topic("t");
    info->set_room_mode(mode);
    return room_pdu::SerializeBody(reply);
  }
  void Reply(const std::string& body) {
    main()->Deliver(
        room_pdu::SerializeEnvelope(room_pdu::INVITE_ROOM_REP1, 0, 0, 0, body));
  }
  bool PumpUntilEvents(size_t count) {
    return rtcbase::testing::PumpMainThreadUntil(
        [&] { return listener_.events().size() >= count; });
  }
  // Runs what is due on the main thread for a short while, to show that
  // nothing more arrives.
  std::vector<std::string> EventsAfterQuiet() {
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 50);
    return listener_.events();
  }
  // The join requests the main sessions sent.
  std::vector<room_pdu::InviteRoomReq1> Invites() {
    std::vector<room_pdu::InviteRoomReq1> invites;
    std::vector<rtcbase::scoped_refptr<FakeSignalSession>> mains;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      mains = mains_;
    }
    for (auto& session : mains) {
      for (const std::string& frame : session->Sent()) {
        room_pdu::Packet packet;
        room_pdu::ParseEnvelope(frame.data(), frame.size(), &packet);
        if (packet.type() != room_pdu::INVITE_ROOM_REQ1)
          continue;
        room_pdu::InviteRoomReq1 request;
        request.ParsePartialFromString(packet.body());
        invites.push_back(request);
      }
    }
    return invites;
  }

  // First, so that it outlives every thread that reads it. It moves only
  // when a test advances it.
  rtcbase::testing::SdkFakeClock clock_;
  WorkingEngine engine_;
  RecordingRoomListener listener_;
  rtcbase::scoped_refptr<FakeStreamSessionManager> manager_;
  rtcbase::scoped_refptr<RoomImp> room_;
  std::mutex mutex_;
  std::vector<rtcbase::scoped_refptr<FakeSignalSession>> mains_;
  std::vector<rtcbase::scoped_refptr<FakeSignalSession>> udps_;
};

}  // namespace testing
}  // namespace rtcimp
