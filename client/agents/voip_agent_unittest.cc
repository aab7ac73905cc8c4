// The VoIP agent: each request reaches its library call on the worker
// thread, the camera and device queries turn the library's lists into
// records, and the VoIP callbacks become the agent's signals.

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QSignalSpy>

#include "agents/agent_sim_test.h"
#include "agents/sdk_agent.h"
#include "agents/sdk_callback_proxy.h"
#include "agents/voip_agent.h"
#include "agents/voip_callback_proxy.h"
#include "testing/qt_log_capture.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "mxsdk/mx_call.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Gives each test the agent and a signed-in simulator. The agent is one object for the whole
// process, so its connections and kept cameras carry over from test to test; a test that depends
// on the camera list must fill it first.
class VoipAgentTest : public AgentSimTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, then the agent is created or fetched, and the sign-in comes
    // last.
    AgentSimTest::SetUp();
    agent = Voip_Agent::instance();
    signInDirect();
  }
  Voip_Agent* agent = nullptr;
};

// Made-up addresses that are only handed through, never read. They show up in the journal as the
// numbers 0x1000 and 0x2000, so swapped views would be noticed.
void* const kView = reinterpret_cast<void*>(0x1000);
void* const kLocal = reinterpret_cast<void*>(0x2000);

// Table test with one emit per case and the exact library calls it must cause, in order. Cases
// with several rows pin an order: type 7 sets bit rate, scale mode and share before MakeCall, and
// the device tests select before they start. Booleans are expected as 1 and 0, and text as UTF-8,
// so "Zoë" must arrive as Zo followed by the bytes c3 ab.
TEST_F(VoipAgentTest, EachRequestSignalMakesItsLibraryCallsOnTheWorkerThread) {
  struct Call {
    std::string function;
    // Input arguments only. Output pointers, such as the key of MakeCall or the counters of
    // GetNetworkStatistic, are left out of the expected rows.
    std::vector<JournalValue> args;
  };
  struct Case {
    const char* name;
    // Takes the agent as a parameter, so the table needs no captures.
    std::function<void(Voip_Agent*)> emitRequest;
    std::vector<Call> calls;
  };
  // GetCurrentCall of the library answers an empty call id.
  const std::vector<Case> cases = {
      {"makeCallBack", [](Voip_Agent* a) { Q_EMIT a->sig_makeCallBack("c1", "c2", "d1", "d2"); },
       {{"MakeCallBack", {"c1", "c2", "d1", "d2"}}}},
      {"makeCall 2", [](Voip_Agent* a) { Q_EMIT a->sig_makeCall(2, "bob"); },
       {{"MakeCallEx", {2, "bob", "000"}}}},
      {"makeCall 6", [](Voip_Agent* a) { Q_EMIT a->sig_makeCall(6, "bob"); },
       {{"MakeCallEx", {6, "bob", "020"}}}},
      {"makeCall 1", [](Voip_Agent* a) { Q_EMIT a->sig_makeCall(1, "bob"); },
       {{"MakeCall", {1, "bob"}}}},
      {"makeCall 7 shares the screen first",
       [](Voip_Agent* a) { Q_EMIT a->sig_makeCall(7, "bob"); },
       {{"SetVideoBitRates", {500}},
        {"SetShareScaleMode", {1, 1280, 720}},
        {"SetLocalShareDevice", {"", 1}},
        {"MakeCall", {7, "bob"}}}},
      {"acceptCall", [](Voip_Agent* a) { Q_EMIT a->sig_acceptCall("k1"); },
       {{"AcceptCall", {"k1"}}}},
      {"releaseCall", [](Voip_Agent* a) { Q_EMIT a->sig_releaseCall("k1", 3); },
       {{"ReleaseCall", {"k1", 3}}}},
      {"sendDTMF", [](Voip_Agent* a) { Q_EMIT a->sig_sendDTMF("k1", '#'); },
       {{"SendDTMF", {"k1", '#'}}}},
      {"getCurrentCall", [](Voip_Agent* a) { Q_EMIT a->sig_getCurrentCall(); },
       {{"GetCurrentCall", {}}}},
      {"setMute", [](Voip_Agent* a) { Q_EMIT a->sig_setMute(true); }, {{"SetMute", {1}}}},
      {"GetMuteStatus", [](Voip_Agent* a) { Q_EMIT a->sig_GetMuteStatus(); },
       {{"GetMuteStatus", {}}}},
      {"setLocalCamera", [](Voip_Agent* a) { Q_EMIT a->sig_setLocalCamera("k1", true); },
       {{"SetLocalCamera", {"k1", 1}}}},
      {"ShareScreen off", [](Voip_Agent* a) { Q_EMIT a->sig_ShareScreen(false, "n1"); },
       {{"SetLocalShareDevice", {"n1", 0}}}},
      {"setAudioConfigEnabled",
       [](Voip_Agent* a) { Q_EMIT a->sig_setAudioConfigEnabled(2, true, 5); },
       {{"SetAudioConfigEnabled", {2, 1, 5}}}},
      {"getAudioConfigEnabled", [](Voip_Agent* a) { Q_EMIT a->sig_getAudioConfigEnabled(2); },
       {{"GetAudioConfigEnabled", {2}}}},
      {"setCodecEnabled", [](Voip_Agent* a) { Q_EMIT a->sig_setCodecEnabled(10, false); },
       {{"SetCodecEnabled", {10, 0}}}},
      {"setCodecRed", [](Voip_Agent* a) { Q_EMIT a->sig_setCodecRed(1); },
       {{"SetCodecRed", {1}}}},
      {"GetCodecEnabled", [](Voip_Agent* a) { Q_EMIT a->sig_GetCodecEnabled(4); },
       {{"GetCodecEnabled", {4}}}},
      {"setCodecNack", [](Voip_Agent* a) { Q_EMIT a->sig_setCodecNack(true, false); },
       {{"SetCodecNack", {1, 0}}}},
      {"getCodecNack", [](Voip_Agent* a) { Q_EMIT a->sig_getCodecNack(); },
       {{"GetCodecNack", {}}}},
      {"getCallStatistics", [](Voip_Agent* a) { Q_EMIT a->sig_getCallStatistics("k1", true); },
       {{"GetCallStatistics", {"k1", 1}}}},
      {"setVideoView", [](Voip_Agent* a) { Q_EMIT a->sig_setVideoView(kView, kLocal); },
       {{"SetVideoView", {0x1000, 0x2000}}}},
      {"setVideoViewEX ends with the level",
       [](Voip_Agent* a) { Q_EMIT a->sig_setVideoViewEX(kView, kLocal, nullptr, kView); },
       {{"SetVideoViewEX", {0x1000, 0x2000, 0, 0x1000}},
        {"SetLevelIdc", {640, 480, 30, 52}}}},
      {"resetVideoView", [](Voip_Agent* a) { Q_EMIT a->sig_resetVideoView(kView, kLocal); },
       {{"GetCurrentCall", {}}, {"ResetVideoView", {"", 0x1000, 0x2000}}}},
      {"setVideoBitRates", [](Voip_Agent* a) { Q_EMIT a->sig_setVideoBitRates(800); },
       {{"SetVideoBitRates", {800}}}},
      {"setRing", [](Voip_Agent* a) { Q_EMIT a->sig_setRing("r.wav"); },
       {{"SetRing", {"r.wav"}}}},
      {"setRingback", [](Voip_Agent* a) { Q_EMIT a->sig_setRingback("b.wav"); },
       {{"SetRingback", {"b.wav"}}}},
      {"requestSwitch", [](Voip_Agent* a) { Q_EMIT a->sig_requestSwitchCallMediaType("k1", 1); },
       {{"RequestSwitchCallMediaType", {"k1", 1}}}},
      {"responseSwitch",
       [](Voip_Agent* a) { Q_EMIT a->sig_responseSwitchCallMediaType("k1", 0); },
       {{"ResponseSwitchCallMediaType", {"k1", 0}}}},
      {"getCameraInfo with no camera", [](Voip_Agent* a) { Q_EMIT a->sig_getCameraInfo(); },
       {{"GetCameraInfo", {}}}},
      {"selectCamera", [](Voip_Agent* a) { Q_EMIT a->sig_selectCamera(3, 1, 15, 90, true); },
       {{"SelectCamera", {3, 1, 15, 90, 1}}}},
      {"getMicroPhoneInfo", [](Voip_Agent* a) { Q_EMIT a->sig_getMicroPhoneInfo(); },
       {{"GetMicroPhoneInfo", {}}}},
      {"selectMicroPhone", [](Voip_Agent* a) { Q_EMIT a->sig_selectMicroPhone(2); },
       {{"SelectMicroPhone", {2}}}},
      {"getSpeakerInfo", [](Voip_Agent* a) { Q_EMIT a->sig_getSpeakerInfo(); },
       {{"GetSpeakerInfo", {}}}},
      {"selectSpeaker", [](Voip_Agent* a) { Q_EMIT a->sig_selectSpeaker(1); },
       {{"SelectSpeaker", {1}}}},
      {"getNetworkStatistic", [](Voip_Agent* a) { Q_EMIT a->sig_getNetworkStatistic("k1"); },
       {{"GetNetworkStatistic", {"k1"}}}},
      {"getSpeakerVolume", [](Voip_Agent* a) { Q_EMIT a->sig_getSpeakerVolume(); },
       {{"GetSpeakerVolume", {}}}},
      {"setSpeakerVolume", [](Voip_Agent* a) { Q_EMIT a->sig_setSpeakerVolume(70); },
       {{"SetSpeakerVolume", {70}}}},
      {"setDtxEnabled", [](Voip_Agent* a) { Q_EMIT a->sig_setDtxEnabled(true); },
       {{"SetDtxEnabled", {1}}}},
      {"setSelfPhoneNumber", [](Voip_Agent* a) { Q_EMIT a->sig_setSelfPhoneNumber("555"); },
       {{"SetSelfPhoneNumber", {"555"}}}},
      {"setSelfName", [](Voip_Agent* a) { Q_EMIT a->sig_setSelfName("Zoë"); },
       {{"SetSelfName", {"Zo\xc3\xab"}}}},
      {"startRecordScreen",
       [](Voip_Agent* a) { Q_EMIT a->sig_startRecordScreen("s.mp4", 900, 10, 2); },
       {{"GetCurrentCall", {}}, {"StartRecordScreen", {"", "s.mp4", 900, 10, 2}}}},
      {"startRecordScreenEx",
       [](Voip_Agent* a) { Q_EMIT a->sig_startRecordScreenEx("s.mp4", 900, 10, 2, 1, 2, 3, 4); },
       {{"GetCurrentCall", {}},
        {"StartRecordScreenEx", {"", "s.mp4", 900, 10, 2, 1, 2, 3, 4}}}},
      {"stopRecordScreen", [](Voip_Agent* a) { Q_EMIT a->sig_stopRecordScreen(); },
       {{"GetCurrentCall", {}}, {"StopRecordScreen", {""}}}},
      {"startCameraPreview",
       [](Voip_Agent* a) { Q_EMIT a->sig_startCameraPreview(1, 320, 240, 0, kView); },
       {{"StartCameraPreview", {1, 320, 240, 0, 0x1000}}}},
      {"stopCameraPreview", [](Voip_Agent* a) { Q_EMIT a->sig_stopCameraPreview(); },
       {{"StopCameraPreview", {}}}},
      {"TestMicroPhoneStart", [](Voip_Agent* a) { Q_EMIT a->sig_TestMicroPhoneStart(4); },
       {{"SelectMicroPhone", {4}}, {"TestMicroPhone", {}}}},
      {"TestMicroPhoneStop", [](Voip_Agent* a) { Q_EMIT a->sig_TestMicroPhoneStop(); },
       {{"TestMicroPhoneStop", {}}}},
      {"TestSpeakerStart",
       [](Voip_Agent* a) { Q_EMIT a->sig_TestSpeakerStart(2, "t.wav", 500, 1); },
       {{"SelectSpeaker", {2}}, {"TestSpeakerStart", {"t.wav", 500, 1}}}},
      {"TestSpeakerStop", [](Voip_Agent* a) { Q_EMIT a->sig_TestSpeakerStop(1); },
       {{"TestSpeakerStop", {1}}}},
      {"setMicVolume", [](Voip_Agent* a) { Q_EMIT a->sig_setMicVolume(33); },
       {{"SetMicVolume", {33}}}},
      {"getShareScreenInfo", [](Voip_Agent* a) { Q_EMIT a->sig_getShareScreenInfo(); },
       {{"GetShareScreenInfo", {}}}},
      {"getShareWindowInfo", [](Voip_Agent* a) { Q_EMIT a->sig_getShareWindowInfo(); },
       {{"GetShareWindowInfo", {}}}},
      {"selectShareDevice",
       [](Voip_Agent* a) { Q_EMIT a->sig_selectShareDevice(1, 0x123456789LL, 15, 0.5f); },
       {{"SelectShareDevice", {1, 0x123456789LL, 15, 0.5}}}},
      {"setShareScaleMode", [](Voip_Agent* a) { Q_EMIT a->sig_setShareScaleMode(2, 640, 360); },
       {{"SetShareScaleMode", {2, 640, 360}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with an empty journal; otherwise the calls of earlier cases would be
    // counted with this one.
    mxsim::Reset();
    c.emitRequest(agent);
    // The emit only queues the request. Without waiting for the worker, the journal could be read
    // before the slot has run.
    drainAgentThread();
    const std::vector<mxsim::Row> rows = mxsim::Journal();
    // Compares the whole journal, so an extra library call fails as well as a missing one. It has
    // to be an ASSERT, because the loop below indexes c.calls by the row number.
    ASSERT_EQ(rows.size(), c.calls.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].function, c.calls[i].function);
      expectArgs(rows[i], c.calls[i].args);
    }
  }
}

// Scripts a different return value for each call, so that an answer sent through the wrong signal
// would show. The requested value is checked beside the result where the signal carries both, as
// with volume 40 and result 9.
TEST_F(VoipAgentTest, ResultSignalsCarryTheLibrarysAnswers) {
  // A QSignalSpy records on the thread that emits, here the worker, so the spies are read only
  // after drainAgentThread.
  QSignalSpy mute(agent, &Voip_Agent::sig_OnSetMuteStatus);
  QSignalSpy muteStatus(agent, &Voip_Agent::sig_onGetMuteStatus);
  QSignalSpy camera(agent, &Voip_Agent::sig_onSetLocalCamera);
  QSignalSpy volume(agent, &Voip_Agent::sig_OnSetSpeakerStatus);
  QSignalSpy preview(agent, &Voip_Agent::sig_onStartCameraPreview);
  QSignalSpy windows(agent, &Voip_Agent::sig_onGetWindowInfoList);
  QSignalSpy current(agent, &Voip_Agent::sig_onGetCurrentCall);
  mxsim::SetResult("SetMute", 17);
  // Only the low byte of the status counts.
  mxsim::SetResult("GetMuteStatus", 0x100);
  mxsim::SetResult("SetLocalCamera", 5);
  mxsim::SetResult("SetSpeakerVolume", 9);
  mxsim::SetResult("StartCameraPreview", 1011);
  // Seven requests are queued in a row and drained once; each has its own spy, so the checks need
  // no waiting in between.
  Q_EMIT agent->sig_setMute(true);
  Q_EMIT agent->sig_GetMuteStatus();
  Q_EMIT agent->sig_setLocalCamera("k", false);
  Q_EMIT agent->sig_setSpeakerVolume(40);
  Q_EMIT agent->sig_startCameraPreview(0, 1, 1, 0, nullptr);
  Q_EMIT agent->sig_getShareWindowInfo();
  Q_EMIT agent->sig_getCurrentCall();
  drainAgentThread();
  ASSERT_EQ(mute.size(), 1);
  EXPECT_EQ(mute[0][0].toInt(), 17);
  // Still true although SetMute answered 17: the signal repeats the request and leaves judging the
  // result to the listener.
  EXPECT_TRUE(mute[0][1].toBool());
  ASSERT_EQ(muteStatus.size(), 1);
  // 0x100 is not zero, but its low byte is, so the status counts as not muted.
  EXPECT_FALSE(muteStatus[0][0].toBool());
  ASSERT_EQ(camera.size(), 1);
  EXPECT_EQ(camera[0][0].toInt(), 5);
  ASSERT_EQ(volume.size(), 1);
  EXPECT_EQ(volume[0][0].toInt(), 9);
  EXPECT_EQ(volume[0][1].toUInt(), 40u);
  ASSERT_EQ(preview.size(), 1);
  EXPECT_EQ(preview[0][0].toInt(), 1011);
  // A window query of 0 entries gives an empty list.
  ASSERT_EQ(windows.size(), 1);
  EXPECT_TRUE(windows[0][0].value<QList<Agent_MXShareDeviceInfo>>().isEmpty());
  ASSERT_EQ(current.size(), 1);
  // An empty QString equals a null one in Qt, so this accepts either form of no call.
  EXPECT_EQ(current[0][0].toString(), QString());
}

// Cameras as the library lists them.
struct CameraFixture {
  // Owns the format arrays that the C entries point to. formats[i] belongs to entries[i], so add()
  // always grows both.
  std::vector<std::vector<MXCameraCapability>> formats;
  std::vector<MXCameraInfo> entries;

  void add(int index, const char* name, std::vector<MXCameraCapability> caps) {
    formats.push_back(std::move(caps));
    MXCameraInfo e;
    // Zeroed so that fields not written here, among them the format count and pointer, have a
    // known value until data() sets them.
    std::memset(&e, 0, sizeof(e));
    e.index = index;
    mxsdk::WriteField(e.name, name);
    mxsdk::WriteField(e.id, std::string("id-") + name);
    entries.push_back(e);
  }
  // Links each entry to its formats just before use. Call it after the last add(): a further one
  // may move the entries and leave the returned pointer dangling.
  const MXCameraInfo* data() {
    for (size_t i = 0; i < entries.size(); ++i) {
      entries[i].capabilityCount = int(formats[i].size());
      // A camera without formats is given a null pointer together with its count of 0.
      entries[i].capabilities = formats[i].empty() ? nullptr : formats[i].data();
    }
    return entries.data();
  }
};

// Feeds made-up cameras straight to takeCameraEntries, because the simulator's own query returns
// none.
class CameraQueryTest : public VoipAgentTest {
 protected:
  void take(CameraFixture& cameras) {
    const MXCameraInfo* data = cameras.data();
    const int count = int(cameras.entries.size());
    // Runs on the agent's thread, where cameras_ is otherwise used. The lambda holds a pointer
    // into the caller's fixture, and the tests check results right after take(), so runOnThread
    // has to return only once the lambda has finished.
    runOnThread(agent->thread(), [this, data, count] { agent->takeCameraEntries(count, data); });
  }
};

// Checks the automatic selection above, below and exactly at the limit of 15: 30 becomes 15, while
// 10 and 15 stay as they are. It also checks the scale signal and the records in the list.
TEST_F(CameraQueryTest, FirstCamerasFirstFormatIsSelectedAtMostAt15Fps) {
  struct Case {
    int maxFps;
    int selectedFps;
  };
  for (const Case c : {Case{30, 15}, Case{10, 10}, Case{15, 15}}) {
    SCOPED_TRACE(c.maxFps);
    mxsim::Reset();
    QSignalSpy scale(agent, &Voip_Agent::sig_onLocalVideoScale);
    QSignalSpy list(agent, &Voip_Agent::sig_onGetCameraInfo);
    CameraFixture cameras;
    cameras.add(4, "front", {{1280, 720, c.maxFps}, {640, 480, 30}});
    // A second usable camera, to show that only the first is selected: the journal must still hold
    // a single SelectCamera row.
    cameras.add(7, "back", {{640, 480, 30}});
    take(cameras);
    const auto rows = mxsim::JournalOf("SelectCamera");
    ASSERT_EQ(rows.size(), 1u);
    // The arguments in order are the library's index 4 and not position 0, the first format, the
    // limited rate, no rotation, and force switched on.
    EXPECT_EQ(rows[0].number(0), 4);
    EXPECT_EQ(rows[0].number(1), 0);
    EXPECT_EQ(rows[0].number(2), c.selectedFps);
    EXPECT_EQ(rows[0].number(3), 0);
    EXPECT_EQ(rows[0].number(4), 1);
    ASSERT_EQ(scale.size(), 1);
    // About 1.78. A whole-number division would give 1, so this also guards the type of the width
    // and height.
    EXPECT_FLOAT_EQ(scale[0][0].toFloat(), 1280.f / 720.f);
    ASSERT_EQ(list.size(), 1);
    const auto kept = list[0][0].value<QList<Agent_CameraInfo>>();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].name, "front");
    EXPECT_EQ(kept[0].id, "id-front");
    EXPECT_EQ(kept[0].capabilityCount, 2);
    ASSERT_EQ(kept[0].capabilities.size(), 2);
    EXPECT_EQ(kept[0].capabilities[1].width, 640.f);
    // The second entry keeps the library's index 7 although it sits at position 1.
    EXPECT_EQ(kept[1].index, 7);
  }
}

