/*
 * Drives the room window's event slots against a fake room and checks the outcome in signals, log
 * lines, tips and the calls the fake recorded. The fixture writes settings and translations,
 * installs the fakes as the window's parts and builds a frame that owns the window; tests then
 * call slots directly or fire listener calls through the fake. Most tests walk a table of rows and
 * build a new frame per row, resetting the old one first because the next build replaces the
 * settings it was given. Later tests join two windows over one bus and fire room calls while a
 * window is being destroyed.
 */
#include <map>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "panels/cinvite_page.h"
#include "room/pages/c_audio_page.h"
#include "widgets/c_tips_msg.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "shell/app_dir.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_room.h"
#include "testing/fake_room_bus.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"

namespace {

// Translations of the keys the events use, each told apart.
const char kTexts[] = R"({
  "nyx3.join.fail.connect_net": "connect net",
  "nyx3.join.fail.meeting_is_closed": "closed",
  "nyx3.join.fail.net_error": "net error",
  "nyx3.join.fail.connect_server": "no server",
  "nyx3.meeting.you": " [you]",
  "nyx3.meeting.tip.set_host_notify": " is host",
  "nyx3.meeting.tip.set_focus_video_notify": " is focused",
  "nyx3.meeting.tip.is_connecting": "connecting",
  "nyx3.meeting.tip.reconnect_succeed": "reconnected",
  "nyx3.meeting.mute": "muted",
  "nyx3.meeting.cancel_mute": "unmuted"
})";

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// The own user of |room| with a name, so the join lists it without waiting
// for the address book.
void nameSelf(FakeRoom& room, const std::string& id, const std::string& name) {
  // The user list is replaced, not extended, so the fake room afterwards holds the own user alone.
  vexo::nyx::User self;
  self.userId = id;
  self.userName = name;
  room.users.selfId = id;
  room.users.users = {self};
}

// A room frame on a FakeRoom with its own settings and translations; the
// room window is the frame's.
class RoomEventsTest : public ::testing::Test {
 protected:
  // The engine face and the translation file are global, so they are installed here and put back
  // in TearDown. The old file name is read before the new one is set, or there would be nothing to
  // restore.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    setEngineFace(&engine);
    // Opening a file for writing does not create its folder, so the path has to exist first.
    QDir().mkpath(getDataPath() + "custom");
    QFile file(getDataPath() + "custom/event_texts.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTexts);
    // Closing flushes the texts to disk before the translations are switched to this file.
    file.close();
    oldTexts = getStringVarsFile();
    setStringVarsFile("custom/event_texts.json");
  }
  void TearDown() override {
    // The window goes first, while the translations, the parts and the engine face it may use in
    // its destruction are still in place.
    frame.reset();
    setStringVarsFile(oldTexts);
    setRoomWindowParts(RoomWindowParts());
    setEngineFace(nullptr);
  }
  // Builds settings, parts and frame in that order, since the frame creates its window from the
  // parts installed at that moment. The returned pointer belongs to the frame and dangles after
  // frame.reset().
  RoomWindow* build(const ParamInfo& params = ParamInfo(), int exDev = 0) {
    const QString path = dir.filePath("setting.ini");
    {
      // The inner scope destroys the QSettings object, which writes the value to the file before
      // load() reads it.
      QSettings s(path, QSettings::IniFormat);
      s.setValue("setting/exDevOption", exDev);
    }
    settings = std::make_unique<CSettingManager>(path, &settingsEngine);
    settings->load();
    // Comes after load(), so the test's parameters are the ones in force when the window asks for
    // them.
    settings->updateRoomParams(params);
    setRoomWindowParts(room.parts(settings.get()));
    frame = std::make_unique<CWndManger>("r1");
    return frame->getRoomWindow();
  }
  // Gives a window that has been through a successful join. The self user is named before
  // joinRoom, and the recorded calls are cleared last, so a test sees only what the room is asked
  // to do after the join.
  RoomWindow* joined(bool host, const ParamInfo& params = ParamInfo()) {
    RoomWindow* w = build(params);
    nameSelf(room, room.users.selfId, "Ann");
    w->joinRoom("Ann", "ann", "", host);
    w->slot_onJoinResult(0);
    room.clearCalls();
    return w;
  }
  QString tip(RoomWindow* w) { return w->getTipsMsg()->text(); }
  bool tipSticky(RoomWindow* w) { return w->getTipsMsg()->isSticky(); }
  QToolButton* button(RoomWindow* w, const char* name) {
    return w->getFrameToolbar()->button(QString::fromLatin1(name));
  }
  // Members are destroyed in reverse order, so even without TearDown the frame would go before the
  // fake room and the settings it works with.
  QTemporaryDir dir;
  RecordingEngineFace settingsEngine;
  RecordingEngineFace engine;
  RecordingBoxPresenter boxes;
  std::unique_ptr<CSettingManager> settings;
  FakeRoom room;
  std::unique_ptr<CWndManger> frame;
  QString oldTexts;
  QtLogCapture log;
};

