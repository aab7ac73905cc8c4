// The room-wide roles of the room window: who is host, who is focused and
// who is lecturer, as the window writes them into the room's application
// data.

#include <memory>
#include <utility>
#include <vector>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "panels/crecord_manager.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/video/c_video_page.h"
#include "room/window/room_window.h"
#include "shell/setting_manager.h"
#include "testing/fake_room.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"

namespace {

const QString kOwn = "me@20";

// Runs a real RoomWindow on a FakeRoom. The fake logs the calls made on it, and the tests read the
// published roles from that log through writesOf.
class RoomRolesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    setEngineFace(&engine);
  }
  void TearDown() override {
    // The window goes first, so that its destructor still finds the engine face set.
    window.reset();
    setEngineFace(nullptr);
  }
  // Replaces the settings manager before it builds the window. A window from an earlier round was
  // built on the old manager, so loops must reset the window before they call this again.
  RoomWindow* build(bool host, bool avc = false) {
    const QString path = dir.filePath("setting.ini");
    { QSettings s(path, QSettings::IniFormat); }
    settings = std::make_unique<CSettingManager>(path, &settingsEngine);
    settings->load();
    ParamInfo params;
    params.is_auto_avc_mode = avc;
    // Has to precede the window's construction, which is handed these settings.
    settings->updateRoomParams(params);
    room.audio.selfId = kOwn.toStdString();
    window =
        std::make_unique<RoomWindow>("r1", nullptr, room.parts(settings.get()));
    window->setInitialHost(kOwn, host);
    // Drops the calls made while building, so writesOf sees only what the test itself causes.
    room.clearCalls();
    return window.get();
  }
  // Sets the checked state of the very button chooseLecturer reads for the own user.
  void setOwnMicrophone(bool on) {
    window->getFrameToolbar()
        ->findChild<QToolButton*>("microphone")
        ->setChecked(on);
  }
  void openMicrophone(const char* uid) {
    room.audio.remoteStatus[uid] = vexo::nyx::ds_published;
  }
  // The application data writes of |key| since the last clearCalls.
  QStringList writesOf(const QString& key) const {
    QStringList out;
    // The comma ends the key, so a longer key with the same beginning doesn't match.
    const QString prefix = "updateAppData(" + key + ",";
    for (const QString& call : room.calls()) {
      // The call "updateAppData(meeting_host,u2@20)" yields "u2@20"; chopped(1) drops the closing
      // bracket. A write of an empty value yields an empty entry, which tells clearing a key from
      // not writing it.
      if (call.startsWith(prefix))
        out << call.mid(prefix.size()).chopped(1);
    }
    return out;
  }
  QString lecturer() const {
    return QString::fromStdString(
        window->getVideoPage()->lecturerVideo().userId);
  }

  QTemporaryDir dir;
  RecordingEngineFace settingsEngine;
  RecordingEngineFace engine;
  RecordingBoxPresenter boxes;
  std::unique_ptr<CSettingManager> settings;
  FakeRoom room;
  // Declared last and so destroyed first, before the settings and the fake room it was built with.
  std::unique_ptr<RoomWindow> window;
};

// ---- The host ----