// Makes index and position differ: camera 0 has no formats and is dropped, so camera 1 is kept at
// position 0. The selections that follow would go wrong if the agent looked cameras up by
// position.
TEST_F(CameraQueryTest, ACameraWithoutFormatsIsLeftOutAndSelectFindsKeptCamerasByIndex) {
  QSignalSpy scale(agent, &Voip_Agent::sig_onLocalVideoScale);
  QSignalSpy list(agent, &Voip_Agent::sig_onGetCameraInfo);
  CameraFixture cameras;
  cameras.add(0, "none", {});
  cameras.add(1, "wide", {{1600, 900, 30}, {800, 600, 30}});
  take(cameras);
  // The first camera has no format: nothing is selected, no scale.
  EXPECT_TRUE(mxsim::JournalOf("SelectCamera").empty());
  // Camera 1 has formats but is not the first entry, so it is kept without being selected and no
  // scale goes out.
  EXPECT_EQ(scale.size(), 0);
  ASSERT_EQ(list.size(), 1);
  const auto kept = list[0][0].value<QList<Agent_CameraInfo>>();
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept[0].index, 1);

  // One selection: the camera's index and format position, what the library answers, and whether a
  // scale with the given ratio must follow. ratio is not looked at when scaled is false.
  struct Case {
    int camera;
    int format;
    int result;
    bool scaled;
    float ratio;
  };
  const Case cases[] = {
      {1, 1, 0, true, 800.f / 600.f},  // camera 1 sits at position 0
      {1, 0, 0, true, 1600.f / 900.f},
      {1, 2, 0, false, 0},   // no such format
      {1, -1, 0, false, 0},  // no such format
      {0, 0, 0, false, 0},   // not kept: it has no formats
      {5, 0, 0, false, 0},   // no such camera
      {1, 0, 1020, false, 0},  // the library refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.camera << "/" << c.format << "/" << c.result);
    // The spy is shared by all cases, so signals from an earlier case are cleared first.
    scale.clear();
    // Set for each case, zero included, so no case depends on the result left by the one before.
    mxsim::SetResult("SelectCamera", c.result);
    // A new capture in each round, so the count below covers this selection only.
    QtLogCapture log;
    Q_EMIT agent->sig_selectCamera(c.camera, c.format, 15, 0, false);
    drainAgentThread();
    ASSERT_EQ(scale.size(), c.scaled ? 1 : 0);
    if (c.scaled) {
      EXPECT_FLOAT_EQ(scale[0][0].toFloat(), c.ratio);
    }
    // The log line belongs to a failed lookup alone. A refusal such as 1020 ends the slot earlier,
    // so it must bring neither a scale nor a log line.
    const bool lookupFailed = c.result == 0 && !c.scaled;
    EXPECT_EQ(log.count("slot_selectCamera"), lookupFailed ? 1 : 0);
  }
}

