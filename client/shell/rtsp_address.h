#pragma once

// The RTSP device's address as the settings keep it: an rtsp:// address
// that may carry a user name and password before the host. Split with
// QUrl, so an "@" or ":" in the path stays part of the path.

#include <QString>

struct RtspAddress {
  // A usable rtsp:// or rtsps:// address with a host.
  bool valid = false;
  // The address as the client starts it: the user info kept, since the
  // camera's digest challenge needs it.
  QString uri;
  // The address without user info; the only form fit for a log.
  QString masked;
  QString user;
  QString password;
};

RtspAddress splitRtspAddress(const QString& address);
