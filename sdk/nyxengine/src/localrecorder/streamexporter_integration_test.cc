// A server livecast in a room of the test signalling server: the server
// answers the creation with its publish and play addresses, a change of the
// picture travels as one mix request, and the stop as a destroy request.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_stream_exporter.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

const char kRoom[] = "r-exporter";
// The server's own event for a request of |type|.
std::string Request(int type) {
  return "\"ev\": \"exporter_req\", \"n\": 0, \"type\": " +
         std::to_string(type);
}

// The quotes are escaped twice because this text goes as a string value inside the JSON command
// below. C++ removes one level and the server's parser the other, which leaves the plain object
// that playUrls is compared with.
const char kUrls[] =
    "{\\\"publish_url\\\": \\\"rtmp://media/live/s1\\\", \\\"play_url\\\": "
    "\\\"http://media/live/s1.flv\\\"}";

// Turns callbacks into lines of text, so the test can wait for "join 0" or "created 0" and see the
// result code in the same step. The test adds its own lines from the creation callbacks.
class Heard : public vexo::nyx::IRoom::IListener, public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
};

TEST(StreamExporterRoomTest, AServerLivecastIsCreatedChangedAndStopped) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  testing::TwoProcessRoom server;
  // The server is told beforehand how to answer: the reply is filed under 9025, the type of the
  // creation request, and its result of 0 is what the creation callback later reports.
  ASSERT_TRUE(server.StartServer(
      "{\"cmd\": \"room\", \"on\": true}",
      {std::string("{\"cmd\": \"exporters\", \"on\": true, \"replies\": "
                   "{\"9025\": {\"result\": 0, \"msg\": \"created\", "
                   "\"play_urls\": \"") +
       kUrls + "\"}}}"}))
      << "NYX_FIXTURES_DIR names tests/fixtures";
  // Declared ahead of the engine that keeps being used until the release at the end, so the
  // listener outlives it.
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, server.port(), "exporter");
  ASSERT_NE(nullptr, engine);
  Heard heard;
  vexo::nyx::IRoom* room = vexo::nyx::IRoom::obtain(kRoom, "u1");
  ASSERT_NE(nullptr, room);
  // Set before the join, so the join's result cannot arrive unheard.
  room->setListener(&heard);
  vexo::nyx::User user;
  user.userId = "u1";
  user.userName = "name-u1";
  ASSERT_EQ(0, room->join(user, "", nullptr));
  // The exporter calls that check for a working room, such as getVideoMixer and stopExporter, are
  // refused until the join is through.
  ASSERT_TRUE(heard.Wait("join 0"));

  vexo::nyx::IMStreamExporter* exporter =
      vexo::nyx::IMStreamExporter::getExporter(room);
  ASSERT_NE(nullptr, exporter);
  std::string eId;
  vexo::nyx::ExporterInfo created;
  ASSERT_EQ(0, exporter->createServerLivecast(
                   eId, "rtmp://media/live/s1", "show",
                   vexo::nyx::IMStreamExporter::ViewInfo(1280, 720, 1500),
                   [&](int result, const vexo::nyx::ExporterInfo& info) {
                     // The info is stored before the line is added: the wait below ends with that
                     // line, and the test then reads |created| on its own thread.
                     created = info;
                     heard.Add("created " + std::to_string(result));
                   }));
  ASSERT_TRUE(heard.Wait("created 0"));
  // The id reaches the caller twice, through the reference argument and in the callback's info,
  // and both must agree.
  EXPECT_EQ(eId, created.exporterId);
  EXPECT_EQ("rtmp://media/live/s1", created.destUrl);
  EXPECT_EQ(
      "{\"publish_url\": \"rtmp://media/live/s1\", \"play_url\": "
      "\"http://media/live/s1.flv\"}",
      created.playUrls);
  const auto creates = server.Events(Request(9025));
  ASSERT_EQ(1u, creates.size());
  EXPECT_NE(std::string::npos, creates[0].find("exporter_type: EXPORTER_TYPE_LIVER"))
      << creates[0];
  // The 1500 given as the last number of ViewInfo arrives at the server as the output bitrate.
  EXPECT_NE(std::string::npos, creates[0].find("outBitrate: 1500"));

  // A change of layout: one mix request once the changes settled.
  vexo::nyx::IVideoMixer* mixer = exporter->getVideoMixer(eId);
  ASSERT_NE(nullptr, mixer);
  // Three changes in a row, which are to travel as a single request.
  ASSERT_EQ(0, mixer->addSubVideo("u1_cam", 1, 0, 0, 0.5f, 0.5f));
  ASSERT_EQ(0, mixer->addSubVideo("u2_cam", 2, 0.5f, 0, 0.5f, 0.5f));
  ASSERT_EQ(0, mixer->setAutoLayout(true));
  EXPECT_EQ(1u, server.WaitForEvents(Request(9029), 1));
  // Asks for a second request for 500 ms and expects to still count one, which proves that the
  // three changes were not sent singly.
  EXPECT_EQ(1u, server.WaitForEvents(Request(9029), 2, 500));
  const auto mixes = server.Events(Request(9029));
  ASSERT_FALSE(mixes.empty());
  // The automatic layout was the last change and u2_cam came with the second, so finding both in
  // the first request shows that it was sent after all three.
  EXPECT_NE(std::string::npos,
            mixes[0].find("layoutMode: Outgoing_View_Layout_Auto"))
      << mixes[0];
  EXPECT_NE(std::string::npos, mixes[0].find("u2_cam")) << mixes[0];

  ASSERT_EQ(0, exporter->stopExporter(eId));
  EXPECT_EQ(1u, server.WaitForEvents(Request(9031), 1));
  // A stopped exporter is forgotten: its id no longer leads to a mixer.
  EXPECT_EQ(nullptr, exporter->getVideoMixer(eId));

  // One left running when the room leaves: the server hears of its end.
  std::string running;
  ASSERT_EQ(0, exporter->createServerLivecast(
                   running, "rtmp://media/live/s2", "show",
                   vexo::nyx::IMStreamExporter::ViewInfo(1280, 720, 1500),
                   [&](int result, const vexo::nyx::ExporterInfo&) {
                     heard.Add("created again " + std::to_string(result));
                   }));
  ASSERT_TRUE(heard.Wait("created again 0"));
  // Leaves without stopping the second exporter. The room's teardown has to do it while requests
  // can still be sent.
  room->leave(0);
  // Two in total: the first destroy came from stopExporter above, and the second, at index 1, must
  // name the exporter left running.
  ASSERT_EQ(2u, server.WaitForEvents(Request(9031), 2));
  const auto destroys = server.Events(Request(9031));
  EXPECT_NE(std::string::npos, destroys[1].find(running)) << destroys[1];

  room->release();
  engine->release();
  NYXEngineImp::setOemPartnerName("");
  server.Stop();
}

}  // namespace
}  // namespace rtcimp