// ---- Join result ----

TEST_F(RoomEventsTest, AFailedJoinClosesTheFrameBeforeItsBoxAndTellsTheLobbyAfter) {
  struct Row {
    // 1014 and 1015 have no text of their own and share the general one; 445 and 1016 each have
    // theirs.
    int code;
    const char* text;
  } rows[] = {{1014, "connect net"},
              {445, "closed"},
              {1016, "net error"},
              {1015, "connect net"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    // The presenter outlives the rows, so the previous row's box must go or the count of one below
    // would fail.
    boxes.boxes.clear();
    RoomWindow* w = build();
    // Each signal is noted with the number of boxes shown so far. Zero boxes at the close and one
    // at the notification prove the sequence of close, box and notification without a hook in the
    // box itself.
    std::vector<QString> order;
    QObject::connect(frame.get(), &CWndManger::sig_close_hide,
                     [&](int code) {
                       order.push_back(QString("close_hide(%1) boxes=%2")
                                           .arg(code)
                                           .arg(boxes.boxes.size()));
                     });
    QObject::connect(w, &RoomWindow::sig_joinresult_notifypage,
                     [&](Result code) {
                       order.push_back(QString("notify(%1) boxes=%2")
                                           .arg(code)
                                           .arg(boxes.boxes.size()));
                     });
    QSignalSpy hide(w, &RoomWindow::sig_hideMainWidget);
    w->slot_onJoinResult(r.code);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, u8(r.text));
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], "close_hide(404) boxes=0");
    EXPECT_EQ(order[1], QString("notify(%1) boxes=1").arg(r.code));
    EXPECT_EQ(hide.count(), 0);
    // The log is kept across rows, but the code is part of the text, so each row counts its own
    // line.
    EXPECT_EQ(log.count(QString("onJoinResult, failed. back to login. result:%1")
                            .arg(r.code)),
              1);
    // The signal handlers capture this row's locals by reference, so the senders are destroyed
    // before those locals go out of scope.
    frame.reset();
  }
}

TEST_F(RoomEventsTest, AJoinOpensTheDevicesUnlessAParticipantJoinsAControlledRoom) {
  // Gives the fake a device, so that a missing openMicrophone() call comes from the control mode
  // and not from an empty device list.
  room.audio.device.addMicrophone("m1", "Mic");
  struct Row {
    int roomType;
    bool host;
    // 8 | 1 is 9, and 9 & 8 is 8: control mode is on with another bit set, and the participant's
    // microphone stays closed. The last row has the same mode bit, but the host opens its
    // microphone all the same.
    bool opens;
  } rows[] = {{0, false, true}, {0, true, true}, {8 | 1, false, false},
              {8, true, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.roomType << " host " << r.host);
    ParamInfo params;
    params.room_type = r.roomType;
    room.clearCalls();
    RoomWindow* w = build(params);
    w->setOpenAudio(true);
    w->joinRoom("Ann", "ann", "", r.host);
    // Cleared after joinRoom, so an openMicrophone() found below was made by the join result.
    room.audio.calls.clear();
    QSignalSpy close(frame.get(), &CWndManger::sig_close_hide);
    w->slot_onJoinResult(0);
    ASSERT_EQ(close.count(), 1);
    EXPECT_EQ(close.at(0).at(0).toInt(), 200);
    EXPECT_EQ(w->isControlMode(), (r.roomType & 8) != 0);
    EXPECT_EQ(room.audio.calls.contains("openMicrophone()"), r.opens);
    EXPECT_TRUE(room.audio.monitoring);
    // The host announces itself at once.
    EXPECT_EQ(room.calls().contains("updateAppData(meeting_host,ann)"), r.host);
    // A host that has written its role waits for the server to send that write back; a participant
    // wrote nothing and waits for nothing.
    EXPECT_EQ(w->ownHostEcho(), r.host);
    frame.reset();
  }
}

TEST_F(RoomEventsTest, TheJoinHidesTheButtonsTheRoomDoesNotOffer) {
  struct Row {
    int exDev;
    bool chat;
    bool invite;
    // Object names of the buttons expected to be hidden. Row 3 combines two causes: device option
    // 3 takes the camera selector and the missing chat takes the chat button. In the last row
    // option 4 hides nothing itself, and only the invite button goes.
    QStringList hidden;
  } rows[] = {
      {0, true, true, {}},
      {1, true, true, {"locacameraSelect", "microphoneSelect"}},
      {2, true, true, {"microphoneSelect"}},
      {3, false, true, {"locacameraSelect", "chatslist"}},
      {4, true, false, {"inviteing"}},
  };
  const QStringList names = {"locacameraSelect", "microphoneSelect",
                             "chatslist", "inviteing"};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.exDev);
    ParamInfo params;
    params.is_have_chat = r.chat;
    params.is_have_inviting = r.invite;
    RoomWindow* w = build(params, r.exDev);
    QSignalSpy hide(w, &RoomWindow::sig_hideMainWidget);
    w->joinRoom("Ann", "ann", "", false);
    for (const QString& name : names) {
      QToolButton* b = button(w, name.toUtf8().constData());
      ASSERT_NE(b, nullptr) << name.toStdString();
      // Shown explicitly beforehand, so a hidden button afterwards was hidden by the join and not
      // by the toolbar's starting state.
      b->show();
    }
    w->slot_onJoinResult(0);
    for (const QString& name : names) {
      EXPECT_EQ(button(w, name.toUtf8().constData())->isHidden(),
                r.hidden.contains(name))
          << name.toStdString();
    }
    EXPECT_EQ(hide.count(), 1);
    EXPECT_FALSE(w->isScreenShareMode());
    frame.reset();
  }
}

