/*
 * Checks CAudioPage against recording fakes of the room window, the audio module and its device. A
 * test sets up settings and microphones, builds the page with make(), then calls the page directly
 * or fires module notices from a second thread. The fakes write their calls down as strings such
 * as "updateMicrophoneState(0)", and the tests compare those lists, so the order of calls is
 * checked as well as their arguments. Time comes from nowMs and the menu from a callback, so
 * nothing waits on a real clock or a user. Since engine notices may be queued to the GUI thread,
 * events() has to run before their effects are compared.
 */
#include "room/pages/c_audio_page.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "settings/c_audio_set_menu.h"
#include "shell/meta_types.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_audio_module.h"
#include "testing/fake_room_window.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_engine_face.h"

// gtest finds PrintTo by argument-dependent lookup, so the overload must sit in the namespace that
// holds QStringList. The macros open that namespace when Qt is built with one and expand to
// nothing otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '[' << list.join(", ").toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

using vexo::nyx::AudioInfo;

const char kFake[] = "fakemic";

// Which microphones the device lists.
enum class Mics { kNone, kFakeOnly, kOneReal, kRealAndFake };

// The page is given raw pointers to room, module and settings, so it has to go before them. It is
// declared last and also reset in the destructor, which keeps that order even if members are moved
// around.
class AudioPageTest : public ::testing::Test {
 protected:
  // The meta types have to be registered before the first queued notice, as Qt cannot copy
  // unregistered argument types into an event. Room and module get the same id, so "me" means the
  // local user to both.
  AudioPageTest() {
    registerClientMetaTypes();
    room.userId = "me";
    module.selfId = "me";
  }
  ~AudioPageTest() override { page.reset(); }

  // Writes a new numbered ini file per call, so one test can go through several configurations.
  // ASSERT_TRUE leaves this helper and not the calling test. A page built earlier was handed the
  // old manager's raw pointer, so call make() before using the page again.
  void settingsWith(const QByteArray& ini) {
    const QString path = dir.filePath(QString("setting%1.ini").arg(++files));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[setting]\n" + ini);
    f.close();
    settings = std::make_unique<CSettingManager>(path, &engine);
    settings->load();
  }
  // Replaces the device's whole list and makes its first entry the recording microphone. The real
  // one is added first, so kRealAndFake records from "m1", kFakeOnly from kFake, and kNone leaves
  // the id empty. A test that wants the RTSP microphone among both must set recordingMicrophone
  // after this call.
  void mics(Mics m) {
    auto& d = module.device;
    d.microphones.clear();
    if (m == Mics::kOneReal || m == Mics::kRealAndFake)
      d.addMicrophone("m1", "USB Mic");
    if (m == Mics::kFakeOnly || m == Mics::kRealAndFake)
      d.addMicrophone(kFake, FakeAudioDevice::kFakeMicrophoneName);
    d.recordingMicrophone = d.microphones.empty() ? "" : d.microphones[0].id;
  }
  // Builds a new page on the current fakes, with an empty settings section if the test wrote none.
  // Recorded calls and nowMs are kept from any earlier page, so loops that rebuild the page must
  // clear what they compare.
  CAudioPage& make() {
    if (!settings)
      settingsWith("");
    AudioPageParts parts;
    parts.settings = settings.get();
    // Reads the member at call time, so a test moves the page's clock by changing nowMs after the
    // page is built.
    parts.clock = [this] { return nowMs; };
    // Stands where a blocking menu would run: it notes the position as "x,y", lets the test act
    // through onMenu as a user would while the menu is open, and returns at once.
    parts.menuRunner = [this](QMenu* menu, const QPoint& at) {
      ranMenus << QString("%1,%2").arg(at.x()).arg(at.y());
      if (onMenu)
        onMenu(static_cast<CAudioSetMenu*>(menu));
    };
    // The old page must be gone before the new one is built. Assigning alone would construct the
    // second while the first is still alive, and both would use the single listener pointer of the
    // module.
    page.reset();
    page = std::make_unique<CAudioPage>(nullptr, &room, &module, parts);
    return *page;
  }
  // The second pass takes events that handlers of the first pass may have left in the queue.
  static void events() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // Runs |work| on a thread of its own, as the engine's thread calls.
  static void fromEngine(std::function<void()> work) {
    // Joining before events() means the work is finished when the GUI thread delivers what it
    // queued. It also lets callers capture locals by reference.
    std::thread engine(std::move(work));
    engine.join();
    events();
  }
  // Empties the record as it returns it, so the next comparison sees just the calls made since
  // this one.
  QStringList takeRoom() {
    QStringList out = room.calls;
    room.calls.clear();
    return out;
  }
  static AudioInfo levels(int own,
                          std::vector<std::pair<std::string, int>> others) {
    AudioInfo info;
    info.inputLevel = own;
    info.activeStreams = std::move(others);
    return info;
  }

