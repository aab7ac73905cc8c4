#include "shell/rtsp_address.h"

#include <QUrl>

RtspAddress splitRtspAddress(const QString& address) {
  RtspAddress out;
  const QString trimmed = address.trimmed();
  if (trimmed.isEmpty())
    return out;
  const QUrl url(trimmed, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != "rtsp" && scheme != "rtsps"))
    return out;
  out.valid = true;
  out.user = url.userName(QUrl::FullyDecoded);
  out.password = url.password(QUrl::FullyDecoded);
  out.uri = url.toString(QUrl::FullyEncoded);
  out.masked = url.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
  return out;
}
