// The record manager against doubles of the screen recorder and the
// stream exporter: which kind a start runs, the files and folders it
// names at a frozen clock, the audio it records, the mixed layouts, and
// the states through pause, resume, interruption, refusals and the cloud
// answer.

#include "panels/crecord_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "shell/app_dir.h"
#include "shell/meta_types.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/fake_screen_recorder.h"
#include "testing/fake_stream_exporter.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_engine_face.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vexo::nyx::IMStreamExporter;

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

const QString kScreenTip = u8("showTipMsg(开始屏幕录制,3000)");

class RecordManagerTest : public ::testing::Test {
 protected:
  RecordManagerTest() {
    registerClientMetaTypes();
    base = dir.path() + "/rec";
    QDir().mkpath(base);
    room.roomId = "123";
    room.exporter = &exporter;
    room.onStopRecordClicked = [this] {
      if (manager)
        manager->slot_stopRecord();
    };
    opened = QDateTime(QDate(2021, 3, 2), QTime(14, 0, 0));
    recorder.screens = {FakeScreenRecorder::screen("11", "screen 1")};
  }
  ~RecordManagerTest() override { manager.reset(); }

  void settingsWith(const QByteArray& ini) {
    const QString path = dir.filePath(QString("setting%1.ini").arg(++files));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[setting]\n" + ini);
    f.close();
    {
      // Through QSettings, which keeps a folder's non-ASCII name.
      QSettings s(path, QSettings::IniFormat);
      s.setValue("setting/scRecordedFilesPath", base);
    }
    settings = std::make_unique<CSettingManager>(path, &engine);
    settings->load();
  }
  CRecordManager& make() {
    if (!settings)
      settingsWith("");
    RecordManagerParts parts;
    parts.settings = settings.get();
    parts.clock = [this] { return now; };
    now = opened;
    parts.screenRecorder = &recorder;
    manager = std::make_unique<CRecordManager>(&room, parts);
    // The start comes five minutes and nine seconds after the opening.
    now = opened.addSecs(5 * 60 + 9);
    return *manager;
  }
  QStringList takeRoom() {
    QStringList out = room.calls;
    room.calls.clear();
    return out;
  }
  static void events() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // Starts a cloud recording and answers its creation from the SDK's
  // thread with |result|.
  void startCloud(vexo::nyx::Result result) {
    settingsWith("recordType=2\n");
    room.layout.centreLayout = true;
    room.layout.centreViewId = "c";
    make().slot_startRecord();
    ASSERT_EQ(exporter.heldCount(), 1u);
    exporter.answerHeld(result);
    exporter.joinAnswers();
    events();
  }

  QTemporaryDir dir;
  QString base;
  int files = 0;
  QDateTime opened;
  QDateTime now;
  RecordingEngineFace engine;
  std::unique_ptr<CSettingManager> settings;
  FakeRoomWindow room;
  FakeScreenRecorder recorder;
  FakeStreamExporter exporter;
  std::unique_ptr<CRecordManager> manager;
};