  QTemporaryDir dir;
  int files = 0;
  RecordingEngineFace engine;
  std::unique_ptr<CSettingManager> settings;
  FakeRoomWindow room;
  FakeAudioModule module;
  qint64 nowMs = 100000;
  QStringList ranMenus;
  std::function<void(CAudioSetMenu*)> onMenu;
  std::unique_ptr<CAudioPage> page;
};

struct OpenCase {
  const char* name;
  bool controlMode;
  bool host;
  bool muteAll;
  Mics mics;
  bool recordingRtsp;
  int startFake;   // the RTSP source's start result
  bool rtspClient;
  int moduleCode;  // open and close results of the module
  bool isOn;
  bool isRemote;
  // True in the rows where the RTSP source or the module reports an error code. Requests turned
  // away by a rule, such as mute-all or a missing microphone, return false just as successful ones
  // do.
  bool returns;
  QStringList roomCalls;  // "$lack" stands for the control-mode tip
  QStringList moduleCalls;
};

// Must stay above kOpenCases: the table joins it into a string during static initialization, which
// runs in order of definition within a file.
const QString kMuteTip = QString::fromUtf8("主持人开启了全员静音");

// The expected lists show which rule wins. In control mode a participant's own click reaches no
// module call, and the button is set back to the state before it: 0 after a try to open, 1 after a
// try to close. A remote command or the host passes. Under mute-all a participant's request ends
// in closeMicrophone() whichever way it went, but the tip appears just for opening. The check for
// a usable microphone applies to opening alone, so closing with kFakeOnly still reaches the
// module.
const OpenCase kOpenCases[] = {
    {"ControlModeParticipantClick", true, false, false, Mics::kRealAndFake,
     false, 0, false, 0, true, false, false,
     {"showTipMsg($lack,3000)", "updateMicrophoneState(0)"}, {}},
    {"ControlModeParticipantCloseClick", true, false, false,
     Mics::kRealAndFake, false, 0, false, 0, false, false, false,
     {"showTipMsg($lack,3000)", "updateMicrophoneState(1)"}, {}},
    {"ControlModeHostsCommand", true, false, false, Mics::kRealAndFake, false,
     0, false, 0, true, true, false, {}, {"openMicrophone()"}},
    {"ControlModeHost", true, true, false, Mics::kRealAndFake, false, 0, false,
     0, true, false, false, {}, {"openMicrophone()"}},
    {"MuteAllParticipantOpens", false, false, true, Mics::kRealAndFake, false,
     0, false, 0, true, false, false,
     {"updateMicrophoneState(0)", "showTipMsg(" + kMuteTip + ",3000)"},
     {"closeMicrophone()"}},
    {"MuteAllParticipantCloses", false, false, true, Mics::kRealAndFake,
     false, 0, false, 0, false, false, false, {"updateMicrophoneState(0)"},
     {"closeMicrophone()"}},
    {"MuteAllHostOpens", false, true, true, Mics::kRealAndFake, false, 0,
     false, 0, true, false, false, {}, {"openMicrophone()"}},
    {"FakeOnlyOpen", false, false, false, Mics::kFakeOnly, false, 0, false, 0,
     true, false, false, {"handleDeviceError(1011,0)"}, {}},
    {"EmptyListOpen", false, false, false, Mics::kNone, false, 0, false, 0,
     true, false, false, {"handleDeviceError(1011,0)"}, {}},
    {"OneRealMicrophoneOpens", false, false, false, Mics::kOneReal, false, 0,
     false, 0, true, false, false, {}, {"openMicrophone()"}},
    {"FakeOnlyCloseGoesThrough", false, false, false, Mics::kFakeOnly, false,
     0, false, 0, false, false, false, {}, {"closeMicrophone()"}},
    {"RtspStartsThenOpens", false, false, false, Mics::kRealAndFake, true, 0,
     true, 0, true, false, false, {"startFakebyAudio()"},
     {"openMicrophone()"}},
    {"RtspStartFailsShowsClientError", false, false, false,
     Mics::kRealAndFake, true, 1031, true, 0, true, false, true,
     {"startFakebyAudio()", "updateMicrophoneState(0)",
      "showTipMsg(rtsp is down,3000)"},
     {}},
    {"RtspStartFailsWithoutClient", false, false, false, Mics::kRealAndFake,
     true, 1031, false, 0, true, false, true,
     {"startFakebyAudio()", "updateMicrophoneState(0)"}, {}},
    {"RtspCloseStartsNothing", false, false, false, Mics::kRealAndFake, true,
     0, true, 0, false, false, false, {}, {"closeMicrophone()"}},
    {"ModuleOpenFails", false, false, false, Mics::kOneReal, false, 0, false,
     1005, true, false, true, {"handleDeviceError(1005,0)"},
     {"openMicrophone()"}},
};

