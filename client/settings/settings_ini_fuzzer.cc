// The settings page's eleven keys are the user's to edit in the file:
// whatever values they hold, showing and closing the page gives no crash,
// and every key the close writes is written in its own kind.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSettings>
#include <QString>

#include "settings/c_set_page_simple.h"
#include "shell/setting_manager.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"

namespace {

enum Kind { kOneZero, kBool, kInt, kText };

const struct {
  const char* key;
  Kind kind;
} kKeys[] = {
    {"isOpenAudio", kOneZero},        {"isOpenVideo", kOneZero},
    {"audioAecDAEcho", kBool},        {"rtspDevAddr", kText},
    {"exDevOption", kInt},            {"scRecordedFilesPath", kText},
    {"recordType", kInt},             {"audioRecordType", kInt},
    {"onlyRecordAudio", kBool},       {"attachThumbnailToRecord", kBool},
    {"attachTimestampToRecord", kBool},
};

QString& folder() {
  static QString f;
  return f;
}

bool ofKind(const QString& value, Kind kind) {
  bool ok = false;
  switch (kind) {
    case kOneZero:
      return value == "0" || value == "1";
    case kBool:
      return value == "true" || value == "false";
    case kInt:
      value.toInt(&ok);
      return ok;
    case kText:
      return true;
  }
  return false;
}

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every close rewrites the file and has it synced: in memory when the
  // machine has such a folder, so that an input costs no disk writes.
  char shm[] = "/dev/shm/settings_ini_fuzzer.XXXXXX";
  char tmp[] = "/tmp/settings_ini_fuzzer.XXXXXX";
  const char* dir = mkdtemp(shm);
  if (!dir)
    dir = mkdtemp(tmp);
  if (!dir)
    abort();
  folder() = QString::fromLocal8Bit(dir);
  setenv("CORVALA_HOME", dir, 1);
  // Relative recording folders among the values are made where the
  // process runs: let that be the fuzzer's own folder.
  if (chdir(dir) != 0)
    abort();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "settings_ini_fuzzer";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

// One value a line, in the order of the keys above. One store and one page
// serve every input (making the page is most of an input's cost): each
// input rewrites the store's file, which the store loads again before the
// page shows it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (folder().isEmpty())
    LLVMFuzzerInitialize(nullptr, nullptr);
  static RecordingBoxPresenter boxes;
  static const QString path = folder() + "/setting.ini";
  static RecordingEngineFace face;
  static CSettingManager store(path, &face);
  static CSetPageSimple page(&store);
  static long n = 0;
  // What showing the page queues (the window system's expose and
  // activation events among them) and what it posts are delivered before
  // the input ends, as the program's event loop would: libFuzzer then sees
  // the input free what it made, and runs its costly leak check only when
  // an input does not. The engine's and the boxes' records of the input go
  // with it too.
  struct Flush {
    ~Flush() {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      face.options.clear();
      face.logParams.clear();
      face.logFiles.clear();
      boxes.boxes.clear();
    }
  } flush;
  const QList<QByteArray> values =
      QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\n');
  QByteArray ini = "[setting]\n";
  for (size_t i = 0; i < sizeof(kKeys) / sizeof(kKeys[0]); ++i) {
    if (int(i) < values.size())
      ini += QByteArray(kKeys[i].key) + "=" + values[int(i)] + "\n";
  }
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
      abort();
    file.write(ini);
  }
  // The settings class reads a file again only when its size or time
  // changed: each input's file gets a time of its own, long past.
  const struct timespec times[2] = {{1000000000 + n, 0}, {1000000000 + n, 0}};
  ++n;
  if (utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0) != 0)
    abort();
  QSettings before(path, QSettings::IniFormat);
  store.load();
  page.showSettings();
  page.close();
  QSettings after(path, QSettings::IniFormat);
  for (const auto& k : kKeys) {
    const QString key = QString("setting/") + k.key;
    const QString was = before.value(key).toString();
    const QString now = after.value(key).toString();
    // Unchanged values are not written again; written ones are of kind.
    if (now != was && !ofKind(now, k.kind))
      abort();
  }
  return 0;
}