// The kind of a start: the room parameter "is_cloud_record" wins over the
// setting; an unknown kind starts nothing. Mix and cloud recorders get the
// video size widened by the thumbnail column when it is set.
TEST_F(RecordManagerTest, TheKindOfAStartAndItsVideoParameters) {
  struct Case {
    bool cloudRoom;
    QByteArray ini;
    int kind;
    std::string firstCall;  // of the recorder or exporter; "" for none
  } cases[] = {
      {false, "recordType=0\n", 0, "setRecordedScreen(11)"},
      {false, "recordType=1\n", 1, "createLocalRecorder(e1,"},
      {false, "recordType=2\n", 2,
       "createServerRecorder(e1,rtmp://127.0.0.1/live/nativelocaltest,646x484,0,500,15)"},
      {true, "recordType=0\n", 2, "createServerRecorder(e1,"},
      {true, "recordType=1\n", 2, "createServerRecorder(e1,"},
      {false, "recordType=1\nattachThumbnailToRecord=true\n", 1, "createLocalRecorder(e1,"},
      {false, "recordType=5\n", 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini.toStdString() + (c.cloudRoom ? " cloud room" : ""));
    settingsWith(c.ini);
    ParamInfo params;
    params.is_cloud_record = c.cloudRoom;
    settings->updateRoomParams(params);
    FakeStreamExporter fresh;
    room.exporter = &fresh;
    recorder.takeCalls();
    make().slot_startRecord();
    EXPECT_EQ(manager->kind(), c.kind);
    std::vector<std::string> calls = recorder.takeCalls();
    for (const std::string& call : fresh.takeCalls())
      calls.push_back(call);
    if (c.firstCall.empty()) {
      EXPECT_THAT(calls, IsEmpty());
    } else {
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls[0].substr(0, c.firstCall.size()), c.firstCall);
    }
    if (c.kind == 1)
      EXPECT_THAT(calls[0], ::testing::EndsWith(
                                c.ini.contains("attach") ? "777x484,0,500,15)" : "646x484,0,500,15)"));
    EXPECT_EQ(takeRoom().last(), "placeRecordToolbar()");
    manager.reset();
    room.exporter = &exporter;
  }
}

// The names at a frozen clock: the screen file in the day's SCR_ folder
// with the audio word, ".mp3" for audio only (and no screen chosen), the
// mix file in the meeting window's MIX_ folder; a second start of each
// writes a new file into the same folder.
TEST_F(RecordManagerTest, FilesAndFoldersAtAFrozenClock) {
  settingsWith("recordType=0\naudioRecordType=1\n");
  CRecordManager& m = make();
  room.microphoneOpen = true;
  m.slot_startRecord();
  EXPECT_EQ(m.screenFile(), base + "/SCR_123_2021-03-02/14_05_09_all.mp4");
  EXPECT_EQ(recorder.file, (base + "/SCR_123_2021-03-02/14_05_09_all.mp4").toStdString());
  EXPECT_TRUE(QFileInfo(base + "/SCR_123_2021-03-02").isDir());
  m.slot_stopRecord();
  now = now.addSecs(3600);
  m.slot_startRecord();
  EXPECT_EQ(m.screenFile(), base + "/SCR_123_2021-03-02/15_05_09_all.mp4");
  m.slot_stopRecord();

  settingsWith("recordType=0\naudioRecordType=0\nonlyRecordAudio=1\n");
  recorder.takeCalls();
  make().slot_startRecord();
  EXPECT_EQ(manager->screenFile(), base + "/SCR_123_2021-03-02/14_05_09_none.mp3");
  EXPECT_EQ(recorder.takeCalls().at(0), "setRecordedScreen()");
  manager.reset();

  settingsWith("recordType=1\n");
  CRecordManager& mix = make();
  mix.slot_startRecord();
  const QString folder = base + "/MIX_123_2021-03-02_14.00.00";
  EXPECT_EQ(mix.getMixRecordFolder(), folder);
  mix.slot_stopRecord();
  now = now.addSecs(60);
  mix.slot_startRecord();
  EXPECT_EQ(mix.getMixRecordFolder(), folder);
  const auto calls = exporter.takeCalls();
  std::vector<std::string> created;
  for (const std::string& c : calls)
    if (c.rfind("createLocalRecorder", 0) == 0)
      created.push_back(c.substr(0, c.find(",646x")));
  EXPECT_THAT(created, ElementsAre("createLocalRecorder(e1," + (folder + "/14_05_09_.kvf").toStdString(),
                                   "createLocalRecorder(e2," + (folder + "/14_06_09_.kvf").toStdString()));
}

