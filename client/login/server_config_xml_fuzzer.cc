// The SDK's server file is the user's to edit: whatever its bytes, the
// environment page's rewrite never crashes, writes only a server list, and
// leaves a file it does not take exactly as it was.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <QByteArray>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QString>

#include "login/server_config_xml.h"

namespace {

QString g_dir;
QString g_file;

void messages(QtMsgType, const QMessageLogContext&, const QString&) {}

void fail(const char* what) {
  fprintf(stderr, "%s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/server_config_xml_fuzzer.XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir)
    abort();
  g_dir = QString::fromLocal8Bit(dir);
  g_file = g_dir + "/sdk_server_config.xml";
  atexit([] { QDir(g_dir).removeRecursively(); });
  qInstallMessageHandler(messages);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_file.isEmpty())
    LLVMFuzzerInitialize(nullptr, nullptr);
  const QByteArray input(reinterpret_cast<const char*>(data), int(size));
  {
    QFile file(g_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size()) {
      fprintf(stderr, "the input file cannot be written: %s\n", qPrintable(file.errorString()));
      abort();
    }
  }
  const ServerConfigAddresses addresses{"c.example:7001", "l.example:7002", "f.example:7003"};
  const bool written = rewriteServerConfigFile(g_file, addresses);
  QFile file(g_file);
  if (!file.open(QIODevice::ReadOnly))
    fail("the file is gone");
  const QByteArray after = file.readAll();
  if (!written) {
    if (after != input)
      fail("a file that was not taken changed");
    return 0;
  }
  // What was written is what the editor made, and parses again as a
  // server list.
  if (after != rewriteServerConfig(input, addresses)) {
    fail("the file differs from the edited document");
  }
  QDomDocument doc;
  if (!doc.setContent(after) || doc.documentElement().tagName() != "ServerAddr")
    fail("the written file is no server list");
  return 0;
}
