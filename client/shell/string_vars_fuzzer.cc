// Translations documents come from the program folder or a site's download:
// whatever the bytes, reading them gives texts or a refusal, never a crash,
// and only string members become texts.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "shell/string_vars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  QHash<QString, QString> texts;
  if (!parseStringVars(bytes, &texts) && !texts.isEmpty())
    abort();
  return 0;
}