// Tests the conversion functions directly, without an agent or a worker thread.
TEST(VoipRecords, DeviceAndWindowListsCopyTheirFieldsAndCutLongWindowNames) {
  MXMicroPhoneInfo mics[2];
  // Leaves the second entry's texts empty and terminated, as only its index is set below.
  std::memset(mics, 0, sizeof(mics));
  mics[0].index = 3;
  // "Mic " followed by one three-byte UTF-8 character, to show that names are decoded as UTF-8 and
  // not byte by byte.
  mxsdk::WriteField(mics[0].name, "Mic \xe4\xb8\x80");
  mxsdk::WriteField(mics[0].id, "m3");
  mics[1].index = 9;
  const auto list = microPhonesFrom(2, mics);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].index, 3);
  EXPECT_EQ(list[0].name, QString::fromUtf8("Mic \xe4\xb8\x80"));
  EXPECT_EQ(list[0].id, "m3");
  EXPECT_EQ(list[1].index, 9);
  EXPECT_TRUE(microPhonesFrom(2, nullptr).isEmpty());
  // The cast is only there for the type: with a count of 0 no entry is read.
  EXPECT_TRUE(speakersFrom(0, reinterpret_cast<const MXSpeakerInfo*>(mics)).isEmpty());

  // 1LL << 40 needs more than 32 bits, so an id narrowed to int on the way would fail; -1 must
  // come through as an ordinary id.
  const int64_t ids[] = {5, -1, 1LL << 40};
  EXPECT_EQ(shareScreensFrom(3, ids), (QList<long long>{5, -1, 1LL << 40}));
  EXPECT_TRUE(shareScreensFrom(-2, ids).isEmpty());

  // Window names: exactly 512 bytes fit; 515 bytes (the library's field is
  // 516) are cut at a character boundary.
  MXShareWindowInfo windows[2];
  std::memset(windows, 0, sizeof(windows));
  windows[0].id = 77;
  // Fills the limit exactly, so nothing may be cut. The memset above supplies the terminating zero
  // in the library's larger field.
  std::memset(windows[0].name, 'a', 512);
  windows[1].id = 78;
  std::memset(windows[1].name, 'b', 510);
  // 510 bytes plus a three-byte character makes 513. Cutting at 512 would leave two bytes of that
  // character, so the whole character has to go and 510 remain.
  std::memcpy(windows[1].name + 510, "\xe4\xb8\x80", 3);  // 513 bytes
  const auto w = shareWindowsFrom(2, windows);
  ASSERT_EQ(w.size(), 2);
  EXPECT_EQ(w[0].id, 77);
  EXPECT_EQ(std::string(w[0].name), std::string(512, 'a'));
  EXPECT_EQ(std::string(w[1].name), std::string(510, 'b'));
  // The record has room for 512 bytes and a terminator, and that last byte stays zero after a cut.
  EXPECT_EQ(w[1].name[512], '\0');
}

