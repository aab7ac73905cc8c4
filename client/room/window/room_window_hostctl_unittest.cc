// The context menu of views and participant rows and the host controls:
// which entries a role sees, the conference requests as the library's
// simulation journals them, the web-service requests, the locked and
// focus video, host transfer, the meeting lock, the bit-rate title, the
// layouts and the mixed recording; a view or the window going while the
// menu runs; notices and replies from other threads meanwhile.

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "agents/conference_agent.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "mxsdk/mx_call.h"
#include "mxsdk/mxsdk.h"
#include "mxsdk/testing/mxsim.h"
#include "nyx/nyx_local_record.h"
#include "panels/c_shared_page.h"
#include "panels/clive_page.h"
#include "panels/crecord_manager.h"
#include "room/pages/c_remote_title_lab.h"
#include "room/pages/c_screen_page.h"
#include "widgets/c_tips_msg.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/record_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_page.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "room/window/c_users_page.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "shell/app_dir.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_room.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// The own user's id is the account before the "@" and a device code after it. SetUp() signs in
// with the same account, "me", so requests that leave out the own user can match on the account
// alone.
const QString kOwn = "me@20";

// The menu's translation keys, each with a text of its own.
const char kTexts[] = R"({
  "nyx3.meeting.menu.close_local_video": "own camera off",
  "nyx3.meeting.menu.open_local_video": "own camera on",
  "nyx3.meeting.menu.stop_local_audio": "own mic off",
  "nyx3.meeting.menu.open_local_audio": "own mic on",
  "nyx3.meeting.menu.self_rename": "rename",
  "nyx3.meeting.menu.close_remote_video": "camera off",
  "nyx3.meeting.menu.open_remote_video": "camera on",
  "nyx3.meeting.menu.close_remote_audio": "mic off",
  "nyx3.meeting.menu.open_remote_audio": "mic on",
  "nyx3.meeting.tip.sharing.select_video_fail": "sharing, no lock",
  "nyx3.meeting.tip.sharing.set_focus_video_fail": "focused, no lock",
  "nyx3.meeting.tip.set_focus_video": "no camera to focus",
  "nyx3.meeting.tip.set_focus_video_confirm": "focus?",
  "nyx3.meeting.tip.transfer_host_confirm": "transfer?",
  "nyx3.meeting.show_bitstream": "show rates",
  "nyx3.meeting.hide_bitstream": "hide rates"
})";

// A room whose application data writes answer as the test says.
class HostRoom : public FakeRoom {
 public:
  // The base class journals the write before the scripted result is returned, so writesOf() lists
  // a write even when it failed. The "the write fails" case of the focus test depends on this.
  int updateAppData(const std::string& key, const std::string& value) override {
    FakeRoom::updateAppData(key, value);
    return appDataResult;
  }
  // The result of every later write, 0 being success. makeSettings() puts it back to 0, so a
  // failure scripted for one case doesn't reach the next.
  std::atomic<int> appDataResult{0};
};

// The room's mix recorder and its module, journalling the calls.
class FakeMixRecorder : public vexo::nyx::IMixRecorder {
 public:
  std::string getFileName() override { return file; }
  // Keeps the path so that a test can compare it with the window's mixRecordPath(). Only the bare
  // call name is journalled, because the path differs from run to run.
  int initKvfFile(const std::string& f) override {
    file = f;
    calls << "initKvfFile";
    return 0;
  }
  // Not journalled. The mix test compares the whole call list exactly, so a call journalled here
  // would have to be added to its expectation; the video methods below are silent in the same way.
  int setBackgroud(const std::string&) override { return 0; }
  int setMixerSize(int w, int h) override {
    calls << QString("setMixerSize(%1,%2)").arg(w).arg(h);
    return 0;
  }
  int addMetaData(const std::string& k, const std::string& v) override {
    calls << QString("addMetaData(%1,%2)")
                 .arg(QString::fromStdString(k), QString::fromStdString(v));
    return 0;
  }
  int addmodVideo(const std::string&, int, float, float, float, float) override {
    return 0;
  }
  void removeVideo(const std::string&) override {}
  void clearVideos() override {}
  int start() override {
    calls << "start";
    return 0;
  }
  int pause() override {
    calls << "pause";
    return 0;
  }
  int stop() override {
    calls << "stop";
    return 0;
  }
  std::string file;
  QStringList calls;
};

// A record module in which only the mix recorder does anything; the other methods return neutral
// values. The recorder is a member, so the pointer handed out is valid only as long as this
// object, and a window using it has to go first.
class FakeLocalRecord : public vexo::nyx::IMLocalRecord {
 public:
  vexo::nyx::IRoom* getRoom() override { return nullptr; }
  vexo::nyx::IMUserManager* getUserManager() override { return nullptr; }
  bool isSelfUser(const vexo::UserId&) override { return false; }
  bool isSelfDevice(const vexo::DeviceId&) override { return false; }
  vexo::UserId getOwnerId(const vexo::DeviceId&) override { return {}; }
  vexo::String getOwnerName(const vexo::DeviceId&) override { return {}; }
  int createRecorder(StreamOut*, const std::string&, bool) override { return 0; }
  int createRecorder(const std::string&, const std::string&, bool) override {
    return 0;
  }
  int selectVideo4Recorder(const std::string&, const std::string&) override {
    return 0;
  }
  int selectAudio4Recorder(const std::string&, const std::string&) override {
    return 0;
  }
  int selectAllAudio4Recorder(const std::string&) override { return 0; }
  int selectAllAudioWithoutMe4Recorder(const std::string&) override { return 0; }
  int stopRecorder(const std::string&) override { return 0; }
  int stopRecorderAll() override { return 0; }
  vexo::nyx::IMixRecorder* getMixRecorder() override {
    ++mixRecorderCalls;
    return &mix;
  }
  FakeMixRecorder mix;
  int mixRecorderCalls = 0;
};

// A member of a journalled member array: id, id type, device code.
struct Member {
  // The account without its device part: the id "bob@20" arrives here as "bob".
  std::string id;
  int idType;
  // The number after the "@", so 20 for "bob@20" and 0 for an id without one. Invitations are
  // expected to carry 3 whatever the id says: "bob@0" and "zed@20" both give 3.
  int device;
  bool operator==(const Member& o) const {
    return id == o.id && idType == o.idType && device == o.device;
  }
};

// Lets a failed comparison print a member as "bob/2/20" rather than as raw bytes. It has to stay
// in Member's namespace, where the test library finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Member& m) {
  return os << m.id << "/" << m.idType << "/" << m.device;
}

// The entries of an array of |stride|-byte member records: a 260-byte id
// followed by the id type and the device code.
std::vector<Member> members(const std::string& bytes, size_t stride) {
  // Only the first 268 bytes of a record are read, and the stride skips the rest: 268 for kick and
  // media-control arrays, 788 for invitations. With 536 bytes and a stride of 268 the loop reads
  // at 0 and 268 and stops, giving two members. An empty array gives none, and a tail shorter than
  // 268 bytes is ignored.
  std::vector<Member> out;
  for (size_t at = 0; at + 268 <= bytes.size(); at += stride) {
    Member m;
    // Reads up to the first zero byte, so the id must be terminated within its 260 bytes.
    m.id = std::string(bytes.c_str() + at);
    // Copied rather than read through an int pointer, since nothing guarantees that a position
    // inside a string's bytes is aligned for an int.
    std::memcpy(&m.idType, bytes.data() + at + 260, 4);
    std::memcpy(&m.device, bytes.data() + at + 264, 4);
    out.push_back(m);
  }
  return out;
}

// A journalled media-control request.
struct Control {
  // Tells which id a request was addressed to. build() gives the conference "conf-7" and the room
  // "r1", and the tests expect microphone requests on the first, camera and share requests on the
  // second.
  std::string confId;
  std::vector<Member> members;
  // The codes the tests expect: 2 closes and 3 opens a microphone, 12 closes and 13 opens a
  // camera, 22 stops a share.
  int action;
};