class OpenMicrophoneTable : public AudioPageTest,
                            public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenMicrophoneTable, FollowsTheRoomsRules) {
  const OpenCase& c = GetParam();
  room.controlMode = c.controlMode;
  room.host = c.host;
  room.muteAll = c.muteAll;
  room.startFakeResult = c.startFake;
  room.rtspClient = c.rtspClient;
  room.rtspError = "rtsp is down";
  // One code serves both directions, so a row need not say which of the two calls it expects.
  module.openResult = module.closeResult = c.moduleCode;
  mics(c.mics);
  // Has to follow mics(), which sets the recording microphone itself and would undo this.
  if (c.recordingRtsp)
    module.device.recordingMicrophone = kFake;
  make();
  EXPECT_EQ(page->openMicrophone(c.isOn, c.isRemote), c.returns);
  QStringList expected;
  // Takes a copy of the call because replace() edits in place and the parameter is const. Entries
  // without "$lack" pass through unchanged.
  for (QString call : c.roomCalls)
    expected << call.replace(
        "$lack", getStringVar("nyx3.meeting.tip.control_mode_lack_right"));
  EXPECT_EQ(takeRoom(), expected);
  EXPECT_EQ(module.calls, c.moduleCalls);
  // Without the external-device option the microphone is never switched.
  EXPECT_TRUE(module.device.calls.isEmpty()) << module.device.calls.join(",").toStdString();
}

// The row's name becomes part of the test's name, so names must be unique and made of letters and
// digits, or gtest rejects them.
INSTANTIATE_TEST_SUITE_P(AudioPage,
                         OpenMicrophoneTable,
                         ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& info) {
                           return std::string(info.param.name);
                         });

