// Names are typed or pasted by the user, whatever their characters: the
// fitted name is at most 16 local bytes, a head of the text cut between
// whole characters, and fitting it again changes nothing.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <QString>

#include "settings/local_name.h"
#include "shell/gb_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both the text as UTF-8 and the raw units, lone surrogates included.
  QString units(int(size / 2), Qt::Uninitialized);
  memcpy(units.data(), data, size / 2 * 2);
  const QString texts[] = {
      QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)),
      units,
  };
  for (const QString& text : texts) {
    const QString fitted = fitLocalName(text);
    if (gbByteCount(fitted) > kMaxLocalNameBytes)
      abort();
    if (!text.startsWith(fitted))
      abort();
    // Never half of a surrogate pair.
    if (!fitted.isEmpty() && fitted.size() < text.size() &&
        fitted.back().isHighSurrogate() && text.at(fitted.size()).isLowSurrogate())
      abort();
    if (fitLocalName(fitted) != fitted)
      abort();
    if (gbByteCount(text) <= kMaxLocalNameBytes && fitted != text)
      abort();
  }
  return 0;
}