TEST_F(RoomRolesTest, SetHostMovesTheRoleAndWritesIt) {
  struct Case {
    const char* name;
    bool hostBefore;
    bool avc;
    QString target;
    bool hostAfter;
    bool echo;
    bool monitoringAfter;
  };
  // Level monitoring is on before each call. It stays on in just one row: the own user becoming
  // host outside AVC mode.
  const std::vector<Case> cases = {
      {"to another", true, false, "u2@20", false, false, false},
      {"to another in AVC", true, true, "u2@20", false, false, false},
      {"to the own user", false, false, kOwn, true, true, true},
      {"to the own user in AVC", false, true, kOwn, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomWindow* w = build(c.hostBefore, c.avc);
    // Switched on after the build, so that a stop by setHost shows.
    room.audio.monitoring = true;
    w->setHost(c.target);
    EXPECT_EQ(w->isHost(), c.hostAfter);
    EXPECT_EQ(w->getHostId(), c.target);
    EXPECT_TRUE(w->isHostUser(c.target));
    // "U2@20" must not pass for "u2@20": ids are compared with their case.
    EXPECT_FALSE(w->isHostUser(c.target.toUpper()));
    EXPECT_EQ(w->ownHostEcho(), c.echo);
    EXPECT_EQ(room.audio.monitoring, c.monitoringAfter);
    // Comparing the whole list also proves that the role is written once.
    EXPECT_EQ(writesOf("meeting_host"), QStringList{c.target});
    window.reset();
  }
}

TEST_F(RoomRolesTest, HandingTheHostAwayStopsTheOwnRecording) {
  room.screenRecorder.screens.push_back(
      FakeScreenRecorder::screen("1", "Desktop"));
  for (const bool toOther : {false, true}) {
    SCOPED_TRACE(toOther ? "to another" : "to the own user");
    // The window starts as host when the role will be given away and as participant when it will
    // be received, so both rounds really change the role.
    RoomWindow* w = build(!toOther);
    CRecordManager* record = w->getRecordManager();
    ASSERT_NE(record, nullptr);
    record->slot_startRecord();
    // Without a running recording the round that expects a stop would pass for the wrong reason.
    ASSERT_TRUE(record->isRecording());
    w->setHost(toOther ? "u2@20" : kOwn);
    EXPECT_EQ(record->isRecording(), !toOther);
    window.reset();
  }
}

// ---- The lecturer ----

TEST_F(RoomRolesTest, TheHostPicksTheLecturerFromTheLevels) {
  using Levels = std::vector<std::pair<int, const char*>>;
  struct Case {
    const char* name;
    Levels first;   // chooses the lecturer before (empty: none)
    Levels levels;  // own user first, then report order
    bool ownMic;
    QString expected;  // the lecturer after; written when it changed
  };
  // In the cases about levels 2, 3 and 4, u2@20 is first chosen at 7, but its level in the second
  // report decides. Only in the last case is it missing there, so the stored 2 counts, and 4 - 2
  // is less than 3.
  const std::vector<Case> cases = {
      {"a tie goes to the own user",
       {},
       {{5, "me@20"}, {5, "u2@20"}},
       true,
       kOwn},
      {"a tie with the own microphone closed changes nothing",
       {},
       {{5, "me@20"}, {5, "u2@20"}},
       false,
       ""},
      {"a tie among others goes to the first reported",
       {},
       {{0, "me@20"}, {6, "u2@20"}, {6, "u3@20"}},
       true,
       "u2@20"},
      {"a closed microphone is never chosen",
       {},
       {{0, "me@20"}, {8, "u4@20"}},
       true,
       ""},
      {"at 3 the lecturer gives way to any louder speaker",
       {{0, "me@20"}, {7, "u2@20"}},
       {{0, "me@20"}, {4, "u3@20"}, {3, "u2@20"}},
       true,
       "u3@20"},
      {"at 2 only to one at least 3 louder",
       {{0, "me@20"}, {7, "u2@20"}},
       {{0, "me@20"}, {4, "u3@20"}, {2, "u2@20"}},
       true,
       "u2@20"},
      {"at 2 one 3 louder takes over",
       {{0, "me@20"}, {7, "u2@20"}},
       {{0, "me@20"}, {5, "u3@20"}, {2, "u2@20"}},
       true,
       "u3@20"},
      {"at 4 nobody takes over",
       {{0, "me@20"}, {7, "u2@20"}},
       {{0, "me@20"}, {9, "u3@20"}, {4, "u2@20"}},
       true,
       "u2@20"},
      {"an absent lecturer keeps the level it was chosen at",
       {{0, "me@20"}, {2, "u2@20"}},
       {{0, "me@20"}, {4, "u3@20"}},
       true,
       "u2@20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(true);
    setOwnMicrophone(c.ownMic);
    // u4@20 is left out on purpose: it is the loud speaker whose microphone is closed.
    for (const char* uid : {"u2@20", "u3@20"})
      openMicrophone(uid);
    // Equal levels keep the order in which they are inserted, so a tie goes to whoever the case
    // lists first.
    auto map = [](const Levels& levels) {
      AudioLevelMap m;
      for (const auto& l : levels)
        m.emplace(l.first, l.second);
      return m;
    };
    QStringList expectedWrites;
    if (!c.first.empty()) {
      window->chooseLecturer(map(c.first));
      expectedWrites << lecturer();
    }
    window->chooseLecturer(map(c.levels));
    EXPECT_EQ(lecturer(), c.expected);
    // A second write is expected only if the lecturer changes: u2@20 followed by u3@20 gives two
    // entries, u2@20 kept gives one. On an empty list value(0) is an empty string, so a first
    // choice is counted too.
    if (!c.expected.isEmpty() && expectedWrites.value(0) != c.expected)
      expectedWrites << c.expected;
    EXPECT_EQ(writesOf("conference_lecturer"), expectedWrites);
    window.reset();
  }
}

TEST_F(RoomRolesTest, AParticipantNeverWritesTheLecturer) {
  build(false);
  setOwnMicrophone(true);
  openMicrophone("u2@20");
  // A host would choose u2@20 here, as it is loudest and its microphone is open. Only the missing
  // host role prevents it.
  window->chooseLecturer({{9, "u2@20"}, {0, kOwn.toStdString()}});
  window->clearLecturer();
  EXPECT_TRUE(writesOf("conference_lecturer").isEmpty());
  EXPECT_TRUE(lecturer().isEmpty());
}

TEST_F(RoomRolesTest, TheLecturerGoesWhenItsMicrophoneCloses) {
  build(true);
  openMicrophone("u2@20");
  window->chooseLecturer({{6, "u2@20"}, {0, kOwn.toStdString()}});
  ASSERT_EQ(lecturer(), "u2@20");
  room.clearCalls();
  // Another user's microphone closing must leave the lecturer and the room data alone.
  window->clearLecturerIfMicClosed("u3@20");
  EXPECT_EQ(lecturer(), "u2@20");
  EXPECT_TRUE(writesOf("conference_lecturer").isEmpty());
  window->clearLecturerIfMicClosed("u2@20");
  EXPECT_TRUE(lecturer().isEmpty());
  // One write with an empty value, which clears the key for the room.
  EXPECT_EQ(writesOf("conference_lecturer"), QStringList{""});
}

// ---- Focus and leaving ----

TEST_F(RoomRolesTest, FocusIsClearedByTheHostOrByTheFocusedUser) {
  struct Case {
    const char* name;
    bool host;
    QString focused;
    bool writes;
  };
  // Host and focused user are varied apart, because either one is enough for the write.
  const std::vector<Case> cases = {
      {"the host clears anyone's focus", true, "u2@20", true},
      {"a participant clears its own focus", false, kOwn, true},
      {"a participant leaves another's focus alone", false, "u2@20", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.host);
    window->getVideoPage()->setFocusVideo("cam", c.focused.toStdString(), "n");
    window->clearFocusVideo();
    EXPECT_EQ(writesOf("meeting_focusVideo"),
              c.writes ? QStringList{""} : QStringList());
    window.reset();
  }
}

// Goes the long way through the video page's stop, which calls back into the window for each mark
// the own user holds. In the last row nobody is focused, so even the host writes no focus.
TEST_F(RoomRolesTest, LeavingReleasesOnlyTheRolesTheOwnUserHolds) {
  struct Case {
    const char* name;
    bool host;
    QString focused;
    bool lecturer;  // the own user is the lecturer
    QStringList focusWrites;
    QStringList lecturerWrites;
  };
  const std::vector<Case> cases = {
      {"a focused participant", false, kOwn, false, {""}, {}},
      {"someone else focused", false, "u2@20", false, {}, {}},
      {"the host as lecturer", true, "", true, {}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.host);
    if (!c.focused.isEmpty())
      window->getVideoPage()->setFocusVideo("cam", c.focused.toStdString(),
                                            "n");
    if (c.lecturer) {
      setOwnMicrophone(true);
      // The own user is chosen only with the toolbar's microphone checked, hence the line before.
      window->chooseLecturer({{5, kOwn.toStdString()}});
      ASSERT_EQ(lecturer(), kOwn);
    }
    // Removes the write that made the own user lecturer, leaving only the writes of the release.
    room.clearCalls();
    window->releaseOwnRoles();
    EXPECT_EQ(writesOf("meeting_focusVideo"), c.focusWrites);
    EXPECT_EQ(writesOf("conference_lecturer"), c.lecturerWrites);
    window.reset();
  }
}

}  // namespace
