// Sealed texts come from files the user can edit: whatever the text,
// opening it never crashes, and only a canonical sealing under the key
// opens. The seeds are sealings of "seed-..." texts under the fixed key
// below; anything else that opened would be a forgery.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "shell/secret_seal.h"

namespace {

SecretSeal* g_seal = nullptr;

void messages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/sealed_text_fuzzer.XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir)
    abort();
  const QString keys = QString::fromLocal8Bit(dir) + "/keys";
  QDir().mkpath(keys);
  QFile key(keys + "/client.key");
  if (!key.open(QIODevice::WriteOnly))
    abort();
  QByteArray bytes;
  for (int i = 0; i < 32; ++i)
    bytes.append(char(i));
  key.write(bytes);
  key.close();
  g_seal = new SecretSeal(key.fileName());
  // Every refusal logs a line; the fuzzer's output stays readable.
  qInstallMessageHandler(messages);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_seal)
    LLVMFuzzerInitialize(nullptr, nullptr);
  const QString text =
      QString::fromLatin1(reinterpret_cast<const char*>(data), int(size));
  const QString clear = g_seal->unseal(text);
  if (!clear.isEmpty()) {
    const QByteArray body = text.toLatin1().mid(8);
    if (!clear.startsWith("seed-") ||
        QByteArray::fromBase64(body).toBase64() != body) {
      fprintf(stderr, "opened a forgery: %s -> %s\n",
              text.toLatin1().constData(), clear.toUtf8().constData());
      abort();
    }
  }
  // And the text itself seals and opens again unchanged.
  const QString round =
      QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
  if (!round.isEmpty() && g_seal->unseal(g_seal->seal(round)) != round)
    abort();
  return 0;
}
