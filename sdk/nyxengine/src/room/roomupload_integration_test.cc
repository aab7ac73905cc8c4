// The room's uploads over a real UDP signal session to the in-process
// statistics and log acceptor on 127.0.0.1, with the room's timers (and
// the session's KCP clock) on the fake clock.

#include <stdlib.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "statistic.pb.h"
#include "src/nyxbase/signalchannal/testing/upload_acceptor.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/room/testing/joined_room.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;

class RoomUploadAcceptorTest : public testing::JoinedRoom {
 protected:
  RoomUploadAcceptorTest() {
    EXPECT_TRUE(acceptor_.Start());
    // Main sessions stay fakes; the upload sessions are real UDP ones.
    room_->setSignalSessionFactory([this](bool tcp) {
      if (!tcp) {
        return SignalSession::Create("r1", "", false, "v", false, false);
      }
      auto session =
          testing::FakeSignalSession::Create(rtcbase::SignalChannel::SS_CONNECTING);
      std::lock_guard<std::mutex> lock(mutex_);
      mains_.push_back(session);
      return rtcbase::scoped_refptr<SignalSession>(session.get());
    });
  }
  ~RoomUploadAcceptorTest() override {
    room_->leave(0);
    acceptor_.Stop();
  }
  Lines Kind(char kind) {
    Lines bodies;
    for (const std::string& r : acceptor_.Records()) {
      if (r.size() >= 5 && r[0] == 1 && r[1] == 0 && r[2] == 1 &&
          r[3] == kind && r[4] == 0)
        bodies.push_back(r.substr(5));
    }
    return bodies;
  }
  // One step of the fake clock, then up to 20 ms of the real one until
  // the acceptor has taken what the step sent.
  void StepAndSettle() {
    const size_t before = acceptor_.Datagrams();
    Advance(10);
    rtcbase::testing::PumpMainThreadUntil(
        [&] { return acceptor_.Datagrams() != before; }, 2);
  }
  bool Logged(const std::string& text) {
    for (const std::string& r : Kind(3)) {
      if (r.find(text) != std::string::npos)
        return true;
    }
    return false;
  }

  rtcbase::testing::UploadAcceptor acceptor_;
};

TEST_F(RoomUploadAcceptorTest, ARecordEveryFiveSecondsReachesTheAcceptor) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  const std::string address = "127.0.0.1:" + std::to_string(acceptor_.port());
  McuConfig config;
  config.roomServerUri = "h:8443/path";
  config.openStatistic = 1;
  config.openLogger = 1;
  config.statisticConfig.appId = "stats-app";
  config.statisticConfig.reportMode = "0";
  config.statisticConfig.samplingRate = "5";
  config.statisticConfig.udpServerAddr = address;
  config.loggerConfig.appId = "log-app";
  config.loggerConfig.reportMode = "0";
  config.loggerConfig.udpServerAddr = address;
  engine_.engine()->setMcuConfig(config);
  statistic_pdu::StatisticDataInfo scripted;
  scripted.add_data_infos()->set_event_type(statistic_pdu::send_audio);
  stream()->SetStatistics(scripted.SerializePartialAsString());

  stream()->StampStatistics(true);
  JoinRoom();
  MediaConnected();
  // The clock moves in KCP's steps, each given a moment of the real clock
  // for the datagrams to reach the acceptor.
  for (int i = 0; i < 700 && Kind(2).size() < 2; ++i)
    StepAndSettle();
  ASSERT_EQ(2u, Kind(2).size()) << acceptor_.Datagrams() << " datagrams";
  // Each record carries the time of its tick: 5 s apart, give or take one
  // step.
  statistic_pdu::StatisticDataInfo first, second;
  ASSERT_TRUE(first.ParseFromString(Kind(2)[0]));
  ASSERT_TRUE(second.ParseFromString(Kind(2)[1]));
  const uint32_t apart = static_cast<uint32_t>(
      second.data_infos(0).seq_num() - first.data_infos(0).seq_num());
  EXPECT_GE(apart, 4990u);
  EXPECT_LE(apart, 5010u);

  bool ok = false;
  const char* fixtures = getenv("NYX_FIXTURES_DIR");
  const std::string text = testing::ProtocDecode(
      std::string(fixtures ? fixtures : "tests/fixtures") +
          "/../../sdk/nyxbase/src/pdu",
      "statistic.proto", "statistic_pdu.StatisticDataInfo", Kind(2)[1], &ok);
  ASSERT_TRUE(ok) << text;
  EXPECT_NE(std::string::npos, text.find("app_id: \"stats-app\"")) << text;
  EXPECT_NE(std::string::npos, text.find("event_type: send_audio")) << text;

  // A cycle with only an unused candidate sends nothing.
  statistic_pdu::StatisticDataInfo candidate;
  candidate.add_data_infos()->set_event_type(statistic_pdu::candidate);
  stream()->SetStatistics(candidate.SerializePartialAsString());
  for (int i = 0; i < 520; ++i)
    StepAndSettle();
  EXPECT_EQ(2u, Kind(2).size());
  // The log rides on the same session.
  room_->createLogPduMsg("rtcimp::Test:over udp", 2, 1);
  for (int i = 0; i < 100 && !Logged("rtcimp::Test:over udp"); ++i)
    StepAndSettle();
  EXPECT_TRUE(Logged("rtcimp::Test:over udp"));
}

}  // namespace
}  // namespace rtcimp
