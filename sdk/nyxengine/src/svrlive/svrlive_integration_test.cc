// The server live module in a room of the test signalling server, which
// answers the tunnelled requests as scripted: every answer reaches the
// application's listener on the main thread, and an answer that claims to
// come from a participant does not.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_svrlive.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

using vexo::nyx::IMStreamExporter;
using vexo::nyx::IMSvrLive;
using vexo::nyx::LiveInfo;

const char kRoom[] = "r-live";

class Heard : public vexo::nyx::IRoom::IListener,
              public IMSvrLive::IListener,
              public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onCreateLive(int result, const LiveInfo& info) override {
    Mark();
    Add("create " + std::to_string(result) + " " + info.id + " " +
        info.publishurl + " " + info.rtmpurl + " " + info.hlsurl);
  }
  void onSelectMedia(int result, const std::string& liveId) override {
    Mark();
    Add("select " + std::to_string(result) + " " + liveId);
  }
  void onMixMedia(int result, const std::string& liveId) override {
    Mark();
    Add("mix " + std::to_string(result) + " " + liveId);
  }
  void onPauseResumeLive(int result, const std::string& liveId) override {
    Mark();
    Add("pause " + std::to_string(result) + " " + liveId);
  }
  void onLiveInfo(int result, const LiveInfo& info) override {
    Mark();
    Add("info " + std::to_string(result) + " " + info.id + " " + info.name +
        " " + info.rtmpurl);
  }
  void onDeleteLive(int result, const std::string& liveId) override {
    Mark();
    Add("delete " + std::to_string(result) + " " + liveId);
  }
  bool offMain = false;

 private:
  void Mark() {
    if (rtcbase::RtThread::current() != rtcbase::RtThread::mainThread())
      offMain = true;
  }
};

class SvrLiveServerTest : public ::testing::Test {
 protected:
  void JoinLiveRoom(const std::string& liveScript) {
    ASSERT_TRUE(server_.StartServer("{\"cmd\": \"room\", \"on\": true}"))
        << "NYX_FIXTURES_DIR names tests/fixtures";
    ASSERT_TRUE(server_.Write(liveScript));
    ASSERT_EQ(1u, server_.WaitForEvents("\"cmd\": \"live\"", 1));
    engine_ = testing::StartRoomEngine(&engineListener_, server_.port(),
                                       "svr-live");
    ASSERT_NE(nullptr, engine_);
    room_ = vexo::nyx::IRoom::obtain(kRoom, "u1");
    ASSERT_NE(nullptr, room_);
    room_->setListener(&heard_);
    vexo::nyx::User user;
    user.userId = "u1";
    ASSERT_EQ(0, room_->join(user, "", nullptr));
    ASSERT_TRUE(heard_.Wait("join 0"));
    live_ = IMSvrLive::getSvrLive(room_);
    ASSERT_NE(nullptr, live_);
    live_->setListener(&heard_);
  }
  void TearDown() override {
    if (live_)
      live_->setListener(nullptr);
    if (room_)
      room_->release();
    if (engine_)
      engine_->release();
    NYXEngineImp::setOemPartnerName("");
    server_.Stop();
  }
  // The tunnelled requests the server decoded, as their event lines.
  std::vector<std::string> Requests(size_t atLeast) {
    server_.WaitForEvents("\"ev\": \"live_request\"", atLeast,
                          testing::ChildLimitMs());
    return server_.Events("\"ev\": \"live_request\"");
  }

  testing::TwoProcessRoom server_;
  testing::NullEngineListener engineListener_;
  NYXEngineImp* engine_ = nullptr;
  vexo::nyx::IRoom* room_ = nullptr;
  IMSvrLive* live_ = nullptr;
  Heard heard_;
};