// Pins the shape of the table given to the library: positions 0 to 6, 9, 21 and 22 are filled,
// which makes ten, and the other twenty are null.
TEST_F(VoipAgentTest, CallbackTableHasItsTenSlotsAndTheOthersNull) {
  const MXVoIPCallBackTable* table = mxsim::VoipTable();
  // The library gets the address of the proxy's own table, not of a copy, so that table has to
  // stay in place for as long as it is registered.
  ASSERT_EQ(table, &Voip_CallBackProxy::instance()->table());
  // Lets the table be read below as an array of 30 pointers; if an entry is added or removed, this
  // stops the build before the loop can run past the end.
  static_assert(sizeof(MXVoIPCallBackTable) == 30 * sizeof(void*), "30 slots");
  const void* const* slots = reinterpret_cast<const void* const*>(table);
  for (int i = 0; i < 30; ++i) {
    const bool set = (i <= 6) || i == 9 || i == 21 || i == 22;
    EXPECT_EQ(slots[i] != nullptr, set) << "slot " << i;
  }
  // A filled position could still hold the wrong function, so three entries are also compared by
  // name.
  EXPECT_EQ(table->onCallEvents, &Voip_CallBackProxy::callback_onCallEvents);
  EXPECT_EQ(table->onRemoteVideoRatio, &Voip_CallBackProxy::callback_onRemoteVideoRatio);
  EXPECT_EQ(table->onShareDesktopCaptureErrCode,
            &Voip_CallBackProxy::callback_onShareDesktopCaptureErrCode);
}

