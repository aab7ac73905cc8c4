// ikeep.data is a file the user can edit: whatever its bytes, loading it
// never crashes, never allocates by a claimed count, and yields no more
// rooms than the data can hold (each room takes at least four bytes).

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <QString>

#include "core/keep_data.h"
#include "shell/secret_seal.h"

namespace {

QString g_file;
SecretSeal* g_seal = nullptr;

void messages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/keep_data_fuzzer.XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir)
    abort();
  g_file = QString::fromLocal8Bit(dir) + "/ikeep.data";
  g_seal = new SecretSeal(QString::fromLocal8Bit(dir) + "/keys/client.key");
  qInstallMessageHandler(messages);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_seal)
    LLVMFuzzerInitialize(nullptr, nullptr);
  {
    QFile file(g_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  CKeepData keep(g_file, g_seal);
  if (!keep.load())
    abort();
  if (size_t(keep.recentRooms.size()) * 4 > size)
    abort();
  // What was read saves and reads back the same.
  if (!keep.save())
    abort();
  CKeepData again(g_file, g_seal);
  if (!again.load() || again.account != keep.account ||
      again.joinName != keep.joinName ||
      again.recentRooms != keep.recentRooms)
    abort();
  return 0;
}