// A test calls build() for a bare window or buildFramed() for one inside a frame, scripts the
// fakes, and then opens a menu or calls a slot. Journals are emptied at the end of both builders,
// so what a test counts was caused by its own steps.
class HostControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(mxsim::SignIn("me"), 0);
    mxsim::Reset();
    setEngineFace(&engine);
    // Signals emitted on another thread reach the window as queued calls, and Qt can queue an
    // argument only if its type is registered. The last test emits such replies from a thread.
    registerRoomWindowMetaTypes();
    // The book knows bob alone, as "Bob B". Invitations and disconnects for bob can therefore fall
    // back on that name, while zed has no entry and shows what happens without one.
    ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(
        R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
            "usersInfo":[{"id":5,"departId":0,"userId":"bob","name":"Bob B"}]})"));
    // The text file belongs under the application's data path, not in the temporary directory,
    // because setStringVarsFile() is given a path relative to it. QFile doesn't create missing
    // folders, hence the mkpath().
    QDir().mkpath(getDataPath() + "custom");
    QFile file(getDataPath() + "custom/hostctl_texts.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTexts);
    file.close();
    // The text file is a process-wide setting, so the old name is kept for TearDown() to put back.
    oldTexts = getStringVarsFile();
    setStringVarsFile("custom/hostctl_texts.json");
  }
  // The order matters. Frame and window go first, as they were handed pointers into the room and
  // the settings. Then the library is brought to rest and shut down, processEvents() delivers what
  // is still queued, and only after that is the engine face taken away.
  void TearDown() override {
    frame.reset();
    window.reset();
    // buildFramed() leaves pointers to this fixture's room and settings in a global. Emptying it
    // keeps a frame of a later test from picking them up.
    setRoomWindowParts(RoomWindowParts());
    setStringVarsFile(oldTexts);
    mxsim::WaitIdle();
    Logout();
    MXSDK_UnInitialize();
    mxsim::Reset();
    QCoreApplication::processEvents();
    setEngineFace(nullptr);
  }
  // Writes a fresh settings file, loads it into a new manager and puts the fakes back to their
  // starting state. The old manager is destroyed here, so a window from an earlier build must
  // already be gone; that is why the table tests end each case with window.reset().
  void makeSettings(bool avc, bool remoteControl = false,
                    const QString& videoSize = QString()) {
    const QString path = dir.filePath("setting.ini");
    // Without this the video size written by one case would still be in the file for a later case
    // that gives none.
    QFile::remove(path);
    {
      // The enclosing block ends the QSettings object before load() runs, and its destructor is
      // what puts the values on disk.
      QSettings s(path, QSettings::IniFormat);
      // "1280x720" is split at the "x" into width 1280 and height 720. An empty string writes
      // neither key, which leaves the choice to the manager's own default.
      if (!videoSize.isEmpty()) {
        s.setValue("setting/videoWidth", videoSize.section('x', 0, 0).toInt());
        s.setValue("setting/videoHeight", videoSize.section('x', 1, 1).toInt());
      }
      s.setValue("setting/init_site", "https://meet.example");
      s.setValue("setting/scRecordedFilesPath", dir.filePath("records"));
    }
    settings = std::make_unique<CSettingManager>(path, &settingsEngine);
    settings->load();
    settings->setSessionId("sess-1");
    ParamInfo params;
    params.is_auto_avc_mode = avc;
    params.is_remote_control_on = remoteControl;
    settings->updateRoomParams(params);
    // What one case of a table scripted is gone for the next.
    room.audio.remoteStatus.clear();
    room.audio.calls.clear();
    room.video.owners.clear();
    room.screen.owners.clear();
    room.screen.published.clear();
    room.appDataResult = 0;
    // All three fakes must agree on who the own user is, because the window may ask any of them.
    room.users.selfId = kOwn.toStdString();
    room.video.selfUser = kOwn.toStdString();
    room.audio.selfId = kOwn.toStdString();
  }
  // Makes a window without a frame. The host role and the conference id are set before the
  // journals are emptied, so calls made while setting up don't count in a test.
  RoomWindow* build(bool host, bool avc = false, bool remoteControl = false,
                    const QString& videoSize = QString()) {
    makeSettings(avc, remoteControl, videoSize);
    window = std::make_unique<RoomWindow>("r1", nullptr,
                                          room.parts(settings.get()));
    window->setInitialHost(kOwn, host);
    Agent_ConfInfo info;
    info.confId = "conf-7";
    window->setConfInfo(info);
    // Stands in for the menu's own event loop. The runner is called while the menu exists, notes
    // the entries first and then runs the test's step, so `shown` is filled even when that step
    // closes the menu or destroys the window.
    window->setMenuRunner([this](QMenu* menu, const QPoint&) {
      shown = entries(menu);
      // Calling an empty std::function throws, and many tests open a menu without a step of their
      // own.
      if (during)
        during(menu);
    });
    room.clearCalls();
    mxsim::Reset();
    return window.get();
  }
  // A frame around a window on the same room (the bit-rate title, the
  // layouts and the lock's expired sign-in need one).
  RoomWindow* buildFramed(bool host) {
    // The frame creates its room window itself, so the parts must be in place before the frame is
    // constructed. `window` stays null here: helpers that go through it, such as view(), choose()
    // and publishCamera(), can't be used, and no menu runner is set.
    makeSettings(false);
    setRoomWindowParts(room.parts(settings.get()));
    frame = std::make_unique<CWndManger>("r1");
    RoomWindow* w = frame->getRoomWindow();
    w->setInitialHost(kOwn, host);
    room.clearCalls();
    mxsim::Reset();
    return w;
  }
  // Asking again for the same user returns the view already there unless it was deleted. An empty
  // name leaves the old text alone, but the camera id is always written, so a call without one
  // clears it, and focusing a view needs one.
  CVideoView* view(const QString& uid, const QString& name = QString(),
                   const std::string& camera = std::string()) {
    CVideoView* v = window->getVideoPage()->findOrCreateView(uid, QString());
    if (!name.isEmpty())
      v->SetVideoText(name);
    v->setDeviceIdText(camera);
    return v;
  }
  // The entries of a menu: text, and "[checkable]" or "[hidden]".
  static QStringList entries(QMenu* menu) {
    // Both marks are appended in a fixed order, checkable before hidden, and the tables compare
    // whole strings. A hidden entry still appears, as "关闭共享 [hidden]", which keeps it distinct
    // from an entry that was not added at all.
    QStringList out;
    for (QAction* a : menu->actions()) {
      QString e = a->text();
      if (a->isCheckable())
        e += " [checkable]";
      if (!a->isVisible())
        e += " [hidden]";
      out << e;
    }
    return out;
  }
  // A missing entry marks the test as failed but doesn't end it, so choose() checks the pointer
  // before triggering.
  static QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
      if (a->text() == text)
        return a;
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
  }
  // Opens the menu of |v| and chooses |text| in it.
  void choose(CVideoView* v, const QString& text) {
    // The step runs inside slot_rightclicked(), which returns only after the runner has. It is
    // cleared afterwards so that the next menu a test opens doesn't trigger the same entry again.
    during = [text](QMenu* menu) {
      if (QAction* a = entry(menu, text))
        a->trigger();
    };
    window->slot_rightclicked(v);
    during = nullptr;
  }
  // Runs |work| while the menu of |v| is open (with |v| current).
  void whileOpen(CVideoView* v, std::function<void()> work) {
    // The window has a current view only while its menu runs; the tests find currentView() null
    // afterwards. Slots that act on the current view, such as slots_lockview() or
    // slots_kickUseEx(), must therefore be called from inside the menu.
    during = [work](QMenu*) { work(); };
    window->slot_rightclicked(v);
    during = nullptr;
  }
  std::vector<Control> controls() const {
    std::vector<Control> out;
    for (const mxsim::Row& row : mxsim::JournalOf("ConferenceMediaControl")) {
      EXPECT_EQ(row.number(1), 0);  // unchangable
      EXPECT_EQ(row.number(2), 0);  // bAllMember
      // The count passed beside the array must match the records found in it, otherwise the
      // library would read too few members or run past the end.
      EXPECT_EQ(size_t(row.number(4)), members(row.text(3), 268).size());
      out.push_back({row.text(0), members(row.text(3), 268), int(row.number(5))});
    }
    return out;
  }
  QStringList writesOf(const QString& key) const {
    QStringList out;
    // For "updateAppData(meeting_lock,true)" the prefix ends after the comma, mid() leaves "true)"
    // and chopped(1) drops the bracket. Writing an empty value yields one empty string, so a
    // cleared key, {""}, differs from no write at all, {}.
    const QString prefix = "updateAppData(" + key + ",";
    for (const QString& call : room.calls()) {
      if (call.startsWith(prefix))
        out << call.mid(prefix.size()).chopped(1);
    }
    return out;
  }
  QString tipText() const {
    return window->getTipsMsg()->findChild<QLabel*>("tipMsg_lable")->text();
  }
  // setChecked() changes the state without emitting clicked(), so the button's state is set up
  // without the effect of a user's click. The assertion leaves only this helper, and the calling
  // test goes on.
  void setToolbarButton(QWidget* bar, const char* name, bool on) {
    QToolButton* b = bar->findChild<QToolButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->setChecked(on);
  }
  // The owner is entered before the window is told, so a lookup made during the notification
  // already finds the user.
  void publishCamera(const std::string& id, const QString& uid) {
    room.video.owners[id] = {uid.toStdString(), "N"};
    window->onCameraPublishChanged(id, true);
  }
  // Here too the owner is known before the notice. This fills only the owner table; the lock test
  // uses the separate `published` list instead.
  void shareScreenOf(const QString& uid) {
    vexo::nyx::ScreenWindow screen;
    screen.id = "screen-1";
    room.screen.owners[screen.id] = uid.toStdString();
    window->getScreenPage()->slot_onPublishScreenNotify(screen);
  }

  QTemporaryDir dir;
  QString oldTexts;
  RecordingEngineFace settingsEngine;
  RecordingEngineFace engine;
  // Answers message boxes without showing them: `result` is the answer, 1 for yes and 0 for no,
  // and `boxes` collects the texts. Tests clear the list when earlier steps may have asked
  // something.
  RecordingBoxPresenter boxes;
  // Settings and room are declared before window and frame, so they are also destroyed after them.
  std::unique_ptr<CSettingManager> settings;
  HostRoom room;
  std::unique_ptr<RoomWindow> window;
  std::unique_ptr<CWndManger> frame;
  QStringList shown;
  // The step the menu runner performs while the menu is open. A step may open another menu, in
  // which case the runner calls it again from within itself.
  std::function<void(QMenu*)> during;
};