TEST_F(RoomEventsTest, ANetworkWatchWithoutIntervalStartsNoTimerAndTheJoinEnds) {
  struct Row {
    bool watch;
    int seconds;
    bool timer;
    // Whether the steps after the timer ran. It is true in all three rows: a watch with an
    // interval of 0 must skip the timer without cutting the join short.
    bool rest;
  } rows[] = {{false, 0, false, true}, {true, 0, false, true},
              {true, 5, true, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.watch << " " << r.seconds);
    ParamInfo params;
    params.network_status = r.watch;
    params.network_data.sampling_time = r.seconds;
    // No chat here and device option 1 below make the join hide two buttons after the timer step.
    // They serve as proof that the join got past it.
    params.is_have_chat = false;
    RoomWindow* w = build(params, 1);
    QSignalSpy hide(w, &RoomWindow::sig_hideMainWidget);
    QSignalSpy notify(w, &RoomWindow::sig_joinresult_notifypage);
    w->joinRoom("Ann", "ann", "", false);
    button(w, "chatslist")->show();
    button(w, "microphoneSelect")->show();
    // The log runs on through the rows, so the success lines are counted as a difference from this
    // point.
    const int successes = log.count("onJoinResult,success");
    w->slot_onJoinResult(0);
    EXPECT_EQ(notify.count(), 1);
    // A running timer has an id above 0, so the id alone tells whether one was started.
    EXPECT_EQ(w->netSampleTimerId() > 0, r.timer);
    EXPECT_EQ(hide.count(), r.rest ? 1 : 0);
    EXPECT_EQ(log.count("onJoinResult,success") - successes, r.rest ? 1 : 0);
    EXPECT_EQ(button(w, "chatslist")->isHidden(), r.rest);
    EXPECT_EQ(button(w, "microphoneSelect")->isHidden(), r.rest);
    frame.reset();
  }
}

TEST_F(RoomEventsTest, AShareOnJoinThatFailsClosesTheMeetingWith223) {
  RoomWindow* w = build();
  // Selects the branch of the join that shares the desktop at once.
  w->setWirelessSharing(true);
  // The screen module refuses the desktop's publication.
  room.screen.publishResults = {1001};
  w->joinRoom("Ann", "ann", "", false);
  QSignalSpy leave(w, &RoomWindow::sig_room_levae);
  QSignalSpy hide(w, &RoomWindow::sig_hideMainWidget);
  w->slot_onJoinResult(0);
  // The mode is switched on before the share is tried and is not taken back when the share fails.
  EXPECT_TRUE(w->isScreenShareMode());
  ASSERT_EQ(leave.count(), 1);
  EXPECT_EQ(leave.at(0).at(0).toInt(), 223);
  // The failing branch returns before the signal that hides the main window.
  EXPECT_EQ(hide.count(), 0);
}

// ---- The own leave ----

TEST_F(RoomEventsTest, TheRoomsLeaveIndicationEndsTheMeetingWithItsReason) {
  struct Row {
    int reason;
    // The reason expected in sig_room_levae: 0 is replaced by 808, the others come through as they
    // are.
    int closes;
  } rows[] = {{0, 808}, {804, 804}, {810, 810}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.reason);
    RoomWindow* w = joined(false);
    Agent_ConfInfo info;
    // Given a value first, so the empty id checked below shows that the indication cleared it.
    info.confId = "c1";
    w->setConfInfo(info);
    QSignalSpy leave(w, &RoomWindow::sig_room_levae);
    QSignalSpy leaveRoom(w, &RoomWindow::sig_onLeaveRoom);
    // Goes through the room's listener instead of calling the slot. The drain lets the fired call
    // through, and processEvents then runs what was queued for the window.
    room.fire([&](vexo::nyx::IRoom::IListener* l) {
      l->onLeaveIndication(r.reason, "server");
    });
    room.drain();
    QCoreApplication::processEvents();
    ASSERT_EQ(leave.count(), 1);
    EXPECT_EQ(leave.at(0).at(0).toInt(), r.closes);
    ASSERT_EQ(leaveRoom.count(), 1);
    // False marks a leave that does not release the room, which is why the room pointer is still
    // set afterwards.
    EXPECT_FALSE(leaveRoom.at(0).at(0).toBool());
    EXPECT_TRUE(w->confInfo().confId.isEmpty());
    // The room is still held: the frame's close leaves it.
    EXPECT_NE(w->getRoom(), nullptr);
    frame.reset();
  }
}