// Room ids from outside keep only [A-Za-z0-9_-]: no way out of the record
// folder, no space, no CJK (which would refuse the mix recording).
TEST_F(RecordManagerTest, RoomIdsInFolderNames) {
  struct Case {
    QString id;
    QString screenFolder;
  } cases[] = {
      {"../x", "SCR_x_2021-03-02"},
      {"a b", "SCR_ab_2021-03-02"},
      {u8("会议9-_Z"), "SCR_9-_Z_2021-03-02"},
      {"../../..", "SCR__2021-03-02"},
      {"a/b\\c\n", "SCR_abc_2021-03-02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    room.roomId = c.id;
    settingsWith("recordType=1\n");
    make();
    const QString screen = manager->makeRecordPath(0);
    EXPECT_EQ(QFileInfo(screen).dir().path(), base + "/" + c.screenFolder);
    EXPECT_EQ(QDir::cleanPath(screen), screen);
    manager->slot_startRecord();
    EXPECT_FALSE(manager->exporterId().empty());
    EXPECT_TRUE(manager->getMixRecordFolder().startsWith(base + "/MIX_"));
    EXPECT_FALSE(manager->getMixRecordFolder().mid(base.size() + 1).contains('/'));
    manager.reset();
  }
}

// A record folder with a Chinese character refuses mix recordings but
// allows screen recordings; a missing one is made and written back; one
// that cannot be made falls back to custom/Recboxs of the data root.
TEST_F(RecordManagerTest, TheRecordFolder) {
  base = dir.path() + u8("/录像");
  QDir().mkpath(base);
  settingsWith("recordType=1\n");
  make().slot_startRecord();
  EXPECT_THAT(takeRoom(), ElementsAre(u8("showTipMsg(录制文件保存路径不能包含中文字符,3000)"),
                                      "clickStopRecordButton()", "placeRecordToolbar()",
                                      "placeRecordToolbar()"));
  EXPECT_TRUE(manager->getMixRecordFolder().isEmpty());
  EXPECT_THAT(exporter.takeCalls(), IsEmpty());
  manager.reset();
  settingsWith("recordType=0\n");
  make().slot_startRecord();
  EXPECT_TRUE(manager->screenFile().startsWith(base + "/SCR_123_"));
  manager.reset();

  base = dir.path() + "/new";
  settingsWith("");
  make();
  EXPECT_EQ(manager->recordFolder(), base);
  EXPECT_TRUE(QFileInfo(base).isDir());

  // A relative folder is made under the data root, not the working folder.
  base = "relative_records";
  settingsWith("");
  make();
  const QString underRoot = QDir::cleanPath(QDir(getDataPath()).absoluteFilePath(base));
  EXPECT_EQ(manager->recordFolder(), underRoot);
  EXPECT_TRUE(QFileInfo(underRoot).isDir());
  EXPECT_FALSE(QFileInfo(QDir::current().absoluteFilePath(base)).exists());

  QFile blocker(dir.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  base = dir.path() + "/file/sub";
  settingsWith("");
  make();
  const QString fallback = QDir(getDataPath() + "custom/Recboxs").absolutePath();
  EXPECT_EQ(manager->recordFolder(), fallback);
  EXPECT_EQ(settings->getScRecordedFilesPath(), fallback);
}

// The audio of a screen recording: with the microphone off, self becomes
// none and all becomes others; a stored kind outside 0-3 counts as all.
TEST_F(RecordManagerTest, TheRecordedAudio) {
  struct Case {
    int stored;
    bool mic;
    int recorded;
    const char* word;
  } cases[] = {
      {0, true, 0, "none"},  {0, false, 0, "none"},  {1, true, 1, "all"},
      {1, false, 3, "all"},  {2, true, 2, "self"},   {2, false, 0, "self"},
      {3, true, 3, "others"}, {3, false, 3, "others"}, {7, false, 3, "all"},
      {-1, true, 1, "all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + (c.mic ? " on" : " off"));
    QtLogCapture log;
    settingsWith("recordType=0\naudioRecordType=" + QByteArray::number(c.stored) + "\n");
    room.microphoneOpen = c.mic;
    make().slot_startRecord();
    EXPECT_EQ(recorder.audio, c.recorded);
    EXPECT_TRUE(manager->screenFile().endsWith(QString("_%1.mp4").arg(c.word)));
    EXPECT_EQ(log.count("audioRecordType") > 0, c.stored < 0 || c.stored > 3);
    // The microphone switched while recording.
    manager->updateRecordedAudio(!c.mic);
    EXPECT_EQ(recorder.audio, recordedAudioFor(c.stored, !c.mic));
    manager.reset();
    recorder.recording = false;
  }
  // Nothing runs: nothing set.
  recorder.audio = -1;
  settingsWith("recordType=0\n");
  make().updateRecordedAudio(true);
  EXPECT_EQ(recorder.audio, -1);
}

// The screen among several: the one of the room window's monitor, looked
// for among the desktop's screens only (a window's id may be the same
// number); a single screen is taken whatever the monitor.
TEST_F(RecordManagerTest, TheScreenOfTheRoomWindowsMonitor) {
  struct Case {
    std::vector<vexo::nyx::ScreenWindow> list;
    QString monitor;
    std::string chosen;
  } cases[] = {
      {{FakeScreenRecorder::screen("11", "a"), FakeScreenRecorder::screen("22", "b")}, "22", "22"},
      {{FakeScreenRecorder::screen("11", "a"), FakeScreenRecorder::screen("22", "b")}, "99", "11"},
      {{FakeScreenRecorder::screen("11", "a"), FakeScreenRecorder::screen("22", "b")}, "", "11"},
      {{FakeScreenRecorder::screen("11", "a"), FakeScreenRecorder::screen("22", "b"),
        FakeScreenRecorder::screen("33", "w", 2)}, "33", "11"},
      {{FakeScreenRecorder::screen("11", "a"), FakeScreenRecorder::screen("22", "w", 2)}, "22", "11"},
  };
  settingsWith("recordType=0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monitor.toStdString() + " of " + std::to_string(c.list.size()));
    recorder.screens = c.list;
    room.monitorId = c.monitor;
    make().slot_startRecord();
    EXPECT_EQ(recorder.takeCalls().at(0), "setRecordedScreen(" + c.chosen + ")");
    manager.reset();
    recorder.takeCalls();
  }
}

RecordLayoutView view(const char* id, bool visible = true) {
  RecordLayoutView v;
  v.deviceId = id;
  v.visible = visible;
  return v;
}

MATCHER_P5(Tile, id, x, y, w, h, "") {
  return arg.videoId == id && std::abs(arg.x - x) < 1e-6 && std::abs(arg.y - y) < 1e-6 &&
         std::abs(arg.w - w) < 1e-6 && std::abs(arg.h - h) < 1e-6 && arg.zorder == 0 &&
         arg.reserved == 0 && arg.scaleType == 2;
}

// The mixed layouts: centre with and without the thumbnail column, the
// shared screen in the centre, the gallery's 4-decimal tiles, hidden views
// taken off the mixer, and no grid selecting nothing.
TEST_F(RecordManagerTest, MixLayouts) {
  settingsWith("recordType=1\n");
  room.layout.centreLayout = true;
  room.layout.centreViewId = "cam-a";
  room.layout.hasSmallViews = true;
  room.layout.smallViews = {view("cam-a"), view("cam-b"), view("cam-c", false), view("cam-d")};
  make().slot_startRecord();
  EXPECT_THAT(exporter.lastLayout(), ElementsAre(Tile("cam-a", 0.005, 0.005, 0.9900990099009901, 0.99)));
  manager.reset();

  settingsWith("recordType=1\nattachThumbnailToRecord=true\n");
  exporter.takeCalls();
  make().slot_startRecord();
  const double f = 0.8230452674897121;
  const double s = float(f * 0.2);
  EXPECT_THAT(exporter.lastLayout(),
              ElementsAre(Tile("cam-a", 0.005, 0.005, f, 0.99),
                          Tile("cam-b", 1 - s - 0.005, (s + 0.005) * 1 + 0.005, s, s),
                          Tile("cam-d", 1 - s - 0.005, (s + 0.005) * 3 + 0.005, s, s)));
  auto calls = exporter.takeCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "rmvSubVideo(cam-a)"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "rmvSubVideo(cam-c)"), 1);

  // A shared screen takes the centre in any layout.
  room.layout.centreLayout = false;
  room.screenSharing = true;
  room.layout.sharedScreenId = "scr-1";
  manager->resetRecordLayout();
  EXPECT_EQ(exporter.lastLayout().at(0).videoId, "scr-1");
  manager.reset();

  room.screenSharing = false;
  settingsWith("recordType=1\n");
  room.layout.galleryRows = 2;
  room.layout.galleryCols = 2;
  room.layout.views = {view("v1"), view("v2", false), view(""), view("v3"), view("v4")};
  exporter.takeCalls();
  make().slot_startRecord();
  EXPECT_THAT(exporter.lastLayout(),
              ElementsAre(Tile("v1", 0.005, 0.005, 0.4925, 0.4925),
                          Tile("v3", 0.005, 0.5025, 0.4925, 0.4925),
                          Tile("v4", 0.5025, 0.5025, 0.4925, 0.4925)));
  calls = exporter.takeCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "rmvSubVideo(v2)"), 1);

  // A 3 x 3 grid: (1 - 0.02) / 3 kept to 4 decimals; the view without a
  // camera keeps its tile empty.
  room.layout.galleryRows = 3;
  room.layout.galleryCols = 3;
  manager->resetRecordLayout();
  EXPECT_THAT(exporter.lastLayout().at(1), Tile("v3", 0.6684, 0.005, 0.3267, 0.3267));

  // No grid: nothing selected.
  room.layout.galleryRows = 0;
  QtLogCapture log;
  const int before = exporter.layouts;
  manager->resetRecordLayout();
  EXPECT_EQ(exporter.layouts, before);
  EXPECT_EQ(log.count("record failed,get null layout"), 1);

  // Attach and detach lay out again; detach first takes the device off.
  room.layout.galleryRows = 2;
  manager->attachToMixRecord("");
  EXPECT_EQ(exporter.layouts, before);
  manager->attachToMixRecord("v9");
  EXPECT_EQ(exporter.layouts, before + 1);
  exporter.takeCalls();
  manager->detachFromMixRecord("v4");
  EXPECT_EQ(exporter.takeCalls().at(0), "rmvSubVideo(v4)");
  EXPECT_EQ(exporter.layouts, before + 2);
}