// ---- Which entries ----

TEST_F(HostControlsTest, EntriesFollowHostSelfMemberAvcShareModeAndSharer) {
  // The table fixes how a view's user id selects the entries. For a host the own id gives the two
  // device entries and rename, an id ending in "@0" gives invite and remove, and any other id,
  // even one without an "@", counts as joined. A participant gets entries on the own view only.
  struct Case {
    const char* name;
    bool host;
    bool avc;
    QString uid;
    bool cameraOrMicOn;  // the own toolbar's buttons, or the other's devices
    bool shareMode;
    QString sharer;
    QStringList entries;
  };
  // Entries that would switch another user's device on are checkable, those that would switch it
  // off are not. The own entries are plain in both states.
  const QStringList joinedOff = {"camera on [checkable]", "mic on [checkable]"};
  // The entry to stop a share has three outcomes. Without share mode it is present but hidden, in
  // share mode it is visible on the sharer's view, and on another user's view it is left out.
  const std::vector<Case> cases = {
      {"host, own view, devices on", true, false, kOwn, true, false, "",
       {"own camera off", "own mic off", "rename"}},
      {"host, own view, devices off", true, false, kOwn, false, false, "",
       {"own camera on", "own mic on", "rename"}},
      {"host, member not joined", true, false, "bob@0", false, false, "",
       {u8("邀请"), u8("移出")}},
      {"host, other, devices on, no share", true, false, "bob@20", true, false,
       "",
       {"camera off", "mic off", u8("关闭共享 [hidden]"), u8("断开连接"),
        u8("踢出")}},
      {"host, other sharing", true, false, "bob@20", false, true, "bob@20",
       joinedOff + QStringList{u8("关闭共享"), u8("断开连接"), u8("踢出")}},
      {"host, another shares", true, false, "bob@20", false, true, "carol@20",
       joinedOff + QStringList{u8("断开连接"), u8("踢出")}},
      {"host, an id without @ is joined", true, false, "bob", false, false, "",
       joinedOff + QStringList{u8("关闭共享 [hidden]"), u8("断开连接"),
                               u8("踢出")}},
      {"host, an id ending in @0 without account", true, false, "@0", false,
       false, "", {u8("邀请"), u8("移出")}},
      {"participant, other", false, false, "bob@20", true, false, "", {}},
      {"participant, member", false, false, "bob@0", false, false, "", {}},
      {"participant, own view", false, false, kOwn, false, false, "",
       {"own camera on", "own mic on", "rename"}},
      {"participant, own view, AVC", false, true, kOwn, true, false, "",
       {"own camera off", "own mic off", "rename"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomWindow* w = build(c.host, c.avc);
    for (const char* name : {"sc_locacamera", "sc_microphone"})
      setToolbarButton(w->getScreenToolbar(), name, c.uid == kOwn && c.cameraOrMicOn);
    // For another user the camera state comes from the published camera's owner and the microphone
    // state from the audio module's remote status, so both have to be scripted. The own state is
    // read from the screen toolbar's buttons instead.
    if (c.uid != kOwn && c.cameraOrMicOn) {
      publishCamera("cam-b", c.uid);
      room.audio.remoteStatus[c.uid.toStdString()] = vexo::nyx::ds_published;
    }
    if (c.shareMode)
      w->slot_close_sharepage();  // not sharing itself: the mode turns on
    ASSERT_EQ(w->isScreenShareMode(), c.shareMode);
    if (!c.sharer.isEmpty())
      shareScreenOf(c.sharer);
    // A marker the runner must overwrite. The participant cases expect an empty list, which shows
    // that the menu was run without entries and not that the runner was skipped.
    shown = QStringList{"not shown"};
    w->slot_rightclicked(view(c.uid));
    EXPECT_EQ(shown, c.entries);
    EXPECT_EQ(w->currentView(), nullptr);
    // The menu must be gone as soon as the slot returns, as no events are processed here that
    // could delete it later.
    EXPECT_TRUE(w->findChildren<QMenu*>("WndMenu").isEmpty());
    window.reset();
  }
}

TEST_F(HostControlsTest, TheMenuOpensAtTheCursorUnlessItWouldPassTheRightEdge) {
  RoomWindow* w = build(true);
  w->setGeometry(100, 50, 800, 600);
  CVideoView* bob = view("bob@20");
  QPoint at;
  int width = 0;
  // Replaces the runner set by build(), so `shown` and `during` play no part in this test.
  w->setMenuRunner([&](QMenu* menu, const QPoint& p) {
    at = p;
    width = menu->sizeHint().width();
  });
  // With the geometry above, the edge is at 100 + 800 = 900 if the window is placed as asked;
  // mapping to global coordinates follows the real position if it isn't.
  const int right = w->mapToGlobal(QPoint(0, 0)).x() + w->width();
  QCursor::setPos(right - 400, 300);
  // A platform may ignore setPos(), and the positions compared below would then mean nothing.
  ASSERT_EQ(QCursor::pos(), QPoint(right - 400, 300));
  w->slot_rightclicked(bob);
  ASSERT_GT(width, 0);
  // The first cursor position is 400 from the edge, so a narrower menu fits there and opens at the
  // cursor.
  ASSERT_LT(width, 400);
  EXPECT_EQ(at, QPoint(right - 400, 300));
  QCursor::setPos(right - width / 2, 300);
  w->slot_rightclicked(bob);
  // A menu that would pass the edge opens to the left of the cursor with a gap of 20. For a width
  // of 100 and an edge at 900 the cursor is at 850 and the menu opens at 730.
  EXPECT_EQ(at, QPoint(right - width / 2 - width - 20, 300));
}

TEST_F(HostControlsTest, OwnEntriesActExceptForAParticipantInAvc) {
  struct Case {
    bool host;
    bool avc;
    int renames;
  };
  // Rename is offered in all four combinations, but for a participant in AVC mode triggering it
  // must open no dialog. The entries alone don't show this, so the dialogs are counted.
  for (const Case& c : {Case{true, false, 1}, Case{true, true, 1},
                        Case{false, false, 1}, Case{false, true, 0}}) {
    SCOPED_TRACE(testing::Message() << "host " << c.host << " avc " << c.avc);
    RoomWindow* w = build(c.host, c.avc);
    int dialogs = 0;
    // Counts the dialog instead of running it and returns 0, a dismissed dialog, so no name is
    // changed.
    w->getUsersPage()->setNameDialogRunner([&](CSetNameDlg*) {
      ++dialogs;
      return 0;
    });
    choose(view(kOwn), "rename");
    EXPECT_EQ(dialogs, c.renames);
    window.reset();
  }
}

// What matters here is the missing view, not the id: "zed@20" has a device code but still gets
// invite and remove, whereas "bob@20", once it has a view, gets the entries of a joined user.
TEST_F(HostControlsTest, ARowWithoutAViewOffersInviteAndRemove) {
  RoomWindow* w = build(true);
  QString uid = "zed@20";
  during = [](QMenu* menu) { entry(menu, u8("邀请"))->trigger(); };
  w->slot_userItemMenu(uid);
  EXPECT_EQ(shown, (QStringList{u8("邀请"), u8("移出")}));
  const auto rows = mxsim::JournalOf("ConferenceInviteMember");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(members(rows[0].text(1), 788), (std::vector<Member>{{"zed", 2, 3}}));
  // A row that has a view gets that view's menu.
  view("bob@20");
  QString bob = "bob@20";
  during = nullptr;
  w->slot_userItemMenu(bob);
  EXPECT_EQ(shown.value(0), "camera on [checkable]");
}

// ---- Conference requests ----

TEST_F(HostControlsTest, RemoteDevicesAndShareGoToTheConferenceOrTheRoom) {
  // Each case triggers one entry and expects exactly one request. The member is taken from the
  // view's id, so "bob@21" is sent as account "bob" with device code 21.
  struct Case {
    const char* name;
    QString uid;
    bool devicesOn;
    QString entry;
    std::string confId;
    int action;
    Member member;
  };
  const std::vector<Case> cases = {
      {"open microphone", "bob@20", false, "mic on", "conf-7", 3, {"bob", 2, 20}},
      {"close microphone", "bob@20", true, "mic off", "conf-7", 2, {"bob", 2, 20}},
      {"open camera", "bob@1", false, "camera on", "r1", 13, {"bob", 2, 1}},
      {"close camera", "bob@2", true, "camera off", "r1", 12, {"bob", 2, 2}},
      {"no device code", "bob", false, "mic on", "conf-7", 3, {"bob", 2, 0}},
      {"stop the share", "bob@21", false, u8("关闭共享"), "r1", 22,
       {"bob", 2, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomWindow* w = build(true);
    if (c.devicesOn) {
      publishCamera("cam-b", c.uid);
      room.audio.remoteStatus[c.uid.toStdString()] = vexo::nyx::ds_published;
    }
    // The entry to stop a share is visible only in share mode and on the sharer's own view, so
    // both are set up before the menu opens.
    if (c.action == 22) {
      w->slot_close_sharepage();
      shareScreenOf(c.uid);
    }
    choose(view(c.uid), c.entry);
    const std::vector<Control> sent = controls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].confId, c.confId);
    EXPECT_EQ(sent[0].action, c.action);
    EXPECT_EQ(sent[0].members, std::vector<Member>{c.member});
    window.reset();
  }
}

TEST_F(HostControlsTest, MuteAllNamesEveryListedParticipantButTheOwnUser) {
  // `requests` counts the signals sent to the agent, `members` what reached the library. The two
  // differ when only the own user is listed: one signal goes out with an empty list and no library
  // call follows. With nobody listed there isn't even a signal.
  struct Case {
    const char* name;
    std::vector<const char*> listed;
    QString ownId;  // as the lobby gave it
    bool unmute;
    int requests;
    std::vector<Member> members;
  };
  const std::vector<Case> cases = {
      {"mute others", {"me@20", "bob@20", "carol@1"}, kOwn, false, 1,
       {{"bob", 2, 20}, {"carol", 2, 1}}},
      {"unmute", {"bob@20"}, kOwn, true, 1, {{"bob", 2, 20}}},
      {"own id without the device code", {"me@20", "bob@20"}, "me", false, 1,
       {{"bob", 2, 20}}},
      // A request without a member: the agent sends nothing.
      {"only the own user", {"me@20"}, kOwn, false, 1, {}},
      {"nobody listed", {}, kOwn, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomWindow* w = build(true);
    // Overrides the id set by build(). With "me" as the own id, "me@20" in the list must still be
    // recognised as the own user, so the comparison can't be of whole strings.
    w->setInitialHost(c.ownId, true);
    for (const char* uid : c.listed) {
      vexo::nyx::User u;
      u.userId = uid;
      u.userName = uid;
      w->getUsersPage()->addUser(u);
    }
    QSignalSpy spy(Conference_Agent::instance(),
                   &Conference_Agent::sig_conferenceMediaControl);
    w->getUsersPage()->slot_muteAllClicked(c.unmute);
    EXPECT_EQ(spy.count(), c.requests);
    const std::vector<Control> sent = controls();
    if (c.members.empty()) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].confId, "conf-7");
      EXPECT_EQ(sent[0].action, c.unmute ? 3 : 2);
      EXPECT_EQ(sent[0].members, c.members);
    }
    window.reset();
  }
}

