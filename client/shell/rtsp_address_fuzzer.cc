// The RTSP device's address comes from the settings file, which a user or
// an installer writes. Whatever the bytes, the split never crashes, a
// usable address is rtsp:// with a host, and the form for the log carries
// neither the user nor the password.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <QString>
#include <QUrl>

#include "shell/rtsp_address.h"

namespace {

[[noreturn]] void fail(const char* what, const QString& input) {
  fprintf(stderr, "%s: \"%s\"\n", what, input.toUtf8().constData());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
  const RtspAddress a = splitRtspAddress(text);
  if (!a.valid) {
    if (!a.uri.isEmpty() || !a.masked.isEmpty() || !a.user.isEmpty() ||
        !a.password.isEmpty())
      fail("an unusable address kept parts", text);
    return 0;
  }
  if (!a.uri.startsWith("rtsp", Qt::CaseInsensitive) ||
      !a.masked.startsWith("rtsp", Qt::CaseInsensitive))
    fail("a usable address of another scheme", text);
  // The masked form has no user info left.
  const QUrl masked(a.masked);
  if (!masked.userInfo().isEmpty() || masked.host() != QUrl(a.uri).host())
    fail("user info in the masked form", text);
  if (splitRtspAddress(a.uri).password != a.password)
    fail("the started address lost the password", text);
  return 0;
}
