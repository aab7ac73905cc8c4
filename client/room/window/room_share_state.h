#pragma once

// What the room window keeps about screen and whiteboard sharing between
// the share page, the room's notices and the own share: the windows
// offered for sharing, the own share's marks and where the primary
// screen's size comes from. One per room window, on the GUI thread.

#include <functional>

#include <QMap>
#include <QSize>
#include <QString>

#include "nyx/nyx_screen.h"

class RoomShareState {
 public:
  using ShareSources = QMap<QString, vexo::nyx::ScreenWindow>;

  // The screens and windows the share page offers, by name.
  ShareSources& sources() { return _sources; }
  const ShareSources& sources() const { return _sources; }

  // A wireless share has ended; the member list that follows ends the
  // conference or leaves it.
  bool wirelessClosing() const { return _wirelessClosing; }
  void setWirelessClosing(bool on) { _wirelessClosing = on; }
  // The screen page reported the own screen published.
  bool ownScreenShared() const { return _ownScreenShared; }
  void setOwnScreenShared(bool on) { _ownScreenShared = on; }
  // The thumbnail bar's floating mode before the own share began.
  bool barFloatingBeforeShare() const { return _barFloatingBeforeShare; }
  void setBarFloatingBeforeShare(bool on) { _barFloatingBeforeShare = on; }

  // The primary screen's size: QScreen's unless a source is set.
  void setScreenSizeSource(std::function<QSize()> source);
  QSize primaryScreenSize() const;

 private:
  ShareSources _sources;
  bool _wirelessClosing = false;
  bool _ownScreenShared = false;
  bool _barFloatingBeforeShare = false;
  std::function<QSize()> _screenSize;
};
