// A recording written by the recording library, converted by the real
// converter program as the client starts it, and checked with ffprobe; the
// converter's own answers to bad input.

#include <time.h>

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "mediacrate/kvf.h"
#include "mediacrate/testing/kvf_test_media.h"
#include "mediacrate/testing/media_pump.h"
#include "nyx_os/testing/outside_tool.h"
#include "shell/app_dir.h"
#include "shell/kvf_convert.h"
#include "shell/setting_manager.h"
#include "testing/tool_run.h"

namespace {

// The path is joined without a separator, so this relies on getAppDir() ending in a slash.
QString converter() {
  return getAppDir() + "KvfRecorder";
}

// A missing file gives an empty list, so the test may poll trans.txt before the converter has
// created it.
QStringList lines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QStringList();
  // A closing newline leaves an empty last part: "meeting.kvf\n" splits into "meeting.kvf" and "".
  // Dropping empty parts lets the list be compared with the names alone.
  QStringList result = QString::fromUtf8(file.readAll()).split('\n');
  result.removeAll(QString());
  return result;
}

// |ms| of a 320x180 clip and a tone, as a meeting's recorder writes them.
void writeRecording(const QString& path, int64_t ms) {
  const std::vector<mediacrate_testing::EncodedFrame> clip =
      mediacrate_testing::EncodeH264Clip(320, 180, 60, 30);
  // A failing ASSERT leaves only this helper, not the test that called it; such assertions also
  // require the helper to return void.
  ASSERT_FALSE(clip.empty()) << "libx264 through libavcodec";
  mediacrate_testing::MediaPump pump(clip, 320, 180);
  IKvfWriter* writer = IKvfWriter::create(QFile::encodeName(path).toStdString(), false);
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(0, writer->addMetaData("recordid", "r-1"));
  ASSERT_EQ(0, writer->addStream("user-a", 0, ""));
  ASSERT_EQ(0, writer->addStream("cam-a", 0, ""));
  pump.Start(writer);
  pump.Run(ms);
  // The pump holds the writer it was started with, so it is stopped before the writer is
  // destroyed.
  pump.Stop();
  IKvfWriter::destroy(writer);
}

// "_yyyyMMdd_HHmmss" of the recording's local start time.
QString startStamp(const QString& kvf) {
  IKvfReader* reader = IKvfReader::open(QFile::encodeName(kvf).toStdString());
  // A recording that cannot be read gives a name no MP4 has, so the caller's checks fail instead
  // of using a null reader.
  if (!reader)
    return "<unreadable>";
  // The name carries whole seconds, and the integer division drops the rest: 1999 ms gives 1.
  const time_t seconds = time_t(reader->startTimeMs() / 1000);
  IKvfReader::destroy(reader);
  struct tm local;
  char text[32];
  localtime_r(&seconds, &local);
  // The stamp takes 16 characters and a closing zero, for example "_20260305_143000", well within
  // the buffer.
  strftime(text, sizeof(text), "_%Y%m%d_%H%M%S", &local);
  return text;
}

TEST(KvfConvertProgramTest, ARecordingBecomesAPlayableMp4Once) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe"), "ffprobe");
  ASSERT_TRUE(QFile::exists(converter())) << converter().toStdString();
  QTemporaryDir root;
  const QString folder = root.path() + "/recordings";
  ASSERT_TRUE(QDir().mkpath(folder));
  writeRecording(folder + "/meeting.kvf", 2000);

  // Set before the start, because convertKvfToMp4 takes the choice from the settings store and the
  // MP4 name expected below contains the stamp.
  CSettingManager::instance()->setAttachTimestampToRecord(true);
  convertKvfToMp4(folder);
  // The converter lists the recording once its MP4 is whole.
  QElapsedTimer t;
  t.start();
  // The converter runs detached, so there is no process to wait for; its entry in trans.txt is the
  // signal. After 60 seconds the loop gives up and the next assertion fails.
  while (!lines(folder + "/trans.txt").contains("meeting.kvf") && t.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(QStringList{"meeting.kvf"}, lines(folder + "/trans.txt"));

  const std::string mp4 =
      QFile::encodeName(folder + "/meeting" + startStamp(folder + "/meeting.kvf") + ".mp4")
          .toStdString();
  EXPECT_EQ("h264\naac\n", mediacrate_testing::ProbeCodecs(mp4));
  // 2000 ms were recorded; anything from 1.5 to 2.5 seconds is accepted.
  EXPECT_NEAR(2.0, mediacrate_testing::ProbeDuration(mp4), 0.5);
  EXPECT_EQ("320x180", mediacrate_testing::ProbeSize(mp4));

  // The recording is still in the folder, but its line in trans.txt now keeps it from being listed
  // or converted a second time.
  EXPECT_TRUE(listKvfFiles(folder).isEmpty());
  EXPECT_FALSE(startKvfConverter(folder, converter(), true));
}

TEST(KvfConvertProgramTest, TheConverterReportsWhatItCouldNotDo) {
  ASSERT_TRUE(QFile::exists(converter())) << converter().toStdString();
  QTemporaryDir root;
  const QString folder = root.path() + "/";
  {
    QFile broken(folder + "broken.kvf");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a recording at all");
  }
  QDir().mkpath(folder + "x.kvf");
  // Three kinds of bad input in one run: a file that is no recording, a folder and a missing file.
  // Each gets its own line in the order given, so one failure does not end the run.
  const ToolRun run = runTool(converter(), {"--cmd=t2m", "--progress-only=true",
                                            "--addTimeStamp=false",
                                            "--multiKvf=" + folder + "broken.kvf&" +
                                                folder + "x.kvf&" + folder + "none.kvf",
                                            "--mp4=" + folder});
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ("broken.kvf: failed\nx.kvf: failed\nnone.kvf: failed\n", run.out.toStdString());
  // A failed recording must not be listed as converted, or listKvfFiles would leave it out from
  // then on.
  EXPECT_FALSE(QFile::exists(folder + "trans.txt"));
  // Just the two inputs remain, so a failed conversion leaves no partial MP4 behind.
  EXPECT_EQ(QStringList({"broken.kvf", "x.kvf"}),
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));

  // Working on this list would fail with exit code 1, as above, so the 2 expected below shows that
  // the arguments themselves were refused.
  const QString list = "--multiKvf=" + folder + "broken.kvf";
  const struct {
    const char* name;
    QStringList args;
  } bad[] = {
      {"no arguments", {}},
      {"another command", {"--cmd=m2t", list, "--mp4=" + folder}},
      {"an unknown option", {"--cmd=t2m", list, "--mp4=" + folder, "--fast"}},
      {"an unknown value", {"--cmd=t2m", "--addTimeStamp=yes", list, "--mp4=" + folder}},
      {"a repeated option", {"--cmd=t2m", "--cmd=t2m", list, "--mp4=" + folder}},
      {"no list", {"--cmd=t2m", "--multiKvf=&", "--mp4=" + folder}},
      {"no folder", {"--cmd=t2m", list}},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(2, runTool(converter(), c.args).exitCode);
  }
}

}  // namespace