// Calls the table's functions as the library would, on the test's own thread. The agent's signals
// are emitted inside those calls, so the spies can be read at once without draining the worker.
TEST_F(VoipAgentTest, CallbacksEmitTheirSignalsWithTheRecordsCopied) {
  const MXVoIPCallBackTable* table = mxsim::VoipTable();
  ASSERT_NE(table, nullptr);
  QSignalSpy events(agent, &Voip_Agent::sig_onCallEvents);
  QSignalSpy callBack(agent, &Voip_Agent::sig_onMakeCallBack);
  QSignalSpy incoming(agent, &Voip_Agent::sig_onCallIncoming);
  QSignalSpy dtmf(agent, &Voip_Agent::sig_onDtmfReceived);
  QSignalSpy switchRequest(agent, &Voip_Agent::sig_onSwitchCallMediaTypeRequest);
  QSignalSpy switchResponse(agent, &Voip_Agent::sig_onSwitchCallMediaTypeResponse);

  MXVoIPCallMsg msg;
  std::memset(&msg, 0x7f, sizeof(msg));  // stale bytes must not show
  msg.eCode = 3;
  msg.callType = 1;
  mxsdk::WriteField(msg.callId, "call-1");
  mxsdk::WriteField(msg.caller, "alice");
  mxsdk::WriteField(msg.callee, "bob");
  table->onCallEvents(200, &msg);
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0][0].toInt(), 200);
  const auto m = events[0][1].value<Agent_VoIPCallMsg>();
  EXPECT_EQ(m.eCode, 3);
  EXPECT_EQ(m.callType, 1);
  EXPECT_EQ(m.callId, "call-1");
  EXPECT_EQ(m.caller, "alice");
  EXPECT_EQ(m.callee, "bob");
  // The message was filled with 0x7f bytes, so a nonzero number here would mean that leftover
  // memory was copied into the record.
  for (int v : {m.value1, m.value2, m.value3, m.value4, m.value5, m.value6, m.value7})
    EXPECT_EQ(v, 0);

  MXCallBackInfo info;
  std::memset(&info, 0, sizeof(info));
  mxsdk::WriteField(info.caller, "a");
  mxsdk::WriteField(info.called, "b");
  mxsdk::WriteField(info.callerDisplay, std::string(25, 'x'));  // cut to 20
  mxsdk::WriteField(info.calledDisplay, "B");
  // The signal has no place for the first argument: its reason is the second one, 4, and not 9.
  table->onMakeCallBack(9, 4, &info);
  ASSERT_EQ(callBack.size(), 1);
  EXPECT_EQ(callBack[0][0].toInt(), 4);
  const auto cb = callBack[0][1].value<Agent_CallBackInfo>();
  EXPECT_EQ(cb.caller, "a");
  EXPECT_EQ(cb.called, "b");
  EXPECT_EQ(cb.callerDisplay, QString(20, 'x'));
  EXPECT_EQ(cb.calledDisplay, "B");

  MXVoIPComingInfo coming;
  std::memset(&coming, 0, sizeof(coming));
  coming.value1 = 6;
  mxsdk::WriteField(coming.text1, "t1");
  mxsdk::WriteField(coming.text4, "t4");
  table->onCallIncoming(&coming);
  ASSERT_EQ(incoming.size(), 1);
  const auto ci = incoming[0][0].value<Agent_VoIPComingInfo>();
  EXPECT_EQ(ci.value1, 6);
  EXPECT_EQ(ci.text1, "t1");
  EXPECT_EQ(ci.text2, "");
  EXPECT_EQ(ci.text4, "t4");

  table->onDtmfReceived("call-1", '5');
  table->onSwitchCallMediaTypeRequest("call-1", 1);
  // A null call id must give an empty string in the signal and not stop it from being sent.
  table->onSwitchCallMediaTypeResponse(nullptr, 0);
  ASSERT_EQ(dtmf.size(), 1);
  EXPECT_EQ(dtmf[0][1].value<char>(), '5');
  ASSERT_EQ(switchRequest.size(), 1);
  EXPECT_EQ(switchRequest[0][1].toInt(), 1);
  ASSERT_EQ(switchResponse.size(), 1);
  EXPECT_EQ(switchResponse[0][0].toString(), QString());

  // Null records, floor events and capture errors change nothing.
  table->onCallEvents(1, nullptr);
  table->onMakeCallBack(1, 1, nullptr);
  table->onCallIncoming(nullptr);
  table->onFloorEventNotify("call-1", 1, 2);
  table->onShareDesktopCaptureErrCode("call-1", "conf", 5);
  table->slot21();
  // Still 1 from the valid calls further up: a null record emits nothing, not even an empty
  // record.
  EXPECT_EQ(events.size(), 1);
  EXPECT_EQ(callBack.size(), 1);
  EXPECT_EQ(incoming.size(), 1);
}

