// The record manager's screen recordings through the SDK's own screen
// recorder on a real X server (Xvfb, 1280x720) with the virtual sound
// devices: each MP4 holds one H.264 stream of the screen's size at 15
// frames a second and the sound, the audio-only ".mp3" the sound alone,
// and the recordings of one day lie in one SCR_ folder. Read back with
// ffprobe.

#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "gtest/gtest.h"
#include "nyx_os/desktop_graphics.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"
#include "nyx_os/window_system.h"
#include "panels/crecord_manager.h"
#include "shell/meta_types.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/recording_engine_face.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::OnPath;

// The streams of |path|, one "type,codec,width,height,rate,frames" a
// line (ffprobe counts the frames).
QStringList probeStreams(const QString& path) {
  const ToolRun r = runTool(
      "ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                  "stream=codec_type,codec_name,width,height,avg_frame_rate,nb_read_frames",
                  "-of", "csv=p=0", path},
      60000);
  EXPECT_EQ(0, r.exitCode) << r.err.constData();
  return QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
}

double duration(const QString& path) {
  const ToolRun r = runTool("ffprobe", {"-v", "error", "-show_entries", "format=duration",
                                        "-of", "csv=p=0", path},
                            60000);
  return r.out.trimmed().toDouble();
}

TEST(RecordManagerXTest, RecordsTheScreenAndTheSoundIntoTheDaysFolder) {
  NYX_REQUIRE_TOOL(nyx_os::XvfbServer::Available(), "Xvfb");
  NYX_REQUIRE_TOOL(OnPath("ffprobe"), "ffprobe");
  // The program's virtual microphone and speaker, as a whole-program run
  // picks them.
  setenv("NYX_VIRTUAL_AV", "tone=1000", 0);
  registerClientMetaTypes();
  nyx_os::XvfbServer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  auto windows = nyx_os::CreateX11WindowSystem(server.name().c_str());
  auto graphics = nyx_os::CreateX11DesktopGraphics(server.name().c_str());
  nyx_os::SetWindowSystem(windows.get());
  nyx_os::SetDesktopGraphics(graphics.get());

  QTemporaryDir dir;
  const QString base = dir.path() + "/rec";
  ASSERT_TRUE(QDir().mkpath(base));
  const QString ini = dir.filePath("setting.ini");
  {
    QSettings s(ini, QSettings::IniFormat);
    s.setValue("setting/recordType", 0);
    s.setValue("setting/audioRecordType", 1);
    s.setValue("setting/scRecordedFilesPath", base);
  }
  RecordingEngineFace engine;
  CSettingManager settings(ini, &engine);
  settings.load();
  FakeRoomWindow room;
  room.roomId = "123";
  room.microphoneOpen = true;
  QDateTime now(QDate(2021, 3, 2), QTime(14, 5, 9));
  RecordManagerParts parts;
  parts.settings = &settings;
  parts.clock = [&now] { return now; };

  QStringList files;
  {
    CRecordManager manager(&room, parts);
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE(run);
      settings.setOnlyRecordAudio(run == 2);
      room.calls.clear();
      manager.slot_startRecord();
      ASSERT_TRUE(manager.isRecording()) << room.calls.join('\n').toStdString();
      files << manager.screenFile();
      // The recording's own length: the only wait of the run.
      QThread::msleep(3000);
      manager.slot_stopRecord();
      EXPECT_TRUE(room.calls.contains(QString::fromUtf8("showNotice(录像文件已保存)")))
          << room.calls.join('\n').toStdString();
      now = now.addSecs(60);
    }
  }
  nyx_os::SetWindowSystem(nullptr);
  nyx_os::SetDesktopGraphics(nullptr);

  const QString folder = base + "/SCR_123_2021-03-02";
  EXPECT_EQ(files, QStringList({folder + "/14_05_09_all.mp4", folder + "/14_06_09_all.mp4",
                                folder + "/14_07_09_all.mp3"}));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files),
            QStringList({"14_05_09_all.mp4", "14_06_09_all.mp4", "14_07_09_all.mp3"}));
  EXPECT_EQ(QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"SCR_123_2021-03-02"});

  for (const QString& file : files.mid(0, 2)) {
    SCOPED_TRACE(file.toStdString());
    const QStringList streams = probeStreams(file);
    const QStringList video = streams.filter("video");
    ASSERT_EQ(video.size(), 1) << streams.join('\n').toStdString();
    const QStringList f = video[0].split(',');
    ASSERT_GE(f.size(), 6) << video[0].toStdString();
    EXPECT_EQ(f[0], "h264");
    EXPECT_EQ(f[2], "1280");
    EXPECT_EQ(f[3], "720");
    const double seconds = duration(file);
    ASSERT_GT(seconds, 1.0);
    // Taken and encoded at 1280x720 in real time: a sanitizer's slowdown
    // takes frames the capture could not keep pace with, never adds any.
    // The test runs with the timing tests, no build beside it.
    const double rate = f[5].toDouble() / seconds;
    EXPECT_LE(rate, 15.0 + 2.0) << video[0].toStdString();
    EXPECT_GE(rate, 15.0 - 2.0 * rtc::testing::kSanitizerSlowdown)
        << video[0].toStdString();
    EXPECT_EQ(streams.filter("audio").size(), 1) << streams.join('\n').toStdString();
  }
  const QStringList sound = probeStreams(files[2]);
  EXPECT_EQ(sound.filter("video").size(), 0) << sound.join('\n').toStdString();
  EXPECT_EQ(sound.filter("audio").size(), 1) << sound.join('\n').toStdString();
  EXPECT_GT(duration(files[2]), 1.0);
}

}  // namespace