// Options 1 and 2 both select the RTSP microphone, on closing as well as on opening, which gives
// four rounds. Comparing the whole list also proves that one request switches once.
TEST_F(AudioPageTest, ExternalDeviceOptionSwitchesToTheRtspMicrophone) {
  for (int option : {1, 2}) {
    for (bool on : {true, false}) {
      settingsWith(QByteArray("exDevOption=") + QByteArray::number(option));
      mics(Mics::kRealAndFake);
      module.device.calls.clear();
      make();
      page->openMicrophone(on, false);
      EXPECT_EQ(module.device.calls,
                QStringList{QString("setRecordingMicrophone(%1)").arg(kFake)})
          << option << on;
      EXPECT_EQ(module.device.recordingMicrophone, kFake);
    }
  }
  // Another value switches nothing.
  settingsWith("exDevOption=3");
  mics(Mics::kRealAndFake);
  module.device.calls.clear();
  make();
  page->openMicrophone(true, false);
  EXPECT_TRUE(module.device.calls.isEmpty());
}

TEST_F(AudioPageTest, ControlMicrophoneMutesAndUnmutesUnderTheRules) {
  mics(Mics::kRealAndFake);
  make();
  // The flag here means mute, the opposite sense of openMicrophone(): true closes and false opens.
  page->controlMicrophone(true);
  EXPECT_EQ(module.calls, QStringList{"closeMicrophone()"});
  module.calls.clear();
  page->controlMicrophone(false);
  EXPECT_EQ(module.calls, QStringList{"openMicrophone()"});
  // An unmute while the host mutes everybody keeps the microphone closed,
  // and a device-less client is told so instead of opening nothing.
  module.calls.clear();
  room.muteAll = true;
  page->controlMicrophone(false);
  EXPECT_EQ(module.calls, QStringList{"closeMicrophone()"});
  room.muteAll = false;
  module.calls.clear();
  mics(Mics::kFakeOnly);
  // Throws away what the mute-all step recorded, so that the last comparison sees the device error
  // alone.
  takeRoom();
  page->controlMicrophone(false);
  EXPECT_TRUE(module.calls.isEmpty());
  EXPECT_EQ(takeRoom(), QStringList{"handleDeviceError(1011,0)"});
}

TEST_F(AudioPageTest, UpdateLargerKeepsTheFirstUserOfEqualLevels) {
  make();
  // The local user's level 5 is taken before the others, so u2 with the same 5 is dropped, and u3
  // loses to u1 at 9. Three entries are left, highest first: 9:u1, 5:me, 1:u4.
  page->UpdateLarger(levels(5, {{"u1", 9}, {"u2", 5}, {"u3", 9}, {"u4", 1}}));
  EXPECT_EQ(takeRoom(), QStringList{"chooseLecturer(9:u1 5:me 1:u4)"});
}

TEST_F(AudioPageTest, LargeVideoUpdatesAtMostEveryFourSecondsForTheHost) {
  room.host = true;
  make();
  const AudioInfo info = levels(1, {{"u1", 7}});
  int larger = 0;
  int listed = 0;
  // A notice a second for 13 s: the first update 4 s after the first
  // notice, then every 4 s.
  std::vector<int> at;
  // Calls are taken after each notice, so the second of an update can be noted. With the clock
  // starting at 100000 the first notice sets the base, and updates fall at 104000, 108000 and
  // 112000. The list of levels is refreshed on all 13 notices.
  for (int s = 0; s <= 12; ++s) {
    page->slot_onAudioLevelMonitorNotify(info);
    for (const QString& call : takeRoom()) {
      if (call.startsWith("chooseLecturer")) {
        ++larger;
        at.push_back(s);
      }
      if (call.startsWith("updateAudioLevels"))
        ++listed;
    }
    nowMs += 1000;
  }
  EXPECT_EQ(at, (std::vector<int>{4, 8, 12}));
  EXPECT_EQ(larger, 3);
  EXPECT_EQ(listed, 13);
  // 3.999 s are not enough.
  nowMs += 2999;
  page->slot_onAudioLevelMonitorNotify(info);
  EXPECT_FALSE(takeRoom().join(" ").contains("chooseLecturer"));
}