// One callback serves three signals, and the type must choose exactly one of them, or none for
// type 3.
TEST_F(VoipAgentTest, RemoteVideoRatioChoosesItsSignalByType) {
  const MXVoIPCallBackTable* table = mxsim::VoipTable();
  ASSERT_NE(table, nullptr);
  QSignalSpy voip(agent, &Voip_Agent::sig_onVoipRemoteVideoRatio);
  QSignalSpy conf(agent, &Voip_Agent::sig_onConfRemoteVideoRatio);
  QSignalSpy desk(agent, &Voip_Agent::sig_onDesktopShareRemoteVideoRatio);
  struct Case {
    int type;
    // How many times each signal is expected; Case{2, 0, 0, 1} means that type 2 reaches only the
    // desktop share signal.
    int voip, conf, desk;
  };
  for (const Case c : {Case{0, 1, 0, 0}, Case{1, 0, 1, 0}, Case{2, 0, 0, 1}, Case{3, 0, 0, 0}}) {
    SCOPED_TRACE(c.type);
    voip.clear();
    conf.clear();
    desk.clear();
    table->onRemoteVideoRatio("id-9", 1920, 1080, c.type, "m1");
    EXPECT_EQ(voip.size(), c.voip);
    EXPECT_EQ(conf.size(), c.conf);
    EXPECT_EQ(desk.size(), c.desk);
    // Checks the arguments of whichever signal arrived. All three share the same parameter order,
    // so one block serves them.
    for (QSignalSpy* spy : {&voip, &conf, &desk}) {
      if (spy->isEmpty())
        continue;
      const QList<QVariant>& args = spy->first();
      EXPECT_EQ(args[0].toString(), "id-9");
      EXPECT_EQ(args[1].toInt(), 1920);
      EXPECT_EQ(args[2].toInt(), 1080);
      EXPECT_EQ(args[3].toInt(), c.type);
      EXPECT_EQ(args[4].toString(), "m1");
    }
  }
}