// A screen recording: start, pause, resume, stop, and the starts that are
// dropped (no screen, a refused start).
TEST_F(RecordManagerTest, ScreenRecordingStates) {
  settingsWith("recordType=0\naudioRecordType=2\n");
  CRecordManager& m = make();
  m.slot_startRecord();
  EXPECT_TRUE(m.isRecording());
  EXPECT_THAT(takeRoom(), ElementsAre("showRecordTime(1)", kScreenTip, "placeRecordToolbar()"));
  EXPECT_THAT(recorder.takeCalls(),
              ElementsAre("setRecordedScreen(11)", "setRecordedAudio(0)",
                          "setRecorderFile(" + m.screenFile().toStdString() + ")",
                          "setBitrate(2457600)", "setFrameRate(15)", "startScreenRecord()"));
  m.slot_pauseRecord();
  m.slot_restoreRecord();
  EXPECT_THAT(recorder.takeCalls(), ElementsAre("pauseScreenRecord()", "restoreScreenRecord()"));
  EXPECT_THAT(takeRoom(), ElementsAre("setRecordPauseState(1)", "setRecordPauseState(0)"));
  // A second start while recording does nothing.
  m.slot_startRecord();
  EXPECT_THAT(recorder.takeCalls(), IsEmpty());
  takeRoom();
  m.slot_stopRecord();
  EXPECT_FALSE(m.isRecording());
  EXPECT_THAT(takeRoom(), ElementsAre(u8("showNotice(录像文件已保存)"), "showRecordTime(0)",
                                      "clickStopRecordButton()", "placeRecordToolbar()",
                                      "placeRecordToolbar()"));

  // A refused stop says nothing was saved, yet the recording ends.
  recorder.stopResults = {5};
  m.slot_startRecord();
  takeRoom();
  m.slot_stopRecord();
  EXPECT_FALSE(m.isRecording());
  EXPECT_FALSE(takeRoom().join(' ').contains("showNotice"));

  recorder.startResults = {7};
  recorder.recording = false;
  m.slot_startRecord();
  EXPECT_FALSE(m.isRecording());
  EXPECT_THAT(takeRoom(), ElementsAre("clickStopRecordButton()", "placeRecordToolbar()",
                                      "placeRecordToolbar()"));

  recorder.screens.clear();
  recorder.takeCalls();
  m.slot_startRecord();
  EXPECT_FALSE(m.isRecording());
  EXPECT_THAT(recorder.takeCalls(), IsEmpty());

  // Deleted while recording: stopped.
  recorder.screens = {FakeScreenRecorder::screen("11", "a")};
  m.slot_startRecord();
  recorder.takeCalls();
  manager.reset();
  EXPECT_THAT(recorder.takeCalls(), ElementsAre("stopScreenRecord()"));
}

