// Launch arguments come from whoever starts the program (a meeting link in
// a browser): any bytes, split at zeros into arguments, give a map of the
// accepted pairs and log lines that never show a secret key's value.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "shell/launch_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  QStringList arguments;
  for (const QByteArray& part : bytes.split('\0'))
    arguments << QString::fromUtf8(part);
  QStringList lines;
  const QMap<QString, QString> params = parseLaunchArgs(arguments, &lines);
  int accepted = 0;
  for (const QString& a : arguments)
    accepted += a.count('=') == 1 ? 1 : 0;
  if (lines.size() != accepted || params.size() > accepted)
    abort();
  for (auto it = params.begin(); it != params.end(); ++it) {
    if (it.key().contains('=') || it.value().contains('='))
      abort();
    if (!isSecretLaunchKey(it.key()) || it.value() == "***")
      continue;
    const QString shown = "value: \"" + it.value() + "\"";
    for (const QString& line : lines)
      if (line.contains("key: \"" + it.key() + "\"") && line.endsWith(shown))
        abort();
  }
  return 0;
}