// The first round has a plain participant, the second a host in AVC mode. Ten seconds would be
// enough for two lecturer updates, so a total of exactly 10 calls shows that none slipped in. The
// log line belongs to the participant's round alone.
TEST_F(AudioPageTest, LevelsOfANonHostOrInAvcModeOnlyReachTheList) {
  for (bool avc : {false, true}) {
    room.host = avc;
    room.avcMode = avc;
    make();
    QtLogCapture log;
    for (int s = 0; s < 10; ++s) {
      page->slot_onAudioLevelMonitorNotify(levels(3, {{"u1", 9}}));
      nowMs += 1000;
    }
    const QStringList calls = takeRoom();
    EXPECT_EQ(calls.size(), 10) << calls.join(",").toStdString();
    EXPECT_EQ(calls.filter("updateAudioLevels(3)").size(), 10);
    EXPECT_EQ(log.lines().filter("audio level ,but not master").size(),
              avc ? 0 : 10);
  }
}

// A published microphone counts as open and starts at level 0. Muted and ready both count as
// closed: the level becomes -1 and the user is cleared as lecturer, in that order after the status
// call.
TEST_F(AudioPageTest, StatusNoticesFromTheEngineThread) {
  make();
  struct Row {
    vexo::nyx::DeviceStatus status;
    QStringList calls;
  };
  const Row rows[] = {
      {vexo::nyx::ds_published,
       {"onRemoteMicrophoneStatus(u1,1)", "setUserAudioLevel(u1,0)"}},
      {vexo::nyx::ds_muted,
       {"onRemoteMicrophoneStatus(u1,0)", "setUserAudioLevel(u1,-1)",
        "clearLecturerIfMicClosed(u1)"}},
      {vexo::nyx::ds_ready,
       {"onRemoteMicrophoneStatus(u1,0)", "setUserAudioLevel(u1,-1)",
        "clearLecturerIfMicClosed(u1)"}},
  };
  for (const Row& r : rows) {
    fromEngine([&] { module.fireStatus(r.status, "u1"); });
    EXPECT_EQ(takeRoom(), r.calls) << int(r.status);
  }
  // While the room window leaves, notices are logged and dropped.
  room.working = false;
  QtLogCapture log;
  fromEngine([&] { module.fireStatus(vexo::nyx::ds_published, "u1"); });
  EXPECT_TRUE(takeRoom().isEmpty());
  EXPECT_EQ(log.lines()
                .filter("CAudioPage::slot_onMicrophoneStatusNotify")
                .filter("return; _room_wnd.is_working()")
                .size(),
            1);
}

// A failed open is passed on as a device error, while a failed close leaves the room untouched.
// The button state changes on success alone. With the RTSP microphone recording, the source is
// stopped before the state is updated.
TEST_F(AudioPageTest, OpenAndCloseResults) {
  mics(Mics::kRealAndFake);
  make();
  fromEngine([&] { module.fireOpenResult(0); });
  EXPECT_EQ(takeRoom(), QStringList{"updateMicrophoneState(1)"});
  fromEngine([&] { module.fireOpenResult(1005); });
  EXPECT_EQ(takeRoom(), QStringList{"handleDeviceError(1005,0)"});
  fromEngine([&] { module.fireCloseResult(1005); });
  EXPECT_TRUE(takeRoom().isEmpty());
  fromEngine([&] { module.fireCloseResult(0); });
  EXPECT_EQ(takeRoom(), QStringList{"updateMicrophoneState(0)"});
  // Closing the RTSP microphone stops its source.
  module.device.recordingMicrophone = kFake;
  fromEngine([&] { module.fireCloseResult(0); });
  EXPECT_EQ(takeRoom(),
            (QStringList{"stopFakeClient()", "updateMicrophoneState(0)"}));
}