// A mix recording: pause and resume, a resume after a connection drop
// stays paused and the reconnection stops; a refused stop leaves the
// recording and the toolbars as they were; a failed start stops what it
// created.
TEST_F(RecordManagerTest, MixRecordingStates) {
  settingsWith("recordType=1\n");
  CRecordManager& m = make();
  m.slot_startRecord();
  EXPECT_EQ(m.exporterId(), "e1");
  EXPECT_THAT(takeRoom(), ElementsAre(u8("showTipMsg(开始会议录制,3000)"), "showRecordTime(1)",
                                      "placeRecordToolbar()"));
  exporter.takeCalls();
  m.slot_pauseRecord();
  m.slot_restoreRecord();
  EXPECT_THAT(exporter.takeCalls(), ElementsAre("pauseResume(e1,0)", "pauseResume(e1,1)"));
  EXPECT_THAT(takeRoom(), ElementsAre("setRecordPauseState(1)", "setRecordPauseState(0)",
                                      "showRecordStarted()"));

  m.markInterrupted();
  m.slot_restoreRecord();
  EXPECT_THAT(exporter.takeCalls(), ElementsAre("pauseResume(e1,0)"));
  EXPECT_THAT(takeRoom(), ElementsAre("setRecordPauseState(1)"));

  exporter.refuse("stopExporter", 3);
  m.slot_stopRecord();
  EXPECT_EQ(m.exporterId(), "e1");
  EXPECT_THAT(takeRoom(), ElementsAre("placeRecordToolbar()"));

  m.stopRecordIfActive();
  EXPECT_FALSE(m.isInterrupted());
  EXPECT_FALSE(m.isRecording());
  EXPECT_THAT(takeRoom(), ElementsAre(u8("showNotice(会议结束后，录制文件将转成MP4格式)"),
                                      "showRecordTime(0)", "showScreenRecordingTip(0)",
                                      "showRecordStopped()", "placeRecordToolbar()"));
  // Idle: pause and resume do nothing.
  exporter.takeCalls();
  m.slot_pauseRecord();
  m.slot_restoreRecord();
  EXPECT_THAT(exporter.takeCalls(), IsEmpty());

  exporter.refuse("selectAudio4Exporter", 9);
  m.slot_startRecord();
  EXPECT_FALSE(m.isRecording());
  const auto calls = exporter.takeCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2], "stopExporter(e2)");
  EXPECT_EQ(takeRoom().at(0), u8("showTipMsg(会议录制失败,3000)"));

  // Deleted while recording: stopped only while the room window works.
  m.slot_startRecord();
  room.working = false;
  exporter.takeCalls();
  manager.reset();
  EXPECT_THAT(exporter.takeCalls(), IsEmpty());
  room.working = true;
  make().slot_startRecord();
  exporter.takeCalls();
  manager.reset();
  EXPECT_THAT(exporter.takeCalls(), ElementsAre("stopExporter(e4)"));
}

