// The record manager's cloud recording in a room of the test signalling
// server, whose exporter answers are scripted: the creation's answer comes
// back through the SDK, and a second participant (this program started
// again as "record-peer") hears "meeting_serverRecord" become "true", then
// "false" at the stop.

#include <stdlib.h>

#include <atomic>
#include <string>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "nyx/nyx_engine.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_stream_exporter.h"
#include "panels/crecord_manager.h"
#include "shell/meta_types.h"
#include "shell/setting_manager.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "src/room/testing/two_process_room.h"
#include "testing/fake_room_window.h"
#include "testing/recording_engine_face.h"

namespace {

using rtcimp::testing::ChildLimitMs;
using rtcimp::testing::ChildRole;
using rtcimp::testing::ChildSide;
using rtcimp::testing::EventLines;

const char kRoom[] = "r-record";
const char kServerInfo[] = "/sdk/config/serverinfo";

// The server's own event for an exporter request of |type|.
std::string request(int type) {
  // Plain text to look for in the server's log, so the spacing and key order count. The test
  // passes 9025 after the start and 9031 after the stop.
  return "\"ev\": \"exporter_req\", \"n\": 0, \"type\": " + std::to_string(type);
}

// Starts at -100, which stands for "no result yet": startEngine waits until the value changes and
// then takes only 0 as success. Atomic, so the result may be written on a different thread from
// the one polling it.
class InitListener : public rtcimp::testing::NullEngineListener {
 public:
  void onInitResult(vexo::nyx::Result result) override { code = result; }
  std::atomic<int> code{-100};
};

// Turns room callbacks into text lines such as "join 0" or "appdata meeting_serverRecord true".
// The waits and checks elsewhere compare these exact strings, so a change of format here has to be
// made there too.
class Heard : public vexo::nyx::IRoom::IListener, public EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onAppDataNotify(const vexo::String& key, const vexo::String& value) override {
    Add("appdata " + key + " " + value);
  }
};

// This process's engine against an in-process meeting service that names
// the signalling server on |port| as the room server; false when its init
// fails.
bool startEngine(int port, rtcimp::testing::RestServiceFixture* service,
                 InitListener* listener) {
  if (!service->ok())
    return false;
  const std::string config =
      "{\"ret\":0,\"room_server\":{\"uri\":\"127.0.0.1:" + std::to_string(port) +
      "\",\"protocol\":\"tcp\"},\"is_cluster\":false,\"ice_servers\":[],\"rest_uri\":\"" +
      service->url() + "\"}";
  // Set before init, so the configuration is there when the engine asks for it.
  if (!service->SetReply(kServerInfo, 200, config))
    return false;
  // A return of 0 only means that init was accepted; the outcome comes later through onInitResult,
  // hence the wait below.
  if (vexo::nyx::INYXEngine::Instance()->init(listener, service->url(), "record-token") != 0)
    return false;
  return rtcbase::testing::PumpMainThreadUntil([&] { return listener->code != -100; },
                                               ChildLimitMs()) &&
         listener->code == 0;
}

// Returns null when the room cannot be obtained, the join is refused at once, or "join 0" is not
// heard in time. The room keeps using |heard|, so the caller has to keep it alive until the room
// is released.
vexo::nyx::IRoom* join(const std::string& user, Heard* heard) {
  vexo::nyx::IRoom* room = vexo::nyx::IRoom::obtain(kRoom, user);
  if (!room)
    return nullptr;
  // Set before the join, so that its result cannot be missed.
  room->setListener(heard);
  vexo::nyx::User u;
  u.userId = user;
  u.userName = user;
  if (room->join(u, "", nullptr) != 0 || !heard->Wait("join 0"))
    return nullptr;
  return room;
}

// The second participant: reports the room's application data it hears
// until the server recording is said to be over.
ChildRole g_peer("record-peer", [](ChildSide& side) {
  rtcimp::testing::RestServiceFixture service(rtcimp::testing::RestServiceFixture::kHttp);
  InitListener listener;
  if (!startEngine(side.port(), &service, &listener)) {
    side.Say("failed init");
    return 1;
  }
  Heard heard;
  vexo::nyx::IRoom* room = join("u-peer", &heard);
  if (!room) {
    side.Say("failed join");
    return 1;
  }
  // The test waits for this line before it starts the recording, so the peer is already in the
  // room when the value turns "true".
  side.Say("joined 0");
  // Number of heard lines already looked at. The condition below runs many times, and this keeps
  // each line from being reported twice: after "join 0" and one appdata line it is 2, and the next
  // pass starts at index 2.
  size_t told = 0;
  side.PumpUntil(
      [&] {
        const auto lines = heard.All();
        for (; told < lines.size(); ++told)
          if (lines[told].rfind("appdata ", 0) == 0)
            side.Say(lines[told]);
        return heard.Has("appdata meeting_serverRecord false");
      },
      ChildLimitMs(60000));
  room->leave(0);
  room->release();
  vexo::nyx::INYXEngine::Instance()->release();
  return 0;
});