// rtspMicOpened() needs two things at once: the RTSP microphone is the recording one and the own
// status is published. isMicrophoneOpened() reads the module's own status for "me" and the remote
// status for other ids.
TEST_F(AudioPageTest, RtspMicOpenedAndMicrophoneStates) {
  mics(Mics::kRealAndFake);
  make();
  module.microphoneStatus = vexo::nyx::ds_published;
  EXPECT_FALSE(page->rtspMicOpened());
  module.device.recordingMicrophone = kFake;
  EXPECT_TRUE(page->rtspMicOpened());
  module.microphoneStatus = vexo::nyx::ds_muted;
  EXPECT_FALSE(page->rtspMicOpened());
  EXPECT_FALSE(page->isMicrophoneOpened("me"));
  module.microphoneStatus = vexo::nyx::ds_published;
  EXPECT_TRUE(page->isMicrophoneOpened("me"));
  module.remoteStatus["u1"] = vexo::nyx::ds_muted;
  EXPECT_FALSE(page->isMicrophoneOpened("u1"));
  module.remoteStatus["u1"] = vexo::nyx::ds_published;
  EXPECT_TRUE(page->isMicrophoneOpened("u1"));
  page->sendRemoteMicrophoneCommand("u1", true);
  page->sendRemoteMicrophoneCommand("u2", false);
  EXPECT_EQ(module.calls, (QStringList{"remotecmdOpenMicrophone(u1)",
                                       "remotecmdCloseMicrophone(u2)"}));
}

// The device is switched in all three steps, but the source starts just when the target is the
// RTSP microphone and the own status is published. Ready with the RTSP microphone, or published
// with a real one, starts nothing.
TEST_F(AudioPageTest, SwitchingToTheRtspMicrophoneWhileOpenStartsItsSource) {
  mics(Mics::kRealAndFake);
  make();
  vexo::DeviceId fake = kFake;
  vexo::DeviceId real = "m1";
  module.microphoneStatus = vexo::nyx::ds_ready;
  page->switchMicrophone(fake);
  EXPECT_TRUE(takeRoom().isEmpty());
  module.microphoneStatus = vexo::nyx::ds_published;
  page->switchMicrophone(real);
  EXPECT_TRUE(takeRoom().isEmpty());
  page->switchMicrophone(fake);
  EXPECT_EQ(takeRoom(), QStringList{"startFakebyAudio()"});
  EXPECT_EQ(module.device.calls,
            (QStringList{"setRecordingMicrophone(fakemic)",
                         "setRecordingMicrophone(m1)",
                         "setRecordingMicrophone(fakemic)"}));
}

// The rows of the menu's microphone list: their texts.
QStringList microphoneRows(CAudioSetMenu* menu) {
  QStringList rows;
  // Gathers the rows of all list widgets under the menu, so callers look for a text with
  // contains() and do not compare the whole result.
  for (QListWidget* list : menu->findChildren<QListWidget*>())
    for (int i = 0; i < list->count(); ++i)
      rows << list->item(i)->text();
  return rows;
}

