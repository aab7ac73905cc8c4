// The RTSP device's address comes from the settings file, which a user or
// an installer writes. Whatever the bytes, the split never crashes, a
// usable address is rtsp:// with a host, and the form for the log carries
// neither the user nor the password.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QString>

#include "room/video/rtsp_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
  const RtspAddress a = splitRtspAddress(text);
  if (!a.valid) {
    if (!a.uri.isEmpty() || !a.masked.isEmpty() || !a.user.isEmpty() ||
        !a.password.isEmpty())
      abort();
    return 0;
  }
  if (!a.uri.startsWith("rtsp", Qt::CaseInsensitive) ||
      !a.masked.startsWith("rtsp", Qt::CaseInsensitive))
    abort();
  // The masked form has no user info left.
  const int scheme = a.masked.indexOf("://");
  const int slash = a.masked.indexOf('/', scheme + 3);
  const QString authority =
      a.masked.mid(scheme + 3, slash < 0 ? -1 : slash - scheme - 3);
  if (authority.contains('@'))
    abort();
  if (splitRtspAddress(a.uri).password != a.password)
    abort();
  return 0;
}