TEST_F(SvrLiveServerTest, EveryOperationIsAnsweredThroughTheTunnel) {
  JoinLiveRoom(
      "{\"cmd\": \"live\", \"answers\": {"
      "\"9001\": {\"publish_url\": \"rtmp://push/live/L1?k=s\", "
      "\"rtmp_url\": \"rtmp://play/live/L1\", \"hls_url\": \"http://h/L1\"}, "
      "\"9005\": {\"result\": 7}, "
      "\"9011\": {\"lives\": [{\"liver_id\": \"L0\"}, {\"liver_id\": \"L1\", "
      "\"name\": \"show\", \"rtmp_url\": \"rtmp://play/live/L1\"}]}}}");
  LiveInfo info;
  info.id = "L1";
  info.name = "show";
  ASSERT_EQ(0, live_->createLive(info));
  ASSERT_TRUE(heard_.Wait(
      "create 0 L1 rtmp://push/live/L1?k=s rtmp://play/live/L1 http://h/L1"));
  ASSERT_EQ(0, live_->selectMedia4Live("L1", "u1_cam", "u1"));
  IMSvrLive::MixVideos mix;
  mix.width = 640;
  mix.height = 360;
  mix.videos.push_back(IMStreamExporter::VideoInfo("u1_cam", 0, 0, 0.5f, 1, 1));
  ASSERT_EQ(0, live_->mixMedia4Live("L1", mix, ""));
  ASSERT_EQ(0, live_->pauseResumeLive("L1", true));
  ASSERT_EQ(0, live_->getLiveInfo("L1"));
  ASSERT_EQ(0, live_->deleteLive("L1"));
  ASSERT_TRUE(heard_.Wait("delete 0 L1"));
  EXPECT_EQ((std::vector<std::string>{
                "join 0",
                "create 0 L1 rtmp://push/live/L1?k=s rtmp://play/live/L1 "
                "http://h/L1",
                "select 0 L1", "mix 7 L1", "pause 0 L1",
                "info 0 L1 show rtmp://play/live/L1", "delete 0 L1"}),
            heard_.All());
  EXPECT_FALSE(heard_.offMain);

  const std::vector<std::string> requests = Requests(6);
  ASSERT_EQ(6u, requests.size());
  const char* types[] = {"9001", "9003", "9005", "9009", "9011", "9007"};
  for (size_t i = 0; i < requests.size(); ++i) {
    const std::string& r = requests[i];
    EXPECT_EQ(types[i], testing::Field(r, "type")) << r;
    EXPECT_EQ(std::to_string(2 * i + 2), testing::Field(r, "wrapper_id")) << r;
    EXPECT_NE(std::string::npos, r.find("\"room_id\": \"r-live\"")) << r;
    EXPECT_NE(std::string::npos,
              r.find("id: " + std::to_string(2 * i + 1) + "\\n"))
        << r;
  }
  EXPECT_NE(std::string::npos, requests[0].find("creator_id: \\\"u1\\\""));
  EXPECT_NE(std::string::npos,
            requests[1].find("video_user_id: \\\"u1\\\"\\nvideo_resource_id: "
                             "\\\"u1_cam\\\""));
  EXPECT_NE(std::string::npos,
            requests[2].find("layoutMode: Outgoing_View_Layout_Fixation"));
  EXPECT_NE(std::string::npos, requests[3].find("pause_resume: true"));
  EXPECT_EQ(std::string::npos, requests[4].find("liver_id"));
}

TEST_F(SvrLiveServerTest, AnswersClaimingAParticipantAreDropped) {
  JoinLiveRoom("{\"cmd\": \"live\", \"src\": 5}");
  LiveInfo info;
  info.id = "L1";
  ASSERT_EQ(0, live_->createLive(info));
  ASSERT_EQ(1u, Requests(1).size());
  ASSERT_TRUE(server_.Write("{\"cmd\": \"live\", \"inner_src\": 5}"));
  ASSERT_EQ(2u, server_.WaitForEvents("\"cmd\": \"live\"", 2));
  ASSERT_EQ(0, live_->deleteLive("L1"));
  ASSERT_EQ(2u, Requests(2).size());
  // The server has answered both; nothing reached the listener.
  rtcbase::testing::PumpMainThreadUntil([] { return false; }, 300);
  EXPECT_EQ((std::vector<std::string>{"join 0"}), heard_.All());
}

}  // namespace
}  // namespace rtcimp