TEST_F(AudioPageTest, MenuOffersTheRtspMicrophoneButNotAfterAPlugRefresh) {
  settingsWith("rtspDevAddr=rtsp://127.0.0.1:8554/cam");
  mics(Mics::kRealAndFake);
  module.device.addSpeaker("s1", "Speakers");
  module.device.playoutSpeaker = "s1";
  make();
  CAudioSetMenu menu(nullptr);
  QWidget anchor;
  anchor.move(200, 600);
  QStringList shown;
  // Runs inside showAudioSetMenu(), while the page is still connected to the menu. That is why the
  // same signal switches the speaker here and does nothing when it is emitted after the call
  // returned.
  onMenu = [&](CAudioSetMenu* m) {
    shown = microphoneRows(m);
    // A pick in the menu switches through the page while it runs.
    vexo::DeviceId id = "s1";
    Q_EMIT m->switchSpeaker(id);
  };
  page->showAudioSetMenu(&menu, &anchor);
  // Stops the test here on failure, as ranMenus[0] is read further down.
  ASSERT_EQ(ranMenus.size(), 1);
  EXPECT_TRUE(shown.join("|").contains("rtsp microphone")) << shown.join("|").toStdString();
  EXPECT_TRUE(shown.join("|").contains("USB Mic"));
  EXPECT_EQ(module.device.calls, QStringList{"setPlayoutSpeaker(s1)"});
  // The menu opens 10 pixels above the anchor.
  const QPoint expected =
      anchor.mapToGlobal(QPoint(0, -menu.sizeHint().height() - 10));
  EXPECT_EQ(ranMenus[0], QString("%1,%2").arg(expected.x()).arg(expected.y()));

  // Disconnected after the menu closed.
  vexo::DeviceId other = "s1";
  Q_EMIT menu.switchSpeaker(other);
  EXPECT_EQ(module.device.calls.size(), 1);

  // A plugged microphone refreshes the list from the device alone.
  module.device.addMicrophone("m2", "Headset");
  fromEngine([&] { module.device.firePlug(true, true, "m2"); });
  // Reads the menu that was shown before and is closed by now: the plug notice still changes its
  // list.
  const QString rows = microphoneRows(&menu).join("|");
  EXPECT_TRUE(rows.contains("Headset")) << rows.toStdString();
  EXPECT_FALSE(rows.contains("rtsp microphone")) << rows.toStdString();
}

TEST_F(AudioPageTest, VolumeNoticesOnlyLog) {
  make();
  QtLogCapture log;
  page->onMicrophoneVolumeChanged(40);
  page->onSpeakerVolumeChanged(60);
  // Lets queued work run first, so a late room call would be caught by the last check.
  events();
  EXPECT_EQ(log.lines().filter("onMicrophoneVolumeChanged=").size(), 1);
  EXPECT_EQ(log.lines().filter("onSpeakerVolumeChanged=").size(), 1);
  EXPECT_TRUE(takeRoom().isEmpty());
}

// Level reports from the engine's thread (at 50 a second in a meeting; as
// fast as they come here) while the room window leaves and the page goes:
// the notices of a leaving window are dropped, and nothing reaches a page
// that is gone. The GUI thread takes the queued events only while the
// engine thread is joined, since Qt's own queue locks are invisible to the
// thread checker.
TEST_F(AudioPageTest, LevelReportsWhileTheRoomWindowLeaves) {
  // As host, the reports also go through the lecturer path and not just the list.
  room.host = true;
  make();
  const AudioInfo info = levels(4, {{"u1", 8}, {"u2", 2}});
  auto burst = [&](int n) {
    std::thread engine([&] {
      for (int i = 0; i < n; ++i)
        module.fireLevels(info);
    });
    engine.join();
    events();
  };
  burst(50);
  EXPECT_EQ(room.calls.filter("updateAudioLevels(4)").size(), 50);
  room.working = false;
  room.calls.clear();
  burst(50);
  EXPECT_TRUE(room.calls.isEmpty());

  std::atomic<bool> stop{false};
  std::atomic<int> fired{0};
  std::thread engine([&] {
    while (!stop) {
      module.fireLevels(info);
      ++fired;
    }
  });
  // Waiting for 50 more reports proves that the thread is really firing before the page is
  // destroyed under it. The same wait after reset() makes sure that reports also arrive with no
  // page there. The counter rises after the report, so the count never runs ahead of the calls.
  int before = fired;
  while (fired < before + 50)
    std::this_thread::yield();
  page.reset();
  before = fired;
  while (fired < before + 50)
    std::this_thread::yield();
  stop = true;
  engine.join();
  events();
  EXPECT_TRUE(room.calls.isEmpty());
  // The page must take itself off both the module and the device when it is destroyed, or the next
  // report would go through a dangling pointer.
  EXPECT_EQ(module.listener, nullptr);
  EXPECT_EQ(module.device.listener, nullptr);
}

}  // namespace