// The room window over the real room: its exporter and its application
// data.
class RoomOverSdk : public FakeRoomWindow {
 public:
  // Records the call in the fake first, then sends it through the real room, which is how the peer
  // gets to hear it. |sdkRoom| must be set before a recording starts.
  void updateRoomAppData(const std::string& key, const std::string& value) override {
    FakeRoomWindow::updateRoomAppData(key, value);
    sdkRoom->updateAppData(key, value);
  }
  vexo::nyx::IRoom* sdkRoom = nullptr;
};

TEST(RecordManagerCloudTest, ThePeerHearsTheServerRecordingStartAndStop) {
  // The last argument 0 keeps a value already present in the environment.
  setenv("NYX_FIXTURES_DIR", NYX_TEST_FIXTURES_DIR, 0);
  // Qt needs the signal's argument types registered to queue sig_cloudRecord_result from an SDK
  // thread to the GUI thread.
  registerClientMetaTypes();
  rtcimp::testing::TwoProcessRoom server;
  ASSERT_TRUE(server.StartServer(
      "{\"cmd\": \"room\", \"on\": true}",
      {"{\"cmd\": \"exporters\", \"on\": true, \"replies\": "
       "{\"9025\": {\"result\": 0, \"msg\": \"created\"}}}"}));
  rtcimp::testing::RestServiceFixture service(rtcimp::testing::RestServiceFixture::kHttp);
  InitListener listener;
  ASSERT_TRUE(startEngine(server.port(), &service, &listener)) << listener.code;
  Heard heard;
  vexo::nyx::IRoom* room = join("u-host", &heard);
  ASSERT_NE(nullptr, room);
  rtcimp::testing::RoomChild peer;
  ASSERT_TRUE(server.StartChild("record-peer", &peer));
  ASSERT_TRUE(peer.Expect("joined 0"));

  QTemporaryDir dir;
  const QString ini = dir.filePath("setting.ini");
  {
    // The inner scope destroys the QSettings, which writes the file out before CSettingManager
    // loads it.
    QSettings s(ini, QSettings::IniFormat);
    s.setValue("setting/recordType", 2);
    s.setValue("setting/cloudRecordUrl", "rtmp://127.0.0.1:1935");
    s.setValue("setting/scRecordedFilesPath", dir.path());
  }
  RecordingEngineFace engineFace;
  CSettingManager settings(ini, &engineFace);
  settings.load();
  RoomOverSdk window;
  window.sdkRoom = room;
  window.roomId = kRoom;
  window.exporter = vexo::nyx::IMStreamExporter::getExporter(room);
  ASSERT_NE(nullptr, window.exporter);
  window.layout.centreLayout = true;
  window.layout.centreViewId = "u-host_cam";
  RecordManagerParts parts;
  parts.settings = &settings;
  {
    // Scoped so that the manager is gone before the room and its exporter are released.
    CRecordManager manager(&window, parts);
    manager.slot_startRecord();
    // The creation's answer needs both loops: the SDK's main thread pump and Qt's event queue,
    // which delivers the signal to the manager's slot. The wait also ends on a failed answer, so
    // the checks after it tell success from failure.
    ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil(
        [&] {
          QCoreApplication::processEvents();
          return !manager.isCloudStarting();
        },
        ChildLimitMs()));
    EXPECT_FALSE(manager.exporterId().empty()) << window.calls.join('\n').toStdString();
    EXPECT_TRUE(window.calls.contains(QString::fromUtf8("showTipMsg(开始云端录制,3000)")))
        << window.calls.join('\n').toStdString();
    EXPECT_TRUE(peer.Expect("appdata meeting_serverRecord true"));
    // A server recording of the mixed picture's size.
    const auto creates = server.Events(request(9025));
    ASSERT_EQ(1u, creates.size());
    EXPECT_NE(std::string::npos, creates[0].find("exporter_type: EXPORTER_TYPE_RECORD\\n"))
        << creates[0];
    // The event holds the request's line breaks escaped, so a backslash and an "n" are matched
    // here. 646 is the width without the thumbnail column, which these settings leave off.
    EXPECT_NE(std::string::npos, creates[0].find("viewWidth: 646\\nviewHeight: 484\\n"))
        << creates[0];
    EXPECT_NE(std::string::npos, creates[0].find(manager.exporterId())) << creates[0];

    manager.slot_stopRecord();
    // The manager's own state changes within the stop call, while the peer and the server learn of
    // it later and are waited for.
    EXPECT_FALSE(manager.isRecording());
    EXPECT_TRUE(peer.Expect("appdata meeting_serverRecord false"));
    EXPECT_EQ(1u, server.WaitForEvents(request(9031), 1));
  }
  peer.Stop();
  room->leave(0);
  room->release();
  vexo::nyx::INYXEngine::Instance()->release();
  server.Stop();
}

}  // namespace