// Stress test: four threads fire call, video, connection and presence callbacks while the worker
// handles 600 queued requests. The final counts show that no callback or request was lost.
TEST_F(VoipAgentTest, CallbacksFromFourLibraryThreadsWhileTheAgentsSlotsRun) {
  const MXVoIPCallBackTable* table = mxsim::VoipTable();
  ASSERT_NE(table, nullptr);
  // Atomic because the lambdas below run on all four library threads at the same time.
  std::atomic<int> events{0};
  std::atomic<int> states{0};
  std::atomic<int> lists{0};
  // Declared after the counters, so it is destroyed before them; its end cuts the connections, and
  // no later signal can reach lambdas that refer to variables gone from the stack.
  QObject receiver;
  // The direct connection runs the lambda on the emitting thread, so counting does not wait for an
  // event loop. Only records with callType 1 count, so a damaged copy would leave the total short.
  QObject::connect(agent, &Voip_Agent::sig_onCallEvents, &receiver,
                   [&](int, Agent_VoIPCallMsg m) { events += m.callType == 1 ? 1 : 0; },
                   Qt::DirectConnection);
  QObject::connect(SDK_Agent::instance(), &SDK_Agent::sig_onConnectState, &receiver,
                   [&](Agent_ConnectState) { ++states; }, Qt::DirectConnection);
  QObject::connect(SDK_Agent::instance(), &SDK_Agent::sig_onReceiveFriendsPublishPresence,
                   &receiver, [&](QList<Agent_PersonState> l) { lists += l.size(); },
                   Qt::DirectConnection);
  constexpr int kRounds = 200;
  // Requests queued to the worker thread run while the callbacks fire.
  for (int i = 0; i < kRounds; ++i) {
    Q_EMIT agent->sig_getCameraInfo();
    Q_EMIT agent->sig_makeCall(1, "bob");
    Q_EMIT agent->sig_selectCamera(0, 0, 15, 0, true);
  }
  MXPersonState friends[2];
  // The second friend stays empty but still counts as an entry of the list.
  std::memset(friends, 0, sizeof(friends));
  mxsdk::WriteField(friends[0].text1, "bob");
  // Each thread builds its own message on its stack; friends is shared by all four and only read.
  mxsim::FireFromThreads(4, [&](int t) {
    MXVoIPCallMsg msg;
    std::memset(&msg, 0, sizeof(msg));
    msg.callType = 1;
    mxsdk::WriteField(msg.callId, "call-" + std::to_string(t));
    for (int i = 0; i < kRounds; ++i) {
      table->onCallEvents(200, &msg);
      // i % 4 runs through types 0 to 3, so the type that emits no signal is covered as well.
      table->onRemoteVideoRatio("c", 640, 360, i % 4, "m");
      SDK_CallBackProxy::callback_onConnectState(i % 5, t);
      SDK_CallBackProxy::callback_onReceiveFriendsPublishPresence(2, friends);
    }
  });
  // The callbacks have all returned by now, but queued requests may still be waiting; MakeCall can
  // only be counted once they are done.
  drainAgentThread();
  EXPECT_EQ(events.load(), 4 * kRounds);
  EXPECT_EQ(states.load(), 4 * kRounds);
  // 4 threads times 200 rounds times 2 friends gives 1600 entries, which is 8 * kRounds.
  EXPECT_EQ(lists.load(), 8 * kRounds);
  // Type 1 uses plain MakeCall, and no callback makes one, so there is exactly one row for each
  // round.
  EXPECT_EQ(mxsim::JournalOf("MakeCall").size(), size_t(kRounds));
}

}  // namespace