TEST_F(HostControlsTest, KickRemoveAndInviteRecords) {
  // Only kicking out asks first, and a refusal must leave the library's journal empty. Remove ends
  // in the same library call as kick but without a box, and invite shows none either.
  struct Case {
    const char* name;
    QString uid;
    QString viewName;
    QString entry;
    int answer;
    const char* function;
    std::vector<Member> members;
    QString box;
  };
  const std::vector<Case> cases = {
      {"kick out", "bob@20", "Bob", u8("踢出"), 1, "ConferenceKickoutMember",
       {{"bob", 2, 20}}, u8("您确定将Bob踢出会议？")},
      {"kick out refused", "bob@20", "Bob", u8("踢出"), 0,
       "ConferenceKickoutMember", {}, u8("您确定将Bob踢出会议？")},
      {"remove a member", "carol@0", "", u8("移出"), 1,
       "ConferenceKickoutMember", {{"carol", 2, 0}}, ""},
      {"invite a member of the book", "bob@0", "", u8("邀请"), 1,
       "ConferenceInviteMember", {{"bob", 2, 3}}, ""},
      {"invite another", "zed@0", "", u8("邀请"), 1, "ConferenceInviteMember",
       {{"zed", 2, 3}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(true);
    // The presenter belongs to the fixture and outlives a case, so the previous case's box would
    // otherwise be counted here.
    boxes.boxes.clear();
    boxes.result = c.answer;
    choose(view(c.uid, c.viewName), c.entry);
    const auto rows = mxsim::JournalOf(c.function);
    if (c.members.empty()) {
      EXPECT_TRUE(rows.empty());
    } else {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].text(0), "conf-7");
      const bool invite = std::string(c.function) == "ConferenceInviteMember";
      const std::string array = rows[0].text(1);
      // Invitation records are longer than kick records. With the wrong stride the first member
      // would still be read correctly, but the loop would go on to find false ones in the rest of
      // its record.
      EXPECT_EQ(members(array, invite ? 788 : 268), c.members);
      if (invite) {
        EXPECT_EQ(rows[0].number(3), 1);  // call at once
        // The name (the book's, else the account) and the flag.
        const std::string name(array.c_str() + 268);
        EXPECT_EQ(name, c.uid == "bob@0" ? "Bob B" : "zed");
        // The byte at 268 + 257 + 257 = 782 lies behind the two text fields and still inside the
        // 788-byte record.
        EXPECT_EQ(array[268 + 257 + 257], 0);
      }
    }
    if (c.box.isEmpty()) {
      EXPECT_TRUE(boxes.boxes.empty());
    } else {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].text, c.box);
    }
    window.reset();
  }
}

