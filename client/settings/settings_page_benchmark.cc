// A show and a close of the settings page, which load its eleven keys into
// the controls and write the changed ones back through the store, against
// QSettings reading and writing the same eleven keys of the same file.

#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "benchmark/benchmark.h"
#include "settings/c_set_page_simple.h"
#include "shell/setting_manager.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"

namespace {

// The order matters: BM_ReferenceQSettings flips index 2, audioAecDAEcho, and sizes its array and
// loops at 11, so a key added or moved here has to be matched there and in the text stage()
// writes.
const char* const kKeys[] = {
    "isOpenAudio",     "isOpenVideo",           "audioAecDAEcho",
    "rtspDevAddr",     "exDevOption",           "scRecordedFilesPath",
    "recordType",      "audioRecordType",       "onlyRecordAudio",
    "attachThumbnailToRecord", "attachTimestampToRecord"};

// Made on the first call, from main, and kept until the process exits, so the staged files and
// CORVALA_HOME stay valid through every run.
QTemporaryDir& dir() {
  static QTemporaryDir d;
  return d;
}

// Opening truncates, so each call resets the file to the same values; the file is closed on
// return, before the caller reads it.
QString stage(const char* name) {
  const QString path = dir().filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("[setting]\nisOpenAudio=1\nisOpenVideo=0\naudioAecDAEcho=true\n"
          "rtspDevAddr=rtsp://cam/s\nexDevOption=1\nscRecordedFilesPath=" +
          dir().path().toUtf8() +
          "\nrecordType=1\naudioRecordType=2\nonlyRecordAudio=false\n"
          "attachThumbnailToRecord=true\nattachTimestampToRecord=false\n");
  return path;
}

// Each cycle changes one option, so each close writes one key.
void BM_PageShowAndClose(benchmark::State& state) {
  // Declared ahead of the store and the page, which are handed pointers down this chain and so are
  // destroyed first.
  RecordingBoxPresenter boxes;
  RecordingEngineFace face;
  CSettingManager store(stage("page.ini"), &face);
  store.load();
  CSetPageSimple page(&store);
  auto* echo = page.findChild<QCheckBox*>("checkBox_echoCancel");
  for (auto _ : state) {
    page.showSettings();
    echo->setChecked(!echo->isChecked());
    page.close();
  }
}
BENCHMARK(BM_PageShowAndClose)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_ReferenceQSettings(benchmark::State& state) {
  const QString path = stage("reference.ini");
  // Matches the staged audioAecDAEcho=true, so the first pass writes false and every later pass
  // differs from the one before.
  bool echo = true;
  for (auto _ : state) {
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup("setting");
    QVariant values[11];
    for (int i = 0; i < 11; ++i)
      values[i] = s.value(kKeys[i]);
    echo = !echo;
    values[2] = echo;
    for (int i = 0; i < 11; ++i)
      s.setValue(kKeys[i], values[i]);
    s.endGroup();
    // Puts the file write inside the timed cycle explicitly.
    s.sync();
    benchmark::DoNotOptimize(values);
  }
}
BENCHMARK(BM_ReferenceQSettings)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication, which picks its platform when constructed; the 0 lets a value already
  // in the environment win.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("CORVALA_HOME", dir().path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString&) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