TEST_F(RoomEventsTest, LeavingTheRoomTellsThePagesAndReleasesItOnce) {
  RoomWindow* w = joined(false);
  w->slot_onLeaveRoom(true);
  EXPECT_EQ(w->getRoom(), nullptr);
  EXPECT_TRUE(w->modulePages().isEmpty());
  EXPECT_EQ(room.calls().filter("release()").size(), 1);
  // The room pointer is null by now, so the repeated call must leave the count of releases at one.
  w->slot_onLeaveRoom(true);
  EXPECT_EQ(room.calls().filter("release()").size(), 1);
}

// The engine frees a room's modules with the room: nothing of the window
// may touch one after the release, its destruction included.
TEST_F(RoomEventsTest, NoModuleIsTouchedAfterTheRoomsRelease) {
  RoomWindow* w = joined(false);
  // Each module's listener as the fake holds it.
  const auto listeners = [this] {
    // Read anew at each call, so the same list serves before the release, right after it and after
    // the window's destruction.
    return std::vector<const void*>{
        room.users.listener, room.audio.listener, room.video.listener(),
        room.chat.listener,  room.screen.listener, room.whiteboard.listener,
        room.whiteboard.annotation.listener, room.video.device.listener,
        room.audio.device.listener};
  };
  // Without a listener to begin with, the null checks after the release would prove nothing.
  ASSERT_NE(room.users.listener, nullptr);
  ASSERT_NE(room.video.listener(), nullptr);
  w->slot_onLeaveRoom(true);
  ASSERT_EQ(room.calls().filter("release()").size(), 1);
  for (const void* l : listeners())
    EXPECT_EQ(l, nullptr);
  EXPECT_EQ(w->streamExporter(), nullptr);
  // Marks no page would set: a module touched from here on loses its mark.
  const auto mark = [](auto& module) {
    // The module's own address serves as a non-null mark and is never called through. A page that
    // still cleared its listener on destruction would set it to null and be found out.
    module.setListener(reinterpret_cast<
        typename std::remove_reference<decltype(module)>::type::IListener*>(
        &module));
  };
  mark(room.users);
  mark(room.audio);
  mark(room.video);
  mark(room.chat);
  mark(room.screen);
  mark(room.whiteboard);
  mark(room.whiteboard.annotation);
  mark(room.video.device);
  mark(room.audio.device);
  // The window's destructor runs with the marks in place. A mark that is gone afterwards means
  // that a page reached for a module already released.
  frame.reset();
  for (const void* l : listeners())
    EXPECT_NE(l, nullptr);
  // The marks are no listeners: gone before the fakes are.
  room.users.setListener(nullptr);
  room.audio.setListener(nullptr);
  room.video.setListener(nullptr);
  room.chat.setListener(nullptr);
  room.screen.setListener(nullptr);
  room.whiteboard.setListener(nullptr);
  room.whiteboard.annotation.setListener(nullptr);
  room.video.device.setListener(nullptr);
  room.audio.device.setListener(nullptr);
}

// ---- Data commands ----