TEST_F(HostControlsTest, TheOwnUserIsNeverKickedOut) {
  RoomWindow* w = build(true);
  CVideoView* own = view(kOwn, "Me");
  QSignalSpy spy(Conference_Agent::instance(),
                 &Conference_Agent::sig_conferenceKickoutMember);
  // The own menu has no such entry, so the slot is called directly. The request is still emitted
  // but with no members, and the agent then passes nothing to the library.
  whileOpen(own, [w] { w->slots_kickUseEx(); });
  ASSERT_EQ(spy.count(), 1);
  EXPECT_TRUE(spy.at(0).at(0).value<Agent_RequestConfKickoutMember>()
                  .members.isEmpty());
  EXPECT_TRUE(mxsim::JournalOf("ConferenceKickoutMember").empty());
}

// The name is looked for in three places: the view's text, then the address book, then the id. For
// "bob@20" without a view text the book is searched by account and gives "Bob B"; "zed@20" isn't
// in it and is sent whole, device code included.
TEST_F(HostControlsTest, DisconnectAsksTheServiceWithTheBestName) {
  struct Case {
    const char* name;
    QString uid;
    QString viewName;
    int answer;
    QString sentName;
  };
  const std::vector<Case> cases = {
      {"the view's name", "bob@20", "Bobby", 1, "Bobby"},
      {"the book's name", "bob@20", "", 1, "Bob B"},
      {"the id", "zed@20", "", 1, "zed@20"},
      {"refused", "bob@20", "Bobby", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(true);
    boxes.boxes.clear();
    boxes.result = c.answer;
    QSignalSpy spy(HttpSender::instance(),
                   &HttpSender::sig_http_dicconnect_request);
    choose(view(c.uid, c.viewName), u8("断开连接"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The question uses the view's text even when it is empty; the fallback to the book or the id
    // applies only to the name that is sent.
    EXPECT_EQ(boxes.boxes[0].text,
              u8("您确定断开%1的连接？").arg(c.viewName));
    if (c.sentName.isEmpty()) {
      EXPECT_EQ(spy.count(), 0);
    } else {
      ASSERT_EQ(spy.count(), 1);
      const QList<QVariant> a = spy.at(0);
      EXPECT_EQ(a.at(0).toString(), "conf-7");
      EXPECT_EQ(a.at(1).toString(), c.uid);
      EXPECT_EQ(a.at(2).toString(), c.sentName);
      EXPECT_EQ(a.at(3).toInt(), 2);
      EXPECT_EQ(a.at(4).toString(), "https://meet.example");
    }
    window.reset();
  }
}

// ---- A view or a menu going while the menu runs ----

TEST_F(HostControlsTest, AParticipantLeavingDuringTheMenuMakesEveryEntryIdle) {
  // The view is deleted while its menu is open, so the window must drop its current view at that
  // moment. Entries and slots then have nothing to act on and must return before any question is
  // asked, any request is sent or any room call is made.
  RoomWindow* w = build(true);
  publishCamera("cam-b", "bob@20");
  CVideoView* bob = view("bob@20", "Bob", "cam-b");
  QSignalSpy disconnects(HttpSender::instance(),
                         &HttpSender::sig_http_dicconnect_request);
  during = [w, bob](QMenu* menu) {
    w->getVideoPage()->deleteViews({bob});
    for (QAction* a : menu->actions()) {
      if (a->isVisible())
        a->trigger();
    }
    // Called directly as well, because this menu doesn't offer lock, focus, host transfer, invite
    // or remove as entries.
    w->slots_lockview();
    w->slots_focusview();
    w->slots_sethost();
    w->slots_invite_will();
    w->slots_kick_will();
  };
  w->slot_rightclicked(bob);
  EXPECT_TRUE(mxsim::Journal().empty());
  EXPECT_EQ(disconnects.count(), 0);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(room.calls().isEmpty());
  EXPECT_EQ(w->lockedView(), nullptr);
  EXPECT_TRUE(w->isHost());
}

TEST_F(HostControlsTest, AViewGoingWhileItsConfirmationIsOpenChangesNothing) {
  RoomWindow* w = build(true);
  CVideoView* bob = view("bob@20", "Bob", "cam-b");
  struct Step {
    const char* name;
    std::function<void()> slot;
  };
  // All three slots ask for confirmation, and the view disappears while the box is open. After the
  // box returns they must look at the current view afresh and not use a pointer taken before it.
  for (const Step& s : {Step{"kick out", [w] { w->slots_kickUseEx(); }},
                        Step{"disconnect", [w] { w->slots_kickUse(); }},
                        Step{"focus", [w] { w->slots_focusview(); }}}) {
    SCOPED_TRACE(s.name);
    // The previous step deleted the view, so a new one is made, and the presenter below captures
    // this new pointer.
    bob = view("bob@20", "Bob", "cam-b");
    // The box's nested loop delivers the leave.
    class LeavingPresenter : public BoxPresenter {
     public:
      explicit LeavingPresenter(std::function<void()> leave) : leave_(leave) {
        setBoxPresenter(this);
      }
      // The presenter is local to one turn of the loop, so its registration has to end with it.
      ~LeavingPresenter() override { setBoxPresenter(nullptr); }
      int present(QDialog*) override {
        leave_();
        // The answer is yes on purpose of the check: a refusal would change nothing either and
        // would not show that the slot notices the missing view.
        return 1;
      }
      std::function<void()> leave_;
    } presenter([w, bob] { w->getVideoPage()->deleteViews({bob}); });
    QSignalSpy disconnects(HttpSender::instance(),
                           &HttpSender::sig_http_dicconnect_request);
    whileOpen(bob, s.slot);
    EXPECT_TRUE(mxsim::Journal().empty());
    EXPECT_EQ(disconnects.count(), 0);
    EXPECT_TRUE(writesOf("meeting_focusVideo").isEmpty());
    EXPECT_EQ(w->focusView(), nullptr);
  }
}

TEST_F(HostControlsTest, ASecondMenuReplacesTheFirst) {
  RoomWindow* w = build(true);
  CVideoView* bob = view("bob@20");
  CVideoView* own = view(kOwn);
  std::vector<QStringList> menus;
  during = [&](QMenu* menu) {
    menus.push_back(entries(menu));
    // Opening the second menu calls this step again from within itself. The size is then 2, so no
    // third menu is opened.
    if (menus.size() == 1) {
      // Opening another menu may destroy the first one; the guarded pointer then becomes null
      // instead of dangling.
      QPointer<QMenu> first = menu;
      w->slot_rightclicked(own);
      // The first menu was closed; its entries no longer act.
      EXPECT_TRUE(!first || !first->isVisible());
    }
  };
  w->slot_rightclicked(bob);
  during = nullptr;
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[1].value(2), "rename");
  EXPECT_EQ(w->currentView(), nullptr);
  // Objects given to deleteLater() are removed only when their deferred-delete event is handled,
  // and no event loop is running here, so the events are sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w->findChildren<QMenu*>("WndMenu").isEmpty());
}

// ---- Locked and focus video ----

TEST_F(HostControlsTest, LockingAViewFollowsShareAndFocus) {
  struct Case {
    const char* name;
    bool screenPublished;
    bool focused;
    bool lockedBefore;  // bob locked first
    const char* target;
    QString box;
    QString lockedAfter;
  };
  // A lock is refused while a screen is published or a focus video is set, with a different text
  // for each. Locking the locked view again takes the lock away, and locking another view moves
  // it.
  const std::vector<Case> cases = {
      {"locks", false, false, false, "bob@20", "", "bob@20"},
      {"the locked view again unlocks", false, false, true, "bob@20", "", ""},
      {"another view moves the lock", false, false, true, "carol@20", "",
       "carol@20"},
      {"a screen is shared", true, false, false, "bob@20", "sharing, no lock",
       ""},
      {"a focus video is set", false, true, false, "bob@20",
       "focused, no lock", ""},
      // The old lock goes even when the new one is refused.
      {"a screen is shared over a lock", true, false, true, "carol@20",
       "sharing, no lock", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomWindow* w = build(false);
    CVideoView* bob = view("bob@20", "Bob", "cam-b");
    CVideoView* carol = view("carol@20", "Carol", "cam-c");
    // Done before the screen is published, since the lock would be refused afterwards.
    if (c.lockedBefore)
      whileOpen(bob, [w] { w->slots_lockview(); });
    if (c.screenPublished) {
      vexo::nyx::ScreenWindow s;
      s.id = "screen-1";
      room.screen.published.push_back(s);
    }
    if (c.focused) {
      // Setting the focus asks for confirmation. The box it leaves behind is cleared below, so
      // only those of the lock attempt are counted.
      boxes.result = 1;
      whileOpen(carol, [w] { w->slots_focusview(); });
      ASSERT_TRUE(w->hasFocusView());
    }
    boxes.boxes.clear();
    whileOpen(c.target == QString("bob@20") ? bob : carol,
              [w] { w->slots_lockview(); });
    if (c.box.isEmpty()) {
      EXPECT_TRUE(boxes.boxes.empty());
    } else {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].text, c.box);
    }
    // The lock is kept twice, as a user id in the video page and as a view in the window. Both
    // must name the same user after each path, including the refused ones.
    EXPECT_EQ(QString::fromStdString(w->getVideoPage()->lockedVideo().userId),
              c.lockedAfter);
    EXPECT_EQ(w->lockedView() ? w->lockedView()->getUserId() : QString(),
              c.lockedAfter);
    window.reset();
  }
}

TEST_F(HostControlsTest, FocusAsksAndWritesTheFocusedUser) {
  struct Case {
    const char* name;
    bool host;
    std::string camera;
    int answer;
    int appDataResult;
    QStringList boxes;
    QStringList writes;
    bool focused;
    bool pageFocus;
  };
  // `focused` is the window's focus view and `pageFocus` the video page's focus. A participant's
  // choice is written and remembered by the window but leaves the page alone. With a failing write
  // the host's page has the focus although the window keeps no focus view, so the page can't
  // depend on the result of the write.
  const std::vector<Case> cases = {
      {"host", true, "cam-b", 1, 0, {"focus?"}, {"bob@20"}, true, true},
      {"participant", false, "cam-b", 1, 0, {"focus?"}, {"bob@20"}, true, false},
      {"refused", true, "cam-b", 0, 0, {"focus?"}, {}, false, false},
      {"no camera", true, "", 1, 0, {"no camera to focus"}, {}, false, false},
      {"the write fails", true, "cam-b", 1, 1004, {"focus?"}, {"bob@20"}, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomWindow* w = build(c.host);
    CVideoView* bob = view("bob@20", "Bob", c.camera);
    CVideoView* carol = view("carol@20", "Carol", "cam-c");
    // Gives every case a lock to lose. It must vanish exactly where the page takes the focus, and
    // stay for a participant, a refusal and a view without a camera.
    whileOpen(carol, [w] { w->slots_lockview(); });
    room.clearCalls();
    boxes.boxes.clear();
    boxes.result = c.answer;
    room.appDataResult = c.appDataResult;
    whileOpen(bob, [w] { w->slots_focusview(); });
    QStringList texts;
    for (const auto& b : boxes.boxes)
      texts << b.text;
    EXPECT_EQ(texts, c.boxes);
    EXPECT_EQ(writesOf("meeting_focusVideo"), c.writes);
    EXPECT_EQ(w->focusView() == bob, c.focused);
    EXPECT_EQ(w->getVideoPage()->focusVideo().userId,
              c.pageFocus ? "bob@20" : "");
    // The host's focus takes the lock away.
    EXPECT_EQ(w->lockedView() == nullptr, c.pageFocus);
    window.reset();
  }
}

TEST_F(HostControlsTest, FocusingTheFocusedViewAgainClearsIt) {
  RoomWindow* w = build(true);
  CVideoView* bob = view("bob@20", "Bob", "cam-b");
  // The presenter's answer isn't set in this test, so its initial value has to be a yes; the
  // assertion below fails otherwise.
  whileOpen(bob, [w] { w->slots_focusview(); });
  ASSERT_EQ(w->focusView(), bob);
  room.clearCalls();
  boxes.boxes.clear();
  whileOpen(bob, [w] { w->slots_focusview(); });
  EXPECT_TRUE(boxes.boxes.empty());
  // The focus is cleared by writing an empty value under the key, without asking again.
  EXPECT_EQ(writesOf("meeting_focusVideo"), QStringList{""});
  EXPECT_EQ(w->focusView(), nullptr);
  EXPECT_TRUE(w->getVideoPage()->focusVideo().empty());
}

TEST_F(HostControlsTest, TheStatusControlClearsFocusOrLock) {
  // The control acts on the view's status number. Status 3 clears the focus, but only for the host
  // or on the own view; status 2 clears the lock; status 0 does nothing.
  struct Case {
    const char* name;
    bool host;
    const char* viewOf;
    int status;
    QStringList writes;
    bool lockCleared;
  };
  const std::vector<Case> cases = {
      {"focus, host", true, "bob@20", 3, {""}, false},
      {"focus, the own view", false, "me@20", 3, {""}, false},
      {"focus, another's view", false, "bob@20", 3, {}, false},
      {"locked", false, "bob@20", 2, {}, true},
      {"plain", true, "bob@20", 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomWindow* w = build(c.host);
    CVideoView* carol = view("carol@20", "Carol", "cam-c");
    // The lock is on carol while the control is used on another view. Status 2 therefore removes
    // the lock whichever view it came from, and status 3 must leave it in place.
    whileOpen(carol, [w] { w->slots_lockview(); });
    ASSERT_NE(w->lockedView(), nullptr);
    room.clearCalls();
    CVideoView* v = view(c.viewOf, "V", "cam-v");
    v->setVideoStatus(c.status);
    w->slot_staus_selected(v);
    EXPECT_EQ(writesOf("meeting_focusVideo"), c.writes);
    EXPECT_EQ(w->lockedView() == nullptr, c.lockCleared);
    EXPECT_EQ(w->getVideoPage()->lockedVideo().empty(), c.lockCleared);
    window.reset();
  }
}

// ---- Host transfer and meeting-wide controls ----

TEST_F(HostControlsTest, HostTransferFollowsTheAnswer) {
  for (const int answer : {1, 0}) {
    SCOPED_TRACE(answer);
    RoomWindow* w = build(true);
    CVideoView* bob = view("bob@20", "Bob");
    boxes.boxes.clear();
    boxes.result = answer;
    whileOpen(bob, [w] { w->slots_sethost(); });
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "transfer?");
    // After a yes the window gives up the host role at once, without waiting for a notice from the
    // room: isHost() and getHostId() change within the same call. After a no nothing is written
    // and both stay as they were.
    EXPECT_EQ(writesOf("meeting_host"),
              answer == 1 ? QStringList{"bob@20"} : QStringList());
    EXPECT_EQ(w->isHost(), answer != 1);
    EXPECT_EQ(w->getHostId(), answer == 1 ? "bob@20" : kOwn);
    window.reset();
  }
}

TEST_F(HostControlsTest, MuteAllAndCameraBanFlipAndWriteTheirKeys) {
  // The two switches differ by role. Mute-all flips and writes its key for a participant too,
  // while the camera ban does so only for the host.
  for (const bool host : {true, false}) {
    SCOPED_TRACE(host);
    RoomWindow* w = build(host);
    w->slots_muteaudio_all();
    EXPECT_TRUE(w->isMuteAll());
    w->slots_muteaudio_all();
    w->slots_forbiddenCams_all();
    EXPECT_EQ(w->isVideoDisabled(), host);
    w->slots_forbiddenCams_all();
    EXPECT_EQ(writesOf("meeting_muteAudioAll"), (QStringList{"true", "false"}));
    EXPECT_EQ(writesOf("meeting_forbiddenCameraAll"),
              (host ? QStringList{"true", "false"} : QStringList()));
    window.reset();
  }
}

TEST_F(HostControlsTest, TheMeetingLockFollowsTheCurrentHost) {
  struct Case {
    const char* name;
    bool hostAtStart;
    QString handTo;  // the host after a transfer (none when empty)
    bool locked;
    int requests;
  };
  // What counts is who is host now, not who was at the start: a host who handed over sends
  // nothing, and a participant made host sends a request.
  const std::vector<Case> cases = {
      {"host", true, "", false, 1},
      {"host of a locked room", true, "", true, 1},
      {"former host", true, "bob@20", false, 0},
      {"participant", false, "", false, 0},
      {"participant made host", false, kOwn, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomWindow* w = build(c.hostAtStart);
    settings->setRoomLocked(c.locked);
    if (!c.handTo.isEmpty())
      w->setHost(c.handTo);
    QSignalSpy spy(HttpSender::instance(), &HttpSender::sig_http_room_lock);
    w->slots_lockmeeting();
    ASSERT_EQ(spy.count(), c.requests);
    if (c.requests) {
      EXPECT_EQ(spy.at(0).at(0).toString(), "https://meet.example");
      EXPECT_EQ(spy.at(0).at(1).toString(), "r1");
      EXPECT_EQ(spy.at(0).at(2).toString(), "sess-1");
      // The request carries the state wanted, the opposite of the stored one: an unlocked room
      // asks for true, a locked one for false.
      EXPECT_EQ(spy.at(0).at(3).toBool(), !c.locked);
    }
    window.reset();
  }
}

TEST_F(HostControlsTest, TheLockReplyStoresShowsAndWritesTheState) {
  RoomWindow* w = build(true);
  RoomLock ok;
  ok.ret = 0;
  RoomLock other;
  other.ret = 7;
  // Neither reply may change anything: the first reports failure although its code is 0, the
  // second success with code 7. Both the flag and a zero code are needed.
  w->slots_lockmeetingRespond(false, ok);
  w->slots_lockmeetingRespond(true, other);
  EXPECT_TRUE(writesOf("meeting_lock").isEmpty());
  EXPECT_FALSE(settings->isRoomLocked());
  // The lock entry goes by the object name "outboundcall", so a renamed action would fail this
  // lookup.
  QAction* lockEntry = w->getFrameToolbar()->findChild<QAction*>("outboundcall");
  ASSERT_NE(lockEntry, nullptr);
  QPushButton* indicator =
      w->getRoomInfoToolBar()->findChild<QPushButton*>("roomlockTip");
  ASSERT_NE(indicator, nullptr);
  // The reply doesn't say whether the room is now locked, so each successful one flips the stored
  // state: the first gives true, the same reply again gives false. The tip, the menu entry, the
  // indicator and the written key must all follow.
  w->slots_lockmeetingRespond(true, ok);
  EXPECT_TRUE(settings->isRoomLocked());
  EXPECT_EQ(tipText(), u8("会议锁定"));
  EXPECT_EQ(lockEntry->text(), u8("解除锁定"));
  EXPECT_TRUE(indicator->isChecked());
  w->slots_lockmeetingRespond(true, ok);
  EXPECT_FALSE(settings->isRoomLocked());
  EXPECT_EQ(tipText(), u8("会议解除锁定"));
  EXPECT_EQ(lockEntry->text(), u8("锁定会议"));
  EXPECT_FALSE(indicator->isChecked());
  EXPECT_EQ(writesOf("meeting_lock"), (QStringList{"true", "false"}));
}

TEST_F(HostControlsTest, AnExpiredSignInInTheLockReplyClosesTheFrame) {
  RoomWindow* w = buildFramed(true);
  RoomLock expired;
  // This code is handled apart from other failures: the window records it as its close reason and
  // the frame leaves the room, while the stored lock state stays as it was.
  expired.ret = 10004;
  w->slots_lockmeetingRespond(true, expired);
  EXPECT_EQ(w->closeReason(), 10004);
  EXPECT_TRUE(frame->hasLeft());
  EXPECT_FALSE(settings->isRoomLocked());
}

// ---- Bit-rate title and layouts ----

TEST_F(HostControlsTest, TheBitRateTitleRunsWhileSwitchedOn) {
  RoomWindow* w = buildFramed(true);
  vexo::nyx::RoomStats stats;
  // The two rates differ so that swapped arrows would show: 2048 received appears as 2 after the
  // down arrow, 4096 sent as 4 after the up arrow.
  stats.recvBitrate = 2048;
  stats.sendBitrate = 4096;
  room.setStats(stats);
  QAction* entry = w->getFrameToolbar()->findChild<QAction*>("switchbitstream");
  ASSERT_NE(entry, nullptr);
  // The argument is the state before the switch: false turns the title on, true turns it off. The
  // title is checked without running the event loop, so the first text can't wait for the timer.
  w->slot_switchBitStream(false);
  EXPECT_TRUE(w->statsShown());
  EXPECT_GT(w->statsTimerId(), 0);
  EXPECT_TRUE(frame->windowTitle().endsWith(u8("↑4 ↓2")))
      << frame->windowTitle().toStdString();
  EXPECT_EQ(entry->text(), "hide rates");
  w->slot_switchBitStream(true);
  EXPECT_FALSE(w->statsShown());
  // 0 means no timer is running. The rates must also leave the title at once, not at the next
  // update.
  EXPECT_EQ(w->statsTimerId(), 0);
  EXPECT_FALSE(frame->windowTitle().contains(u8("↑")));
  EXPECT_EQ(entry->text(), "show rates");
}

TEST_F(HostControlsTest, LayoutsFloatOrDockTheVideos) {
  struct Case {
    int mode;
    bool changes;
    bool floating;
  };
  RoomWindow* w = buildFramed(true);
  CVideoPage* page = w->getVideoPage();
  CVideosBar* bar = page->centerLayout() ? page->centerLayout()->bar() : nullptr;
  ASSERT_NE(bar, nullptr);
  // The cases build on each other. Mode 0 floats the videos, the unknown mode 7 must keep that
  // state, and mode 1 docks them, so the last case can show that floating works again.
  for (const Case& c : {Case{0, true, true}, Case{7, false, true},
                        Case{1, true, false}, Case{0, true, true}}) {
    SCOPED_TRACE(c.mode);
    w->slot_layoutMode(c.mode);
    EXPECT_EQ(page->isFloating(), c.floating);
    EXPECT_EQ(bar->isFloatingMode(), c.floating);
  }
  // Without a frame nothing changes.
  frame.reset();
  // This replaces the settings the frame was using, so the frame has to be destroyed before this
  // call.
  build(true);
  window->slot_switchOneToOne(true);
  EXPECT_FALSE(window->getVideoPage()->isFloating());
}

// ---- Mixed recording ----

TEST_F(HostControlsTest, TheMixedRecordingSizesItsPictureFromTheVideoSize) {
  struct Case {
    QString videoSize;
    QString mixerSize;
  };
  for (const Case& c : {Case{"", "setMixerSize(869,484)"},
                        Case{"1280x720", "setMixerSize(1519,727)"},
                        Case{"320x240", "setMixerSize(544,242)"}}) {
    SCOPED_TRACE(c.videoSize.toStdString());
    RoomWindow* w = build(true, false, false, c.videoSize);
    FakeLocalRecord record;
    vexo::nyx::IRoom* asked = nullptr;
    // Hands the window a plain pointer to a local object. The window.reset() at the end of the
    // loop body comes before `record` goes out of scope.
    w->setLocalRecordSource([&](vexo::nyx::IRoom* r) {
      asked = r;
      return &record;
    });
    w->slot_startMixRecord();
    EXPECT_EQ(asked, &room);
    // The whole list is compared, so the order counts: the file is set up first, then the room id
    // and picture size are given, and start comes last.
    EXPECT_EQ(record.mix.calls,
              (QStringList{"initKvfFile", "addMetaData(roomid,r1)", c.mixerSize,
                           "start"}));
    // The record manager's mix path, in its mix folder.
    EXPECT_FALSE(w->mixRecordPath().isEmpty());
    EXPECT_EQ(QString::fromStdString(record.mix.file), w->mixRecordPath());
    EXPECT_TRUE(w->mixRecordPath().startsWith(
        w->getRecordManager()->getMixRecordFolder()));
    EXPECT_TRUE(QDir(w->getRecordManager()->getMixRecordFolder()).exists());
    record.mix.calls.clear();
    w->slot_pauseMixRecord();
    w->slot_stopMixRecord();
    // Once stopped, the window holds no recording, so this second pause must not reach the
    // recorder. That is why the list below has a single "pause".
    w->slot_pauseMixRecord();
    EXPECT_EQ(record.mix.calls, (QStringList{"pause", "stop"}));
    EXPECT_TRUE(w->mixRecordPath().isEmpty());
    window.reset();
  }
}

TEST_F(HostControlsTest, WithoutALocalRecordModuleTheMixSlotsDoNothing) {
  RoomWindow* w = build(true);
  // The source may return null. Start must then leave the path empty, and pause and stop must cope
  // with a recording that never began.
  w->setLocalRecordSource([](vexo::nyx::IRoom*) { return nullptr; });
  w->slot_startMixRecord();
  w->slot_pauseMixRecord();
  w->slot_stopMixRecord();
  EXPECT_TRUE(w->mixRecordPath().isEmpty());
}

// ---- Forwarding slots ----

TEST_F(HostControlsTest, SmallSlotsForwardToTheirWidgets) {
  RoomWindow* w = build(true, false, true);
  // The own devices turn over the frame toolbar's state.
  setToolbarButton(w->getFrameToolbar(), "microphone", true);
  w->slots_open_self_audio();
  EXPECT_EQ(room.audio.calls, QStringList{"closeMicrophone()"});
  setToolbarButton(w->getFrameToolbar(), "microphone", false);
  w->slots_open_self_audio();
  EXPECT_EQ(room.audio.calls.count("closeMicrophone()"), 1);

  w->slots_closemeeting();
  EXPECT_TRUE(room.calls().contains("close()"));

  CRemoteTitleLab* label = w->getRemoteLabe();
  ASSERT_NE(label, nullptr);
  w->setRemoteLabelPos(QPoint(31, 17));
  EXPECT_EQ(label->pos(), QPoint(31, 17));
  w->setRemoteLabelShow(true);
  EXPECT_TRUE(label->isHidden());  // not a whole desktop
  // The label appears only when it stands for a whole desktop, so the same show request as above
  // now takes effect.
  label->setDesktop(true);
  w->setRemoteLabelShow(true);
  EXPECT_FALSE(label->isHidden());
  w->setRemoteLabelShow(false);
  EXPECT_TRUE(label->isHidden());

  w->slot_liveFunction();
  EXPECT_TRUE(w->getLivePage()->isVisible());
}

// ---- Other threads while the menu runs and the window leaves ----

// Conference notices and member lists from the library's threads, web
// replies from another; the menu's loop delivers them, an entry acts, and
// in some rounds the window leaves and goes inside the menu.
TEST_F(HostControlsTest, NoticesAndRepliesWhileTheMenuRunsAndTheWindowLeaves) {
  // Odd rounds destroy the window inside its own menu, even rounds let the menu end normally.
  // Several rounds vary how the threads' calls fall against the window's steps.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    RoomWindow* w = build(true);
    CVideoView* bob = view("bob@20", "Bob", "cam-b");
    std::atomic<bool> stop{false};
    std::thread library([&] {
      // One block is reused for each notice, with its type changed between turns. This needs
      // FireFromThreads() to return only after its threads are done with the block.
      auto block = std::make_unique<ConferenceNotificationData>();
      std::memset(block.get(), 0, sizeof(ConferenceNotificationData));
      mxsim::FillText(block->confId, "conf-7");
      for (int n = 0; !stop && n < 400; ++n) {
        block->type = (n % 2) ? 1 : 2;
        mxsim::FireFromThreads(2, [&](int i) {
          if (i == 0)
            mxsim::ConferenceTable()->onReceivedConferenceNotification(block.get(), "{}");
          else
            mxsim::ConferenceTable()->onGetConferenceMemberInfoList(
                1, 200, "conf-7", 0, nullptr, "");
        });
      }
    });
    std::thread web([&] {
      for (int n = 0; !stop && n < 400; ++n) {
        RoomLock lock;
        // Every third reply carries code 7 and must be ignored; the others flip the lock and write
        // its key, which is the sign the menu step waits for.
        lock.ret = (n % 3) ? 0 : 7;
        // Emitted on this thread while the window lives on the main one, so the window handles the
        // reply only when the main thread processes events.
        Q_EMIT CHttpHandle::instance()->sig_room_lock_respond(true, lock);
        Q_EMIT CHttpHandle::instance()->sig_dicconnect_respond(true, "0", "ok");
      }
    });
    const bool leave = round % 2 == 1;
    bool replied = false;
    during = [&](QMenu* menu) {
      // The menu's loop delivers what the other threads sent, once a
      // loaded machine has let them run: a bound in time, not in turns.
      QElapsedTimer waited;
      waited.start();
      while (!replied && waited.elapsed() < 20000) {
        QCoreApplication::processEvents();
        replied = !writesOf("meeting_lock").isEmpty();
      }
      // Triggered before the window may leave, so a single request is due in every round.
      entry(menu, "mic on")->trigger();
      if (leave) {
        window->releaseRoomPanels();
        window->LeavRoom();
        for (int i = 0; i < 20; ++i)
          QCoreApplication::processEvents();
        // Destroys the window while slot_rightclicked() is still on the stack. The code after the
        // menu must not touch the window's members, and the test itself no longer uses `w` from
        // here on.
        window.reset();
      }
    };
    w->slot_rightclicked(bob);
    during = nullptr;
    // Both threads use local variables of this round by reference, so they are stopped and joined
    // before the round ends. Only then is the library waited for and the rest of the queue
    // delivered, in odd rounds without a window to receive it.
    stop = true;
    library.join();
    web.join();
    mxsim::WaitIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(replied);
    EXPECT_EQ(window == nullptr, leave);
    // Exactly the request of the triggered entry: the flood of notices and replies adds none, and
    // leaving straight after doesn't lose it.
    EXPECT_EQ(controls().size(), 1u);
    window.reset();
    QCoreApplication::processEvents();
  }
}

}  // namespace