// A cloud recording: the creation answered on the SDK's thread, the room
// told "meeting_serverRecord" true and at the stop false; a failed answer,
// a refused creation and an answer after a stop.
TEST_F(RecordManagerTest, CloudRecordingStates) {
  startCloud(0);
  EXPECT_EQ(manager->exporterId(), "e1");
  EXPECT_FALSE(manager->isCloudStarting());
  EXPECT_THAT(takeRoom(), ElementsAre("placeRecordToolbar()", "showRecordTime(1)",
                                      "updateRoomAppData(meeting_serverRecord,true)",
                                      u8("showTipMsg(开始云端录制,3000)")));
  auto calls = exporter.takeCalls();
  EXPECT_EQ(calls[1], "selectAudio4Exporter(e1,userId2allUser)");
  EXPECT_EQ(calls[2], "selectMixedVideos4Exporter(e1,1)");
  manager->markInterrupted();
  manager->slot_restoreRecord();
  EXPECT_THAT(exporter.takeCalls(), ElementsAre("pauseResume(e1,0)"));
  takeRoom();
  manager->slot_stopRecord();
  EXPECT_FALSE(manager->isRecording());
  EXPECT_THAT(exporter.takeCalls(), ElementsAre("stopExporter(e1)"));
  EXPECT_THAT(takeRoom(), ElementsAre("showRecordTime(0)", "clickStopRecordButton()",
                                      "placeRecordToolbar()",
                                      "updateRoomAppData(meeting_serverRecord,false)",
                                      "placeRecordToolbar()"));
  manager.reset();

  startCloud(1);
  EXPECT_FALSE(manager->isRecording());
  EXPECT_THAT(takeRoom(), ElementsAre("placeRecordToolbar()", u8("showTipMsg(云端录制失败,3000)"),
                                      "clickStopRecordButton()", "placeRecordToolbar()"));
  manager.reset();

  // A refused creation never answers: the start ends at once.
  settingsWith("recordType=2\ncloudRecordUrl=rtmp://live.example:1935/\n");
  exporter.refuse("createServerRecorder", 1008);
  exporter.takeCalls();
  make().slot_startRecord();
  EXPECT_FALSE(manager->isRecording());
  EXPECT_FALSE(manager->isCloudStarting());
  EXPECT_THAT(exporter.takeCalls().at(0),
              ::testing::HasSubstr(",rtmp://live.example:1935/live/nativelocaltest,"));
  EXPECT_EQ(takeRoom().at(0), u8("showTipMsg(云端录制失败,3000)"));

  // Stopped before the answer: the answer is dropped.
  manager->slot_startRecord();
  EXPECT_TRUE(manager->isCloudStarting());
  manager->slot_stopRecord();
  takeRoom();
  exporter.answerHeld(0);
  exporter.joinAnswers();
  events();
  EXPECT_FALSE(manager->isRecording());
  EXPECT_THAT(takeRoom(), IsEmpty());
}

// The answer that comes after the manager is gone reaches nothing.
TEST_F(RecordManagerTest, ACloudAnswerAfterDeletionIsDropped) {
  settingsWith("recordType=2\n");
  make().slot_startRecord();
  auto held = exporter.takeHeld();
  ASSERT_EQ(held.size(), 1u);
  manager.reset();
  takeRoom();
  std::thread sdk([&] {
    vexo::nyx::ExporterInfo info;
    info.exporterId = held[0].first;
    held[0].second(0, info);
  });
  sdk.join();
  events();
  EXPECT_THAT(takeRoom(), IsEmpty());
}

}  // namespace
