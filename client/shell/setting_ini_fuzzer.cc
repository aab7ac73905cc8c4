// The settings file is the user's (or an operator's) to edit: whatever it
// holds, loading it and then taking room parameters made of its values
// gives a store, never a crash.

#include <stddef.h>
#include <stdint.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QString>

#include "shell/setting_manager.h"
#include "testing/recording_engine_face.h"

namespace {

QString& folder() {
  static QString f;
  return f;
}

}  // namespace

// fontconfig, which the application object starts, keeps blocks of its
// own that it never frees; libFuzzer's leak check of each input reads the
// same suppression as the tests (tests/sanitizers/lsan.supp).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Files written for every input: in memory when the machine has such a
  // folder.
  char shm[] = "/dev/shm/setting_ini_fuzzer.XXXXXX";
  char tmp[] = "/tmp/setting_ini_fuzzer.XXXXXX";
  const char* dir = mkdtemp(shm);
  if (!dir)
    dir = mkdtemp(tmp);
  if (!dir)
    abort();
  folder() = QString::fromLocal8Bit(dir);
  // The store's folders (the default log file, the seal's key) lie there.
  setenv("CORVALA_HOME", dir, 1);
  // The settings class turns "@Variant(...)" values into any type Qt
  // knows, pictures included, which need the application object the
  // program always has.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "setting_ini_fuzzer";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (folder().isEmpty())
    LLVMFuzzerInitialize(nullptr, nullptr);
  // The settings class keeps each file it has read, and reads it again
  // only when its size or time changed: one name for every input, each
  // input's file with a time of its own, long past (a new name each time
  // would grow that cache, and libFuzzer checks for leaks after every
  // input that leaves more blocks than it found).
  static const QString path = folder() + "/setting.ini";
  static long n = 0;
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
      abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  const struct timespec times[2] = {{1000000000 + n, 0}, {1000000000 + n, 0}};
  ++n;
  if (utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0) != 0)
    abort();
  RecordingEngineFace face;
  CSettingManager store(path, &face);
  store.load();

  ParamInfo params;
  params.video_codec = store.getRtmpSite();
  params.audio_codec = store.getHlsSite();
  params.resolution = store.getDefaultMode();
  params.force_used = store.isRtspPubEncd();
  params.frame_rate = store.getAudioDelayOffset();
  params.videoquality_center = store.getUrl();
  params.videoquality_gallery = store.getRootUrl();
  params.videoquality_thumbnail = store.getConfApp();
  store.updateRoomParams(params);
  if (store.getCenterVideoQuality() < 1 || store.getVideoCodec() < 0 ||
      store.getVideoCodec() > 3)
    abort();
  // The kept copy of the file empties with the file: the input's blocks
  // go with the input.
  QFile::remove(path);
  { QSettings empty(path, QSettings::IniFormat); }
  return 0;
}