TEST_F(RoomEventsTest, DataCommandsAreReadFromBase64Json) {
  struct Row {
    const char* text;
    // The expected command, with -1 for no command. The rows fail at different steps: the
    // exclamation marks at the Base64 decoding, the plain text at the JSON parser, the array at
    // the object check, the string and null at the number check, and 101.5 at the integer check.
    int cmd;
  } rows[] = {
      {"eyJjbWQiOjEwMSwiY29udGVudCI6e30sImZyb21Vc2VySWQiOiJob3N0In0=", 101},
      {"eyJjbWQiOjEwMCwiZnJvbVVzZXJJZCI6Imhvc3QiLCJjb250ZW50Ijp7InVzZXJJZCI6ImFubiJ9fQ==",
       100},
      {"eyJjbWQiOjd9", 7},              // {"cmd":7}
      {"eyJjbWQiOiIxMDEifQ==", -1},     // {"cmd":"101"}
      {"eyJjbWQiOm51bGx9", -1},         // {"cmd":null}
      {"eyJjbWQiOjEwMS41fQ==", -1},     // {"cmd":101.5}
      {"eyJjb250ZW50Ijp7fX0=", -1},     // {"content":{}}
      {"WzEwMV0=", -1},                 // [101]
      {"bm90IGpzb24=", -1},             // not json
      {"!!!not base64!!!", -1},
      {"", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // The function is static and needs no window, so these rows run without a build.
    EXPECT_EQ(RoomWindow::roomDataCommand(QByteArray(r.text)), r.cmd);
  }
}

TEST_F(RoomEventsTest, AHostsPutDownReachesAParticipantOnlyByItsOwnChannel) {
  // The same text as in the row that reads as 101 in the command table above; the next one is that
  // table's 100.
  const QString all =
      u8("eyJjbWQiOjEwMSwiY29udGVudCI6e30sImZyb21Vc2VySWQiOiJob3N0In0=");
  const QString one = u8(
      "eyJjbWQiOjEwMCwiZnJvbVVzZXJJZCI6Imhvc3QiLCJjb250ZW50Ijp7InVzZXJJZCI6ImFubiJ9fQ==");
  struct Row {
    bool isPublic;
    QString text;
    bool host;
    // The number of times the own hand was put down. Matching command and channel give 1, a
    // command on the other's channel gives 0, and a host gets 0 even for a matching pair.
    int putDown;
  } rows[] = {
      {true, all, false, 1},  {false, one, false, 1}, {true, one, false, 0},
      {false, all, false, 0}, {true, all, true, 0},   {false, one, true, 0},
      {true, u8("bm90IGpzb24="), false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.isPublic << r.text.toStdString());
    // The counter belongs to the window, so a new window per row starts it from zero.
    RoomWindow* w = joined(r.host);
    if (r.isPublic)
      w->slot_onPublicData(r.text, r.text.size(), "host@20");
    else
      w->slot_onPrivateData(r.text, r.text.size(), "host@20");
    EXPECT_EQ(w->handsPutDown(), r.putDown);
    frame.reset();
  }
}

// ---- Application data ----

struct Notice {
  // Key and value are passed to the slot as they stand here, in the order of the row's list.
  const char* key;
  const char* value;
};

struct AppDataRow {
  const char* name;
  // The role at the join; the field isHost further down is the role expected after the notices.
  bool host;
  std::vector<Notice> notices;
  bool isHost;
  // An empty id means that the host id is not checked in that row.
  QString hostId;
  bool muteAll;
  bool cameraBan;
  bool locked;
  const char* tip;  // the last tip, "" for none
};

TEST_F(RoomEventsTest, TheApplicationDataKeysMoveTheMeetingsState) {
  // Rows differ in how a value is read. "TRUE" locks the meeting because the lock ignores case,
  // but it ends a mute and sets no camera ban, since those two take just the lowercase "true". The
  // rows also fix when a tip stays away: a host gets none for a mute or a lock, and an unmute or a
  // recording's end without its beginning shows none.
  const std::vector<AppDataRow> rows = {
      {"own echo swallowed", true, {{"meeting_host", "ann"}},
       true, "ann", false, false, false, ""},
      {"echo then other host", true,
       {{"meeting_host", "ann"}, {"meeting_host", "bob"}},
       false, "bob", false, false, false, ""},
      // Our server sends no echo: the next host change is a real one.
      {"no echo, other host", true, {{"meeting_host", "bob"}},
       false, "bob", false, false, false, ""},
      {"made host", false, {{"meeting_host", "ann"}},
       true, "ann", false, false, false, ""},
      {"mute twice", false,
       {{"meeting_muteAudioAll", "true"}, {"meeting_muteAudioAll", "true"}},
       false, "", true, false, false, "muted"},
      {"mute then unmute", false,
       {{"meeting_muteAudioAll", "true"}, {"meeting_muteAudioAll", "TRUE"}},
       false, "", false, false, false, "unmuted"},
      {"unmute without mute", false, {{"meeting_muteAudioAll", "false"}},
       false, "", false, false, false, ""},
      {"host mute", true, {{"meeting_muteAudioAll", "true"}},
       true, "ann", true, false, false, ""},
      {"lock any case", false, {{"meeting_lock", "TRUE"}},
       false, "", false, false, true, "会议锁定"},
      {"unlock", false, {{"meeting_lock", "no"}},
       false, "", false, false, false, "会议解除锁定"},
      {"host lock", true, {{"meeting_lock", "true"}},
       true, "ann", false, false, true, ""},
      {"ban", false, {{"meeting_forbiddenCameraAll", "true"}},
       false, "", false, true, false, "全体禁用视频"},
      {"ban exact", false, {{"meeting_forbiddenCameraAll", "TRUE"}},
       false, "", false, false, false, ""},
      {"record on", false, {{"meeting_serverRecord", "true"}},
       false, "", false, false, false, "主持人开启了云端录制"},
      {"record on off", false,
       {{"meeting_serverRecord", "true"}, {"meeting_serverRecord", "false"}},
       false, "", false, false, false, "主持人关闭了云端录制"},
      {"record off alone", false, {{"meeting_serverRecord", "false"}},
       false, "", false, false, false, ""},
      {"other key", false, {{"meeting_whatever", "true"}},
       false, "", false, false, false, ""},
  };
  for (const AppDataRow& r : rows) {
    SCOPED_TRACE(r.name);
    RoomWindow* w = joined(r.host);
    // All notices of a row go to one window, so a later one meets the state the earlier ones left,
    // as when the second "mute" must change nothing.
    for (const Notice& n : r.notices)
      w->slot_onAppDataNotify(n.key, n.value);
    EXPECT_EQ(w->isHost(), r.isHost);
    if (!r.hostId.isEmpty())
      EXPECT_EQ(w->getHostId(), r.hostId);
    EXPECT_EQ(w->isMuteAll(), r.muteAll);
    EXPECT_EQ(w->isVideoDisabled(), r.cameraBan);
    // The lock is held in the settings, not in the window, and build() replaces the settings for
    // each row.
    EXPECT_EQ(settings->isRoomLocked(), r.locked);
    // Compares the last tip. An empty string stands for no tip at all, which works because the
    // join itself leaves none.
    EXPECT_EQ(tip(w), u8(r.tip));
    frame.reset();
  }
}

TEST_F(RoomEventsTest, FocusAndLecturerNoticesSetTheVideoPagesRecords) {
  struct Row {
    const char* name;
    std::vector<Notice> notices;
    // Whether bob's microphone is reported as published. It decides the lecturer rows: without it
    // the notice is logged and no lecturer is recorded.
    bool micPublished;
    const char* focus;
    const char* lecturer;
    int micClosedLogs;
  };
  const std::vector<Row> rows = {
      {"focus", {{"meeting_focusVideo", "bob"}}, false, "bob", "", 0},
      {"focus cleared",
       {{"meeting_focusVideo", "bob"}, {"meeting_focusVideo", ""}}, false, "",
       "", 0},
      {"lecturer", {{"conference_lecturer", "bob"}}, true, "", "bob", 0},
      {"lecturer without microphone", {{"conference_lecturer", "bob"}}, false,
       "", "", 1},
      {"own lecturer ignored", {{"conference_lecturer", "ann"}}, true, "", "",
       0},
      {"lecturer cleared",
       {{"conference_lecturer", "bob"}, {"conference_lecturer", ""}}, true, "",
       "", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    room.audio.selfId = "ann@20";
    // The map outlives the row, so both states are written explicitly instead of leaving the
    // previous one in place.
    room.audio.remoteStatus["bob"] =
        vexo::nyx::DeviceStatus(r.micPublished ? 2 : 0);
    RoomWindow* w = joined(false);
    // A starting count, since earlier rows may already have logged the line.
    const int closed = log.count("microphone is closed");
    for (const Notice& n : r.notices)
      w->slot_onAppDataNotify(n.key, n.value);
    EXPECT_EQ(w->getVideoPage()->focusVideo().userId, r.focus);
    EXPECT_EQ(w->getVideoPage()->lecturerVideo().userId, r.lecturer);
    EXPECT_EQ(log.count("microphone is closed") - closed, r.micClosedLogs);
    frame.reset();
  }
}

TEST_F(RoomEventsTest, AHostNoticeForTheOwnIdOnlyCountsAsEchoOnce) {
  RoomWindow* w = joined(true);
  // The join as host wrote "meeting_host", so the window now expects that write to come back.
  ASSERT_TRUE(w->ownHostEcho());
  w->slot_onAppDataNotify("meeting_host", "ann");
  // The first notice with the own id used up the wait and changed nothing else.
  EXPECT_FALSE(w->ownHostEcho());
  EXPECT_TRUE(w->isHost());
  // A second identical notice runs the host updates again (no text: the
  // flag is already set).
  w->slot_onAppDataNotify("meeting_host", "ann");
  EXPECT_TRUE(w->isHost());
  // Another host's notice while the echo is awaited is not swallowed.
  w->setHost("ann");
  ASSERT_TRUE(w->ownHostEcho());
  w->slot_onAppDataNotify("meeting_host", "bob");
  EXPECT_FALSE(w->isHost());
  // The other host's notice also ends the wait. If it did not, the grant that follows would be
  // mistaken for the old echo and ignored.
  EXPECT_FALSE(w->ownHostEcho());
  // Level monitoring follows the role: it stops when the role is lost and runs again once it is
  // granted back.
  EXPECT_FALSE(room.audio.monitoring);
  // And the own id after that is a real grant, not an echo.
  w->slot_onAppDataNotify("meeting_host", "ann");
  EXPECT_TRUE(w->isHost());
  EXPECT_TRUE(room.audio.monitoring);
}

TEST_F(RoomEventsTest, TheServerRecordingAnnouncementEndsWithItsMeeting) {
  RoomWindow* w = joined(false);
  w->slot_onAppDataNotify("meeting_serverRecord", "true");
  ASSERT_TRUE(w->serverRecordAnnounced());
  // The next join starts without the last meeting's announcement.
  w->slot_onJoinResult(0);
  EXPECT_FALSE(w->serverRecordAnnounced());
  // A marker tip. The recording's end must stay silent because no beginning was announced in this
  // meeting, and the marker still standing afterwards shows that no tip replaced it.
  w->showTipMsg("none", 3000);
  w->slot_onAppDataNotify("meeting_serverRecord", "false");
  EXPECT_EQ(tip(w), QString("none"));
}

// ---- Connection status ----

TEST_F(RoomEventsTest, TheConnectionStatusDrivesTheStatusLine) {
  struct Row {
    int status;
    bool host;
    const char* text;
    bool sticky;
    // 0 means that no leave signal is expected. Status 3 emits -1, which is non-zero and therefore
    // also serves as the condition for the check below.
    int closes;   // sig_room_levae's reason, 0 for none
    bool rehost;  // "meeting_host" written again
  } rows[] = {
      {0, false, "", false, 0, false},
      {1, false, "connecting", true, 0, false},
      {2, false, "reconnected", false, 0, false},
      {2, true, "reconnected", false, 0, true},
      {3, false, "", false, -1, false},
      {4, false, "", false, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.status << " host " << r.host);
    RoomWindow* w = joined(r.host);
    // A sticky text is put up first, so the rows that expect an empty line prove it was cleared.
    // For status 1 the text must come from the slot itself.
    if (r.status != 1)
      w->showStatusMsg("connecting", true);
    // Status 0 leaves the line untouched, so the text is taken down here to match the empty one
    // expected.
    if (r.status == 0)
      w->showStatusMsg(QString(), false);
    QSignalSpy leave(w, &RoomWindow::sig_room_levae);
    w->slot_onConnectionStatus(vexo::nyx::ConnectionStatus(r.status));
    EXPECT_EQ(tip(w), u8(r.text));
    EXPECT_EQ(tipSticky(w), r.sticky);
    EXPECT_EQ(leave.count(), r.closes ? 1 : 0);
    if (r.closes)
      EXPECT_EQ(leave.at(0).at(0).toInt(), r.closes);
    // The calls were cleared at the end of joined(), so a host write found here was made by the
    // reconnect and not by the join.
    EXPECT_EQ(room.calls().contains("updateAppData(meeting_host,ann)"),
              r.rehost);
    frame.reset();
  }
}

// ---- The real room id ----

TEST_F(RoomEventsTest, AnInviteNoticeRenamesTheMeetingOnlyToAPlainRoomId) {
  struct Row {
    // A std::string, because one row holds a NUL byte and gives its length of 4 explicitly; as a C
    // string it would shrink to "r2" and be accepted.
    std::string id;
    bool kept;
  } rows[] = {
      {"900200", true},
      {"Ab_9-x", true},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {"", false},
      {"../etc", false},
      {"a/b", false},
      {std::string("r2\0x", 4), false},
      {"r 2", false},
  };
  // Alternates the order of page and notice from row to row. The first three rows, whose ids are
  // accepted, cover both: the first and third create the page after the notice, the second before
  // it.
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    RoomWindow* w = joined(false);
    // The invite page comes when first asked for: before the notice or
    // after it, it invites to the id the notice left.
    const bool pageFirst = n++ % 2;
    if (pageFirst)
      ASSERT_NE(w->getInvitePage(), nullptr);
    w->slot_onOutgoingInviteStatusNotify(vexo::nyx::OutgoingInviteType(0),
                                         r.id, "sip:1",
                                         vexo::nyx::OutgoingStatus(3), "ok");
    const QString id = QString::fromStdString(r.id);
    // After a refusal the window still has "r1", the id the frame was built with.
    EXPECT_EQ(w->getRoomId(), r.kept ? id : QString("r1"));
    EXPECT_EQ(frame->realRoomId() == id, r.kept);
    EXPECT_EQ(settings->getRoomId() == id, r.kept);
    // The notice updates an existing page but must not create one.
    EXPECT_EQ(w->hasInvitePage(), pageFirst);
    ASSERT_NE(w->getInvitePage(), nullptr);
    const QString url = w->getInvitePage()->genJoinUrl();
    // Cuts the id out of the link: the part after "/j?id=" up to the next ampersand.
    EXPECT_EQ(url.section("/j?id=", 1).section('&', 0, 0),
              r.kept ? id : QString("r1"))
        << url.toStdString();
    frame.reset();
  }
}

// ---- Two windows of one meeting ----

TEST_F(RoomEventsTest, TwoWindowsOnTheRoomBusFollowEachOthersHostAndCommands) {
  // The whole scenario runs twice: once with a server that passes a write to the other side only,
  // once with one that also returns it to the sender.
  for (FakeRoomBus::Relay relay :
       {FakeRoomBus::Relay::Others, FakeRoomBus::Relay::All}) {
    SCOPED_TRACE(relay == FakeRoomBus::Relay::All ? "echo" : "no echo");
    // Run for the settings it creates. The frame is dropped at once, and the two windows below
    // take their parts directly from the bus.
    build();
    frame.reset();
    FakeRoomBus bus("ann@20", "bob@20", relay);
    nameSelf(bus.a, "ann@20", "Ann");
    nameSelf(bus.b, "bob@20", "Bob");
    auto ann = std::make_unique<RoomWindow>("r1", nullptr,
                                            bus.a.parts(settings.get()));
    auto bob = std::make_unique<RoomWindow>("r1", nullptr,
                                            bus.b.parts(settings.get()));
    ann->joinRoom("Ann", "ann", "", true);
    bob->joinRoom("Bob", "bob", "", false);
    bus.a.fire([](vexo::nyx::IRoom::IListener* l) { l->onJoinResult(0); });
    bus.b.fire([](vexo::nyx::IRoom::IListener* l) { l->onJoinResult(0); });
    auto settle = [&] {
      // One round delivers the bus traffic and then the windows' queued events. A slot may write
      // to the room in turn, so further rounds are needed for the answers to arrive.
      for (int i = 0; i < 3; ++i) {
        bus.drain();
        QCoreApplication::processEvents();
      }
    };
    settle();
    EXPECT_TRUE(ann->isHost());
    EXPECT_FALSE(bob->isHost());
    EXPECT_EQ(bob->getHostId(), QString("ann"));
    // An echoing server returned the write, which was swallowed once.
    EXPECT_EQ(ann->ownHostEcho(), relay == FakeRoomBus::Relay::Others);

    // The host puts all hands down; the host keeps its own.
    const QByteArray all =
        "eyJjbWQiOjEwMSwiY29udGVudCI6e30sImZyb21Vc2VySWQiOiJhbm4ifQ==";
    bus.a.sendPublicData(all.constData(), unsigned(all.size()));
    const QByteArray one =
        "eyJjbWQiOjEwMCwiZnJvbVVzZXJJZCI6ImFubiIsImNvbnRlbnQiOnsidXNlcklkIjoiYm9iIn19";
    bus.a.sendPrivateData(one.constData(), unsigned(one.size()), "bob@20");
    settle();
    // One put-down came on the public channel and one on the private channel, which makes two.
    EXPECT_EQ(bob->handsPutDown(), 2);
    EXPECT_EQ(ann->handsPutDown(), 0);

    // Another participant named host while the first still waits for an
    // echo: the notice is handled, not taken for the echo.
    bus.b.updateAppData("meeting_host", "bob");
    settle();
    EXPECT_FALSE(ann->isHost());
    EXPECT_EQ(ann->getHostId(), QString("bob"));
    // Bob's own window learns of the write only if the server returns it to the sender. Without an
    // echo he is host in ann's window but not in his own.
    EXPECT_EQ(bob->isHost(), relay == FakeRoomBus::Relay::All);

    // The lock reaches the participant with its tip, the host without.
    ann->updateRoomAppData("meeting_lock", "true");
    settle();
    EXPECT_EQ(bob->getTipsMsg()->text(),
              relay == FakeRoomBus::Relay::All ? QString() : u8("会议锁定"));
    ann.reset();
    bob.reset();
  }
}

// ---- Threads ----

TEST_F(RoomEventsTest, RoomCallsFromTheSdkThreadNeverReachAGoneWindow) {
  // The outcome depends on how the threads interleave, so the scenario is repeated. Even rounds
  // join as host, odd rounds as participant.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    RoomWindow* w = build();
    const int before = room.delivered();
    // The room keeps calling while the window joins, leaves and dies.
    auto burst = [this] {
      // Five fires of five listener calls make 25 calls per burst, mixing notices that change
      // state, show text and end the meeting.
      for (int i = 0; i < 5; ++i) {
        room.fire([](vexo::nyx::IRoom::IListener* l) {
          l->onAppDataNotify("meeting_lock", "true");
          const char text[] = "eyJjbWQiOjEwMX0=";
          // The array's size includes the terminating NUL, which is subtracted so that only the
          // text is sent.
          l->onPublicData(text, sizeof text - 1, "host@20");
          l->onConnectionStatus(vexo::nyx::ConnectionStatus(1));
          l->onAppDataNotify("meeting_host", "bob");
          l->onLeaveIndication(0, "server");
        });
      }
    };
    // Fired before joinRoom, so calls may already be on their way while the window is still
    // joining.
    burst();
    room.fire([](vexo::nyx::IRoom::IListener* l) { l->onJoinResult(0); });
    w->joinRoom("Ann", "ann", "", round % 2 == 0);
    QCoreApplication::processEvents();
    burst();
    w->LeavRoom();
    QCoreApplication::processEvents();
    burst();
    frame.reset();
    // The window is gone at this point. The calls must find no listener, since one left behind
    // would point into freed memory.
    burst();
    // Lets the fired calls finish before the listener and the count are looked at.
    room.drain();
    // Queued events of the gone window were dropped with it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(room.hasListener());
    EXPECT_GE(room.delivered(), before);
  }
}

}  // namespace
